// The engine's messages that name a path, as the programs print them.
//
// The engine fills a message's pattern ("The file %s could not be opened.")
// with a path as it names it: a Windows path ("C:\tmp\...\Boxer.cr2"; the
// programs map no drive, so C: is the host's "/") or a resource path
// (":Runtime:Geometries:Sample:Ball.obj"), whichever the reader at hand
// holds. A text that passes the engine's 255 characters keeps its whole
// sentence and shortens the path in its middle: its head, "...", and its
// tail (its last folders and the file's name). The programs then print the
// path as the host names it. So whether a test sees a path whole or
// shortened depends on the form the engine names it in and on how long the
// folder is that the test runs in, and Said gives what a test is to expect
// for either.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorizimport::testing {

// The longest text of an engine message, in bytes.
inline constexpr size_t kEngineMessageChars = 255;

// One message that names a path.
struct PathMessage {
    std::string pattern;  // the engine's, with one "%s" where the path goes
    std::string engine;   // the path as the engine fills it in
    std::string host;     // the path as the program prints it whole
};

// The Windows path the engine gives a host path: the programs map no drive,
// so drive C: is the host's "/".
inline std::string EngineWindowsPath(const std::filesystem::path& host) {
    std::string windows = "C:" + host.string();
    for (char& c : windows)
        if (c == '/') c = '\\';
    return windows;
}

namespace detail {

inline constexpr char kEllipsis[] = "...";
inline constexpr size_t kEllipsisChars = sizeof(kEllipsis) - 1;
// A UTF-8 character has at most three bytes after its lead byte.
inline constexpr size_t kMostContinuationBytes = 3;

inline bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
inline bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

// Whether host's first head bytes, the ellipsis and its last tail bytes
// shorten it by the rule, the engine's text ending short bytes before its
// limit, with keep bytes of the engine's path kept in all. A head that
// stops short of the limit stops before a character that the limit would
// part. The tail starts at a folder separator, so that it holds the file's
// name whole, unless that name with its separator is too long for what is
// kept; then it is the end of the name and starts at a character.
inline bool ShortensByTheRule(const std::string& host, size_t head, size_t tail, size_t keep, size_t shortBy) {
    if (head == 0 || tail == 0 || head + tail >= host.size()) return false;
    if (shortBy > 0) {
        if (!IsLeadByte(host[head])) return false;
        for (size_t i = 1; i <= shortBy; ++i)
            if (!IsContinuationByte(host[head + i])) return false;
    }
    const size_t from = host.size() - tail;
    if (host[from] == '/') return true;
    const size_t separator = host.rfind('/');
    const size_t name = separator == std::string::npos ? host.size() : host.size() - separator;
    return (separator == std::string::npos || separator < from) && name >= keep && !IsContinuationByte(host[from]);
}

}  // namespace detail

// The message as a program prints it (after its name and "warning: ", before
// a count it may append): the pattern with the host path when the engine's
// text fits in kEngineMessageChars; else the text in output that holds the
// pattern's words around the host path shortened by the rule: a head of
// it, "...", and a tail of it, the engine's text (its head in the engine's
// form) at the limit. Where output holds no such text, a text that says
// what was expected instead, so that a test's comparison fails showing it.
//
// The tail of a shortened path is as the engine spells it (a component cut
// short cannot be looked up, so neither can those after it); host is to be
// spelled so.
inline std::string Said(const PathMessage& message, const std::string& output) {
    const size_t slot = message.pattern.find("%s");
    const std::string before = message.pattern.substr(0, slot);
    const std::string after = slot == std::string::npos ? "" : message.pattern.substr(slot + 2);
    const std::string& host = message.host;
    const size_t fixed = before.size() + after.size();
    if (fixed + message.engine.size() <= kEngineMessageChars) return before + host + after;
    const std::string expected = before + "[" + host + ", shortened in its middle]" + after;
    if (fixed + detail::kEllipsisChars >= kEngineMessageChars) return expected;
    const size_t keep = kEngineMessageChars - fixed - detail::kEllipsisChars;
    for (size_t at = output.find(before); at != std::string::npos; at = output.find(before, at + 1)) {
        const size_t path = at + before.size();
        // Each head of the host path that output holds followed by the ellipsis.
        for (size_t head = 1; head < host.size() && path + head <= output.size() &&
                              output[path + head - 1] == host[head - 1];
             ++head) {
            if (output.compare(path + head, detail::kEllipsisChars, detail::kEllipsis) != 0) continue;
            // The head's bytes in the engine's form of the path.
            const long engineHead = static_cast<long>(head + message.engine.size()) - static_cast<long>(host.size());
            for (size_t shortBy = 0; shortBy <= detail::kMostContinuationBytes; ++shortBy) {
                const long tail = static_cast<long>(keep) - static_cast<long>(shortBy) - engineHead;
                if (engineHead <= 0 || tail <= 0 ||
                    !detail::ShortensByTheRule(host, head, static_cast<size_t>(tail), keep, shortBy))
                    continue;
                const size_t tailAt = path + head + detail::kEllipsisChars;
                const size_t tailChars = static_cast<size_t>(tail);
                if (output.compare(tailAt, tailChars, host, host.size() - tailChars, tailChars) == 0 &&
                    output.compare(tailAt + tailChars, after.size(), after) == 0)
                    return output.substr(at, tailAt + tailChars + after.size() - at);
            }
        }
    }
    return expected;
}

}  // namespace vorizimport::testing
