/*
 * Converts between C and length-prefixed strings, edits text in place and cuts out delimited
 * pieces. The in-place removals share CloseGap, which keeps the buffer length fixed and fills the
 * end with zeros, so their loops can run to a length measured once. PortExtractNumber builds on
 * PortExtractBetween, and both work through temporary blocks that they dispose of before
 * returning.
 */
#include "engine/port/PortText.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/LocaleFreeNumbers.h"
#include "engine/port/PortMemory.h"

namespace {

constexpr char kQuote = '"';
constexpr char kBackslash = '\\';
constexpr char kNewline = '\n';

// Moves buffer[at + 1 .. length) one place left and zeroes the last byte.
void CloseGap(char* buffer, int32_t length, int32_t at) {
    std::memmove(buffer + at, buffer + at + 1, static_cast<size_t>(length - at - 1));
    buffer[length - 1] = '\0';
}

}  // namespace

bool PortCToPString(const char* text, unsigned char* destination, int32_t size) {
    if (!text || !destination || size < 1 || size > kPortPStringBytes) return false;
    // Since size is at most 256, n is at most 255 and fits the count byte. With size 4, "HELLO"
    // becomes a count of 3 and HEL.
    const size_t n = std::min(std::strlen(text), static_cast<size_t>(size - 1));
    // The characters move before the count is written, because in an overlapping area that byte
    // may be the first character of text.
    std::memmove(destination + 1, text, n);
    destination[0] = static_cast<unsigned char>(n);
    return true;
}

bool PortPToCString(const unsigned char* text, char* destination, int32_t size) {
    if (!text || !destination || size < 1) return false;
    const size_t n = std::min(static_cast<size_t>(text[0]), static_cast<size_t>(size - 1));
    std::memmove(destination, text + 1, n);
    destination[n] = '\0';
    return true;
}

bool PortLowercase(char* text) {
    if (!text) return false;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return true;
}

bool PortUppercase(char* text) {
    if (!text) return false;
    for (char* p = text; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return true;
}

bool PortStringsEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

bool PortRemoveChar(char* text, char c) {
    if (!text) return false;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    for (int32_t i = 0; i < length;) {
        // i stays put after a removal, as the next character has moved into its place. The zeros
        // left at the end must not match c, or the loop would stay at one index forever.
        if (text[i] == c && c != '\0') {
            CloseGap(text, length, i);
        } else {
            ++i;
        }
    }
    return true;
}

bool PortReplaceChar(char* text, char from, char to) {
    if (!text) return false;
    for (char* p = text; *p; ++p)
        if (*p == from) *p = to;
    return true;
}

bool PortContainsChar(const char* text, char c) { return text && c != '\0' && std::strchr(text, c) != nullptr; }

bool PortNormaliseText(char* buffer, int32_t length) {
    if (!buffer || length < 1) return false;
    bool inside = false;
    // The walk ends when the rest of the buffer has been moved out (only
    // zeros are left to examine), so removals cannot loop forever.
    for (int32_t i = 0; i < length;) {
        const char c = buffer[i];
        // Both quotes stay in the text. The nine bytes A "B\n" C, with a backslash and an n before
        // the second quote, become a, quote, B, newline, quote, c and three zeros.
        if (c == kQuote) inside = !inside;
        if (!inside) {
            if (c == ' ' || c == '\t') {
                CloseGap(buffer, length, i);
                continue;
            }
            buffer[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (c == kBackslash && i + 1 < length && buffer[i + 1] == 'n') {
            buffer[i] = kNewline;
            CloseGap(buffer, length, i + 1);
        }
        ++i;
    }
    return true;
}

bool PortExtractBetween(const char* text, const char* start, const char* end, char* output, int32_t capacity) {
    if (!text || !start || !end || !output || capacity < 0) return false;
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(INT32_MAX)) return false;
    char* scratch = static_cast<char*>(PortNewBlock(static_cast<int32_t>(length + 1), 1));
    if (!scratch) return false;
    std::memcpy(scratch, text, length + 1);
    bool found = false;
    if (const char* from = std::strstr(scratch, start)) {
        from += std::strlen(start);
        if (const char* to = std::strstr(from, end)) {
            const size_t n = static_cast<size_t>(to - from);
            // The NUL goes to output[n], so n may equal capacity: <12> gives 12 with capacity 2
            // and false with capacity 1, output then being left as it was.
            if (n <= static_cast<size_t>(capacity)) {
                std::memcpy(output, from, n);
                output[n] = '\0';
                found = true;
            }
        }
    }
    PortDisposeBlock(scratch);
    return found;
}

bool PortExtractNumber(const char* text, const char* start, const char* end, float* value) {
    if (!text || !start || !end || !value) return false;
    const size_t length = std::strlen(text);
    if (length >= static_cast<size_t>(INT32_MAX)) return false;
    char* scratch = static_cast<char*>(PortNewBlock(static_cast<int32_t>(length + 1), 1));
    if (!scratch) return false;
    // The piece is never longer than text, so this capacity cannot be the cause of a failure;
    // value is written only after success.
    const bool found = PortExtractBetween(text, start, end, scratch, static_cast<int32_t>(length));
    if (found) *value = static_cast<float>(TextToDouble(scratch));
    PortDisposeBlock(scratch);
    return found;
}
