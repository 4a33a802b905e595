/*
 * Turns the argument list of voriz-preview into a filled set of options, a request for help or one
 * usage error. The parser walks the arguments once from left to right, writing each option's value
 * straight into the result and setting operands aside until the end, when their number is checked.
 * Numbers and sizes go through strict whole-text parsers, and mode names through a table that
 * gives 0 for an unknown word. The first fault ends the walk, and nothing here prints or looks at
 * a file.
 */
#include "tools/voriz-preview/PreviewOptions.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "render/preview/ScenePreview.h"

namespace vorizpreview {

namespace {

struct ModeName {
    const char* name;
    // No entry may use 0, which stands for an unknown name and, in the options, for the scene's
    // own mode. Two words may share a code: SHADED and SMOOTHSHADE both give 5.
    int32_t code;
};
// The document's display modes by their scene-file words.
constexpr ModeName kModeNames[] = {
    {"WIREFRAME", 1},     {"EDGESONLY", 2},     {"SILHOUETTE", 3},    {"HIDLINE", 4},
    {"SHADED", 5},        {"SMOOTHSHADE", 5},   {"SHADEDOUTLINE", 6}, {"SKETCHSHADED", 7},
    {"FLATSHADED", 8},    {"TEXTURESHADED", 10}, {"SMOOTHLINED", 14}, {"FLATLINED", 15},
    {"CARTOONNOLINE", 16},
};

bool ParseWhole(const std::string& text, long* out) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, *out);
    // The whole text must be used up: "12a" stops at the 'a' and fails, though *out already holds
    // 12. A leading space or '+' fails too, as does a number too large for long, while "-3"
    // parses, so callers check the range themselves.
    return error == std::errc() && end == last && !text.empty();
}

// "WxH", each from 1 to the largest side.
bool ParseSize(const std::string& text, int32_t* width, int32_t* height) {
    // The split is at the first x, so "640x480x2" leaves "480x2" as the height, which ParseWhole
    // refuses.
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    long w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), &w) || !ParseWhole(text.substr(x + 1), &h)) return false;
    // Checked while still long, so that the narrowing below cannot change the value; the outputs
    // are set only when both sides pass.
    if (w < 1 || h < 1 || w > kPreviewMaxSide || h > kPreviewMaxSide) return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

}  // namespace

int32_t DisplayModeByName(const std::string& name) {
    std::string upper;
    // The cast to unsigned char matters because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const ModeName& mode : kModeNames)
        if (upper == mode.name) return mode.code;
    return 0;
}

// The defaults, the largest side and the mode names are spelt out here by hand, so a change to
// PreviewOptions or kModeNames needs one here too.
std::string PreviewUsageText() {
    return std::string("usage: ") + kProgramName +
           " [options] SCENE OUT.png\n"
           "Draws one frame of a Voriz scene as the preview window shows it and writes it as a PNG.\n"
           "  --voriz-dir DIR  the Voriz folder (the one holding Voriz.exe) the scene's files are\n"
           "                   found in (default: the folder Voriz beside the scene)\n"
           "  --frame N        the frame to draw, from 1 (default 1)\n"
           "  --size WxH       the picture's size in pixels (default 640x480, at most 8191 each)\n"
           "  --shadows        draw the shadows of the lights that cast them (their depth maps)\n"
           "  --mode NAME      the document's display mode: WIREFRAME, EDGESONLY, SILHOUETTE, HIDLINE,\n"
           "                   SHADED, SMOOTHSHADE, SHADEDOUTLINE, SKETCHSHADED, FLATSHADED,\n"
           "                   TEXTURESHADED, SMOOTHLINED, FLATLINED, CARTOONNOLINE\n"
           "                   (default: the scene's own, SHADED when it names none)\n"
           "  -q               no progress line\n"
           "  -h, --help       this text\n"
           "Exit status: 0 written; 1 nothing could be read or written (also a scene that is\n"
           "missing or cannot be read, or a Voriz folder that is missing or holds no Voriz.exe);\n"
           "2 usage (also a frame the scene does not have, or OUT.png the scene itself); 3 written,\n"
           "but a warning was printed: the scene could not be read or drawn whole (a file it names,\n"
           "an image map among them, could not be read, a group it names is not in its file, a\n"
           "newer Voriz wrote it, a light got no shadow depth map); 128 + the signal when a signal\n"
           "ended the run (130 Ctrl-C, 143 SIGTERM, 129 SIGHUP), nothing written.\n";
}

ParsedPreviewCommandLine ParsePreviewOptions(const std::vector<std::string>& args) {
    ParsedPreviewCommandLine parsed;
    PreviewOptions& o = parsed.options;
    auto usage = [&](std::string error) {
        parsed.outcome = ParsedPreviewCommandLine::Outcome::UsageError;
        parsed.error = std::move(error);
        return parsed;
    };
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            // Moves i onto the value, so the loop does not read it again as an option. A value may
            // start with '-': "--frame -3" reaches the range check and is refused there.
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            // Later arguments are not looked at, but a fault before -h has already returned as a
            // usage error.
            parsed.outcome = ParsedPreviewCommandLine::Outcome::Help;
            return parsed;
        } else if (a == "-q") {
            o.quiet = true;
        } else if (a == "--shadows") {
            o.shadows = true;
        } else if (a == "--voriz-dir") {
            // An empty folder is refused because an empty vorizDir means the default one.
            if (!value(&o.vorizDir) || o.vorizDir.empty()) return usage("--voriz-dir needs a folder");
        } else if (a == "--frame") {
            if (!value(&v) || !ParseWhole(v, &o.frame)) return usage("--frame needs a whole number");
            if (o.frame < 1) return usage("--frame " + v + ": frames count from 1");
        } else if (a == "--size") {
            if (!value(&v) || !ParseSize(v, &o.width, &o.height))
                return usage("--size needs WIDTHxHEIGHT, each from 1 to " + std::to_string(kPreviewMaxSide));
        } else if (a == "--mode") {
            if (!value(&v)) return usage("--mode needs a display mode");
            o.displayMode = DisplayModeByName(v);
            if (o.displayMode == 0) return usage("--mode " + v + ": not a display mode");
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" or an empty argument is an operand instead.
            return usage("unknown option " + a);
        } else {
            operands.push_back(a);
        }
    }
    if (operands.size() != 2) return usage("give one scene and one output file");
    o.scene = operands[0];
    o.out = operands[1];
    return parsed;
}

}  // namespace vorizpreview
