#include "engine/fileio/ListMessage.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/port/IndexedString.h"
#include "engine/port/MessageSink.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

constexpr char kEllipsis[] = "...";  // ASCII: the text goes out as 8-bit
constexpr size_t kEllipsisChars = sizeof(kEllipsis) - 1;

constexpr std::string_view kPathSeparators = ":\\/";  // engine, Windows and host forms

// A UTF-8 character is a lead byte and at most three continuation bytes
// (10xxxxxx); a cut before one parts the character.
constexpr size_t kMostContinuationBytes = 3;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where text may be cut at or before byte at without parting a character:
// before the lead byte (11xxxxxx) of the character at falls in. Bytes that
// are no UTF-8 there (an 8-bit name) are cut at at. At most text's size.
size_t CharBoundary(std::string_view text, size_t at) {
    if (at >= text.size()) return text.size();
    for (size_t back = 0; back <= kMostContinuationBytes && back <= at; ++back) {
        if (IsContinuation(text[at - back])) continue;
        return back > 0 && static_cast<unsigned char>(text[at - back]) >= 0xC0 ? at - back : at;
    }
    return at;
}

// Appends argument shortened to room characters: its head, the ellipsis and
// its tail. The tail ends a path with the file's name, so it gets two thirds,
// or the whole name where that is longer and one character of head still
// fits (a name too long for that keeps the two thirds, so the drive and
// first folders stay in sight), and it starts at the first separator inside
// it so no folder name is shown cut. Head and tail end and start between
// characters.
void PutShortened(std::string& text, std::string_view argument, size_t room) {
    const size_t keep = room - kEllipsisChars;
    size_t tail = keep - std::max<size_t>(keep / 3, 1);
    const size_t name = argument.find_last_of(kPathSeparators);
    if (name != std::string_view::npos && argument.size() - name < keep) {
        tail = std::max(tail, argument.size() - name);
    }
    const size_t folder = argument.find_first_of(kPathSeparators, argument.size() - tail);
    if (folder != std::string_view::npos && folder + 1 < argument.size()) tail = argument.size() - folder;
    // A tail that starts inside a character starts after it instead.
    size_t from = argument.size() - tail;
    const size_t lead = CharBoundary(argument, from);
    while (lead < from && from - lead <= kMostContinuationBytes && from < argument.size() &&
           IsContinuation(argument[from]))
        ++from;
    text.append(argument.substr(0, CharBoundary(argument, keep - (argument.size() - from))));
    text.append(kEllipsis);
    text.append(argument.substr(from));
}

// The pattern with its first "%s" replaced by argument, in at most
// kListMessageChars characters (see the header for the rule).
std::string FillPattern(std::string_view pattern, const char* argument) {
    const size_t limit = static_cast<size_t>(kListMessageChars);
    const size_t at = argument ? pattern.find("%s") : std::string_view::npos;
    if (at == std::string_view::npos) return std::string(pattern.substr(0, CharBoundary(pattern, limit)));
    const std::string_view head = pattern.substr(0, at);
    const std::string_view tail = pattern.substr(at + 2);
    const std::string_view shown = argument;
    const size_t fixed = head.size() + tail.size();
    std::string text(head);
    // An entry holds at most 255 characters with its "%s", so the pattern
    // alone always fits; the guard keeps the rule if that ever changes.
    const size_t room = fixed < limit ? limit - fixed : 0;
    if (shown.size() <= room) {
        text.append(shown);
    } else if (room >= kEllipsisChars + 2) {
        PutShortened(text, shown, room);
    } else {
        // No room for a head, the ellipsis and a tail.
        text.append(shown.substr(0, CharBoundary(shown, room)));
    }
    text.append(tail);
    text.resize(CharBoundary(text, limit));
    return text;
}

}  // namespace

void ShowListMessage(int16_t list, int16_t index, const char* argument) {
    char pattern[kIndexedStringBytes];
    GetIndexedString(pattern, list, index);
    const std::string text = FillPattern(pattern, argument);
    unsigned char message[kListMessageChars + 1];
    ToolboxCToLengthPrefixed(text.c_str(), message);
    ShowPStrMessage(message);
}
