#include "engine/fileio/StringRes.h"

#include <charconv>
#include <cstring>

#include "engine/port/PortStrings.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr int32_t kShiftedListOffset = 1000;
// The resource error of an entry our lists leave empty.
constexpr int16_t kEmptyEntryError = kToolboxResourceNotFound;

bool IsCut(char c, const char* cuts) { return c == '\0' || std::strchr(cuts, c) != nullptr; }

// The token at *at up to one of cuts; *at moves past it and the cut
// characters after it. Empty when the text ends first.
size_t NextToken(const char*& at, const char* cuts, const char*& token) {
    while (*at && std::strchr(cuts, *at)) ++at;
    token = at;
    while (!IsCut(*at, cuts)) ++at;
    return static_cast<size_t>(at - token);
}

// A token read as "%ld" would: optional blanks, a sign, digits.
bool ParseLong(const char* token, size_t length, int32_t* out) {
    const char* end = token + length;
    if (token < end && *token == '+') ++token;
    long value = 0;
    const auto [stop, error] = std::from_chars(token, end, value);
    if (error != std::errc() || stop == token) return false;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

int16_t StringResList(int32_t table) {
    if (table == 1029 || table == 1032 || table == 1052) table += kShiftedListOffset;
    return static_cast<int16_t>(table);
}

int16_t LoadStringRes(unsigned char* buffer, int32_t table, int32_t index) {
    buffer[0] = 0;
    if (table < INT16_MIN || table > INT16_MAX || index < 1 || index > INT16_MAX) return kEmptyEntryError;
    ToolboxGetListString(buffer, StringResList(table), static_cast<int16_t>(index));
    const int16_t error = ToolboxResourceError();
    if (error != 0) return error;
    return buffer[0] == 0 ? kEmptyEntryError : 0;
}

void ExpandStringRes(char* text, size_t capacity) {
    if (!text || capacity < 1) return;
    // Most text is no reference: its first character tells at once.
    if (text[0] != kStringResWord[0]) return;
    // The word comes first, cut at a blank, a line end or the parenthesis.
    const char* at = text;
    const char* token = text;
    while (!IsCut(*at, " \t\n(")) ++at;
    size_t length = static_cast<size_t>(at - token);
    if (length != sizeof kStringResWord - 1 || std::memcmp(token, kStringResWord, length) != 0) return;
    if (*at) ++at;  // the character that ended the word

    int32_t table = 0, index = 0;
    length = NextToken(at, " \t,(", token);
    if (length == 0 || !ParseLong(token, length, &table)) return;
    if (*at) ++at;
    length = NextToken(at, " \t,)\n", token);
    if (length == 0 || !ParseLong(token, length, &index)) return;

    unsigned char entry[kStringResBytes];
    if (LoadStringRes(entry, table, index) != 0) return;
    const size_t n = entry[0] < capacity ? entry[0] : capacity - 1;
    std::memcpy(text, entry + 1, n);
    text[n] = '\0';
}

int32_t FindStringResIndex(const char* text, int32_t table) {
    if (!text) return -1;
    unsigned char entry[kStringResBytes];
    char value[kStringResBytes];
    for (int32_t index = 1; index <= INT16_MAX; ++index) {
        ToolboxGetListString(entry, StringResList(table), static_cast<int16_t>(index));
        if (ToolboxResourceError() != 0) return -1;  // the end of the list
        if (entry[0] == 0) continue;                  // a placeholder of our lists
        ToolboxLengthPrefixedToC(entry, value);
        if (StringsEqualNoCase(value, text)) return index;
    }
    return -1;
}

bool StringResIndexExceeds(int16_t table, int16_t index) {
    struct Limit {
        int16_t table, last;
    };
    static constexpr Limit kLimits[] = {{1024, 20}, {1025, 11}, {1026, 8},  {1027, 3},
                                        {1028, 41}, {1029, 15}, {1032, 52}, {1037, 20}};
    for (const Limit& limit : kLimits)
        if (limit.table == table) return index > limit.last;
    return false;
}
