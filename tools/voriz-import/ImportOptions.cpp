/*
 * Turns the argument list into an ImportOptions, or into a request for help or the first usage
 * error met. ParseImportOptions walks the arguments once, looks each option up in one table,
 * settles whether it has a value, and hands it to Apply, which checks the value and stores it.
 * Checks that need more than one argument, such as the order of the frames and the number of
 * scenes, wait until the walk is over. The functions at the end supply the help text and the paths
 * that are derived from the options or from the program's own place.
 */
#include "tools/voriz-import/ImportOptions.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "tools/voriz-import/SceneFileCheck.h"

namespace vorizimport {

namespace {

namespace fs = std::filesystem;

// The largest frame the dialogs' 32-bit fields hold.
constexpr long kLargestFrame = std::numeric_limits<int32_t>::max();

// Leaves frame alone unless the whole text is a number from 1 to kLargestFrame: "12" passes, while
// "", "0", "+5", "12x" and "2147483648" are refused.
bool ParseFrame(const std::string& text, long& frame) {
    long value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value < 1 || value > kLargestFrame) return false;
    frame = value;
    return true;
}

bool ParseScale(const std::string& text, double& scale) {
    double value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan" as numbers, so isfinite has to turn them away; "1e3"
    // passes as 1000.
    if (error != std::errc() || end != last || !std::isfinite(value) || value <= 0) return false;
    scale = value;
    return true;
}

struct OptionSpec {
    const char* longName;
    char shortName;  // 0: none
    bool takesValue;
};

// Apply picks its branch by the long name, so a new entry needs a branch there as well: without
// one the option is accepted and does nothing. "help" has none because ParseImportOptions answers
// it first.
constexpr OptionSpec kOptions[] = {
    {"out", 'o', true},       {"voriz-dir", 0, true}, {"start", 0, true}, {"end", 0, true},
    {"scale", 0, true},       {"z-up", 0, false},     {"select", 0, true}, {"deselect", 0, true},
    {"none", 0, false},       {"invert", 0, false},   {"list", 'l', false}, {"module", 0, true},
    {"quiet", 'q', false},    {"help", 'h', false},
};

const OptionSpec* FindLong(const std::string& name) {
    for (const OptionSpec& spec : kOptions)
        if (name == spec.longName) return &spec;
    return nullptr;
}

const OptionSpec* FindShort(char name) {
    // The test against 0 keeps entries without a short form from matching a name that is itself a
    // zero character.
    for (const OptionSpec& spec : kOptions)
        if (spec.shortName != 0 && spec.shortName == name) return &spec;
    return nullptr;
}

// Applies one option; false with error set when its value is refused.
bool Apply(const OptionSpec& spec, const std::string& value, ImportOptions& options, std::string& error) {
    // Errors name the long form even when the short one was typed: -o with an empty value reports
    // "--out needs a folder".
    const std::string name = std::string("--") + spec.longName;
    const std::string_view option(spec.longName);
    if (option == "out") {
        if (value.empty()) {
            error = name + " needs a folder";
            return false;
        }
        options.outDir = value;
    } else if (option == "voriz-dir") {
        // Whether it is a Voriz folder is the run's to say (status 1), as
        // voriz-preview says it (CheckVorizFolder).
        if (value.empty()) {
            error = name + " needs a folder";
            return false;
        }
        options.vorizDir = value;
    } else if (option == "start" || option == "end") {
        long frame = 0;
        if (!ParseFrame(value, frame)) {
            error = name + " needs a whole frame number from 1 on, not '" + value + "'";
            return false;
        }
        (option == "start" ? options.startFrame : options.endFrame) = frame;
    } else if (option == "scale") {
        // ParseScale writes to its target only on success, so options.scale can be passed
        // directly. A repeated --scale replaces the earlier one, whereas selection steps add up.
        if (!ParseScale(value, options.scale)) {
            error = name + " needs a number above 0, not '" + value + "'";
            return false;
        }
    } else if (option == "select" || option == "deselect") {
        if (value.empty()) {
            error = name + " needs '#N' (an index that --list prints) or an object's name";
            return false;
        }
        // Steps are appended rather than merged because their order matters: --none then --select
        // differs from --select then --none.
        options.selection.push_back(
            {option == "select" ? SelectionStep::Kind::Select : SelectionStep::Kind::Deselect, value});
    } else if (option == "module") {
        if (value.empty()) {
            error = name + " needs a file";
            return false;
        }
        options.modulePath = value;
    } else if (option == "z-up") {
        options.zUp = true;
    } else if (option == "none") {
        options.selection.push_back({SelectionStep::Kind::None, {}});
    } else if (option == "invert") {
        options.selection.push_back({SelectionStep::Kind::Invert, {}});
    } else if (option == "list") {
        options.list = true;
    } else if (option == "quiet") {
        options.quiet = true;
    }
    return true;
}

ParsedCommandLine Usage(std::string error) {
    // Starts from a fresh result, so the options read before the error are dropped and the caller
    // sees only defaults beside the message.
    ParsedCommandLine parsed;
    parsed.outcome = ParsedCommandLine::Outcome::UsageError;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedCommandLine ParseImportOptions(const std::vector<std::string>& args) {
    ParsedCommandLine parsed;
    ImportOptions& options = parsed.options;
    std::vector<std::string> scenes;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as scenes, and so does everything after "--",
        // which lets a scene's name begin with a dash.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            scenes.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* spec = nullptr;
        std::string value;
        bool inlineValue = false;
        if (arg[1] == '-') {
            const size_t equals = arg.find('=');
            // Only the first '=' splits: "--scale=2.5" has it at 7, which gives the 5 characters
            // "scale" and the value "2.5", and "--out=a=b" names the folder "a=b".
            spec = FindLong(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
        } else if (arg.size() == 2) {
            // Short options stand alone: "-lq" or "-oDIR" is longer than two characters, leaves
            // spec null and is reported as unknown.
            spec = FindShort(arg[1]);
        }
        if (!spec) return Usage("unknown option '" + arg + "'");
        // Help ends the walk where it stands, so later mistakes go unreported, but an error before
        // it wins. "--help=x" passes by and fails below as an option that takes no value.
        if (spec->shortName == 'h' && !inlineValue) {
            parsed.outcome = ParsedCommandLine::Outcome::Help;
            return parsed;
        }
        if (spec->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) return Usage("--" + std::string(spec->longName) + " needs a value");
            // The next argument is taken whatever it looks like, even with a leading dash:
            // "--start -5" reaches ParseFrame and is refused there, and "--select --none" looks
            // for an object named "--none".
            value = args[++i];
        } else if (!spec->takesValue && inlineValue) {
            return Usage("--" + std::string(spec->longName) + " takes no value");
        }
        std::string error;
        if (!Apply(*spec, value, options, error)) return Usage(error);
    }
    if (scenes.empty()) return Usage("no scene file given");
    if (scenes.size() > 1) return Usage("one scene file only, not '" + scenes[0] + "' and '" + scenes[1] + "'");
    // Whether the scene is there and can be read is the run's to say
    // (status 1), not a usage error.
    options.scene = scenes[0];
    // Given to the filesystem calls so that they report failure here instead of throwing. An --out
    // that exists cannot look up passes this check.
    std::error_code error;
    // Equal ends are allowed and mean one frame. With only one end given there is nothing to
    // compare, since the scene's frame count is not known yet.
    if (options.startFrame && options.endFrame && *options.endFrame < *options.startFrame)
        return Usage("--end " + std::to_string(*options.endFrame) + " lies before --start " +
                     std::to_string(*options.startFrame));
    if (!options.outDir.empty() && fs::exists(options.outDir, error) && !fs::is_directory(options.outDir, error))
        return Usage("--out '" + options.outDir + "' is not a folder");
    return parsed;
}

// Written by hand, not built from kOptions, so a change to an option, a default or an exit status
// has to be made here too.
std::string UsageText() {
    return "usage: voriz-import [options] SCENE\n"
           "Imports a Voriz scene through the Voriz module and writes STEM.mtl and\n"
           "STEM_NNNN.obj (one per imported frame, NNNN the frame from 1). SCENE is a\n"
           "scene file, plain or gzip-compressed, under any name (.pz3, .pzz, .pz3.gz).\n"
           "\n"
           "  -o, --out DIR          output folder, made when missing (default: .)\n"
           "  --voriz-dir DIR        the Voriz folder (the one holding Voriz.exe)\n"
           "  --start N, --end N     first and last frame, from 1 (default: all)\n"
           "  --scale S              the import/export ratio: every vertex coordinate written\n"
           "                         is multiplied by S (default: 1)\n"
           "  --z-up                 turn the model Z-up (default: Y-up, as OBJ readers expect)\n"
           "  --select SPEC          tick an object and everything below it\n"
           "  --deselect SPEC        untick an object and everything below it\n"
           "  --none, --invert       untick everything; invert every tick\n"
           "                         (selection options apply in the order given;\n"
           "                         SPEC is #N as --list numbers it, or an object's name)\n"
           "  -l, --list             print the statistics and the numbered objects, import nothing\n"
           "  --module PATH          the module (default: ../lib/voriz/libvoriz-module.so\n"
           "                         from the program's folder)\n"
           "  -q, --quiet            no progress\n"
           "  -h, --help             this text\n"
           "\n"
           "Exit status: 0 written; 1 nothing read, imported or written (also a scene\n"
           "that is missing or cannot be read, or a Voriz folder that is missing or\n"
           "holds no Voriz.exe; the output folder is left as it was); 2 usage error;\n"
           "3 written (or listed), but a warning was printed: the scene could not be\n"
           "read whole (a file it names could not be read, a group it names is not in\n"
           "its file, a newer Voriz wrote it) or some frames have no key;\n"
           "128 + the signal when a signal ended the run (130 Ctrl-C, 143 SIGTERM,\n"
           "129 SIGHUP), nothing written.\n";
}

std::string ImportedScenePath(const std::string& scene) {
    std::error_code error;
    // Works on the text of the path, without following links or asking whether the file exists:
    // "sub/../hand.pz3" run from /work becomes "/work/hand.pz3".
    const fs::path path = fs::absolute(scene, error).lexically_normal();
    return error ? std::string() : path.string();
}

std::string VorizFolderPath(const ImportOptions& options) { return VorizFolderEnginePath(options.vorizDir); }

std::string DefaultModulePath() {
    std::error_code error;
    // On Linux this link names the running executable, so the result does not depend on the
    // current folder or on how the program was called. A program at /opt/v/bin/voriz-import gives
    // /opt/v/lib/voriz/libvoriz-module.so; whether that file exists shows only when RunImport
    // loads it.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error || program.empty()) return {};
    return (program.parent_path() / ".." / "lib" / "voriz" / "libvoriz-module.so").lexically_normal().string();
}

}  // namespace vorizimport
