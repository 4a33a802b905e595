/*
 * Turns a module error that ends in a bare number into a sentence the user can act on. The fixed
 * words at the start of the message choose the path: for a scene that would not open, the file
 * name is cut out of the message and the file scanned again; for an engine that would not start,
 * the status and the --voriz-dir option decide, and no file is touched. What the scan sees goes
 * before the status, which is quoted only when the text looks whole. A message that fits neither
 * form gives an empty string.
 */
#include "tools/voriz-import/ImportExplanations.h"

#include <zlib.h>

#include <charconv>
#include <cstdint>
#include <system_error>

namespace vorizimport {

namespace {

// The scene's path follows the quote directly, so the length of this text is also the offset at
// which ExplainOpenFailure cuts.
constexpr char kOpenFailedStart[] = "Can't open Voriz file '";
constexpr char kUniverseFailedStart[] = "Can't create Voriz Universe: ";

// The engine's start statuses, as the module reports them.
constexpr long kStartRefused = -1;  // no Voriz folder, or the engine's classes did not start
constexpr long kStartAppFailed = -2;
constexpr long kStartNoGeometryCache = -3;
constexpr long kStartNoImageMaps = -4;

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

// The status after the last ": " of message; false when there is none.
bool TrailingStatus(const std::string& message, long& status) {
    const size_t colon = message.rfind(": ");
    if (colon == std::string::npos) return false;
    const char* first = message.data() + colon + 2;
    const char* last = message.data() + message.size();
    // from_chars takes a minus sign but no plus sign or leading space, and the end check refuses
    // leftovers: a tail of "-3" gives -3, while "-3 x" returns false.
    const auto [end, error] = std::from_chars(first, last, status);
    return error == std::errc() && end == last;
}

// What the program sees in a scene file: its text read through zlib (plain
// files read as they are), tracking only the brace depth.
enum class SceneShape { Unreadable, Empty, NoBlock, Damaged, Unclosed, Whole };

SceneShape LookAtScene(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return SceneShape::Unreadable;
    char buffer[1 << 16];
    bool started = false;
    int64_t depth = 0;
    SceneShape shape = SceneShape::Whole;
    for (;;) {
        const int got = gzread(file, buffer, sizeof buffer);
        if (got < 0) {
            shape = SceneShape::Damaged;
            break;
        }
        if (got == 0) break;
        for (int i = 0; i < got && shape == SceneShape::Whole; ++i) {
            const char c = buffer[i];
            if (!started) {
                // Leading whitespace leaves started false, so a file of nothing but blanks counts
                // as Empty, not as NoBlock.
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
                if (c != '{') shape = SceneShape::NoBlock;
                started = true;
            }
            // The opening '{' that passed the check above is counted here too, so "{ a { b }" ends
            // at depth 1 and is Unclosed.
            if (c == '{') ++depth;
            if (c == '}') --depth;
        }
        if (shape != SceneShape::Whole) break;
    }
    // A compressed stream cut short reads to its end and only then says so.
    int failure = Z_OK;
    // This has to come before gzclose, which frees the state that holds the error.
    gzerror(file, &failure);
    if (shape == SceneShape::Whole && failure != Z_OK && failure != Z_STREAM_END) shape = SceneShape::Damaged;
    gzclose(file);
    if (shape != SceneShape::Whole) return shape;
    if (!started) return SceneShape::Empty;
    return depth > 0 ? SceneShape::Unclosed : SceneShape::Whole;
}

std::string ExplainOpenFailure(const std::string& message) {
    // The last "': " is taken because the path itself may contain one. With "Can't open Voriz file
    // 'a.pz3': -3" the start is 23 characters long and end is 28, so the path is the 5 characters
    // "a.pz3". An end below 23 means the quote found is the opening one, and there is no path to
    // cut out.
    const size_t end = message.rfind("': ");
    if (end == std::string::npos || end < sizeof kOpenFailedStart - 1) return {};
    const std::string path = message.substr(sizeof kOpenFailedStart - 1, end - (sizeof kOpenFailedStart - 1));
    long status = 0;
    // The result is not needed: without a number status stays 0, and the scan of the file may
    // explain the failure without it.
    TrailingStatus(message, status);
    return ExplainSceneReadFailure(path, status);
}

std::string ExplainUniverseFailure(const std::string& message, const ImportOptions& options) {
    long status = 0;
    if (!TrailingStatus(message, status)) return {};
    switch (status) {
        case kStartRefused:
            return options.vorizDir.empty()
                       ? "the engine did not start: the Voriz folder is not set; pass --voriz-dir DIR (the folder "
                         "that holds Voriz.exe)"
                       : "the engine did not start in the Voriz folder '" + options.vorizDir +
                             "': ASIPORT.RSR beside the module may be missing";
        case kStartAppFailed:
            return "the engine did not start: ASIPORT.RSR beside the module is missing or damaged";
        case kStartNoGeometryCache:
        case kStartNoImageMaps:
            return "the engine did not start: out of memory";
        default:
            return "the engine did not start (status " + std::to_string(status) + ")";
    }
}

}  // namespace

std::string ExplainSceneReadFailure(const std::string& path, long status) {
    switch (LookAtScene(path)) {
        case SceneShape::Unreadable:
            return "the file cannot be read";
        case SceneShape::Empty:
            return "the file is empty: it is not a Voriz scene";
        case SceneShape::NoBlock:
            return "not a Voriz scene: a scene is one block in braces, and this file does not start with '{'";
        case SceneShape::Damaged:
            return "the file is compressed but does not decompress: it is damaged or truncated";
        case SceneShape::Unclosed:
            return "the file ends inside a block: it is truncated";
        case SceneShape::Whole:
            break;
    }
    return "the module could not read the scene (status " + std::to_string(status) +
           "); the warnings above name what it could not read";
}

std::string ExplainStatusMessage(const std::string& message, const ImportOptions& options) {
    if (StartsWith(message, kOpenFailedStart)) return ExplainOpenFailure(message);
    if (StartsWith(message, kUniverseFailedStart)) return ExplainUniverseFailure(message, options);
    return {};
}

}  // namespace vorizimport
