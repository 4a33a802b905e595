/*
 * Rewrites a message in one left-to-right scan. At each position the text is tested for the start
 * of a path; if one starts there, its end is found and that span is handed to the mapping call. A
 * span that maps is replaced in the output, and one that does not is carried over with the
 * surrounding text.
 */
#include "tools/voriz-import/MessagePaths.h"

#include <cctype>
#include <cstring>

#include "platform/win32/Win32Path.h"

namespace vorizimport {

namespace {

enum class PathForm { None, Drive, Resource };

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }
bool IsSlash(char c) { return c == '\\' || c == '/'; }

// A character that may follow a resource path's ':' (a name starts there).
bool IsNameStart(char c) { return !IsBlank(c) && !IsQuote(c) && !IsSlash(c) && c != ':'; }

PathForm FormAt(const std::string& text, size_t at) {
    // Without this test the ':' in "file:name" would start a resource path.
    if (at > 0 && !IsBlank(text[at - 1]) && !IsQuote(text[at - 1]) && text[at - 1] != '(') return PathForm::None;
    if (at + 2 < text.size() && Win32DriveIndex(text[at]) >= 0 && text[at + 1] == ':' && IsSlash(text[at + 2]))
        return PathForm::Drive;
    if (at + 1 < text.size() && text[at] == ':' && IsNameStart(text[at + 1])) return PathForm::Resource;
    return PathForm::None;
}

size_t WordEnd(const std::string& text, size_t at) {
    while (at < text.size() && !IsBlank(text[at])) ++at;
    return at;
}

bool HoldsSeparator(const std::string& text, size_t first, size_t last, PathForm form) {
    for (size_t i = first; i < last; ++i) {
        if (form == PathForm::Drive ? IsSlash(text[i]) : text[i] == ':' && i + 1 < last && IsNameStart(text[i + 1]))
            return true;
    }
    return false;
}

// The end of the path that starts at start.
size_t PathEnd(const std::string& text, size_t start, PathForm form) {
    if (start > 0 && IsQuote(text[start - 1])) {
        // With no matching closing quote, the word rule below decides the end.
        if (const size_t quote = text.find(text[start - 1], start); quote != std::string::npos) return quote;
    }
    size_t end = WordEnd(text, start);
    for (;;) {
        size_t next = end;
        while (next < text.size() && text[next] == ' ') ++next;
        const size_t wordEnd = WordEnd(text, next);
        // Only blanks of the ' ' kind are bridged: at a tab, a line break or the end of the text,
        // next equals end and the path stops.
        if (next == end || wordEnd == next || !HoldsSeparator(text, next, wordEnd, form)) break;
        end = wordEnd;
    }
    // Trimming keeps at least "C:\" or ':' and one character, so the end always lies past the
    // start and the caller's scan moves forward.
    const size_t shortest = start + (form == PathForm::Drive ? 3 : 2);
    while (end > shortest && std::strchr(".,;:!?)'\"", text[end - 1]) != nullptr) --end;
    return end;
}

}  // namespace

std::string WithHostPaths(const std::string& text, const std::string& vorizFolder) {
    std::string out;
    size_t copied = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        const PathForm form = FormAt(text, at);
        if (form == PathForm::None) continue;
        const size_t end = PathEnd(text, at, form);
        std::string host;
        if (Win32EnginePathToHostPath(text.substr(at, end - at), vorizFolder, &host)) {
            out.append(text, copied, at - copied);
            out += host;
            copied = end;
        }
        // The loop's ++at resumes at end, so no path is looked for inside this one, mapped or not.
        at = end - 1;
    }
    out.append(text, copied);
    return out;
}

}  // namespace vorizimport
