// The command line of voriz-import: `voriz-import [options] SCENE.pz3`.
//
// ParseImportOptions checks everything that can be checked before the
// module is loaded: every option is known and has a value of the right
// form, the frame range is not reversed, one scene is named, and an --out
// that exists is a folder. Whether the scene can be read and whether
// --voriz-dir is a Voriz folder are the run's failures, not usage errors
// (RunImport), as they are voriz-preview's. What only
// the scene can answer (frames past its end, selection names and indices) is
// checked by the dialogs' answers (ImportAnswers.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorizimport {

inline constexpr char kProgramName[] = "voriz-import";

// Exit statuses.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// Written (or listed), but something is missing: frames without a key, or
// content the module reported it could not read (any warning printed).
inline constexpr int kExitIncomplete = 3;

// One --select, --deselect, --none or --invert, applied in command-line order.
struct SelectionStep {
    enum class Kind { Select, Deselect, None, Invert };
    Kind kind = Kind::Select;
    std::string spec;  // "#N" or a display name (Select and Deselect only)
};

struct ImportOptions {
    std::string scene;
    std::string outDir;     // empty: the current folder
    std::string vorizDir;   // as given; empty: as the profile says
    std::string modulePath; // empty: beside the program (DefaultModulePath)
    std::optional<long> startFrame;  // 1-based; absent: 1
    std::optional<long> endFrame;    // 1-based; absent: the frame count
    double scale = 1.0;
    bool zUp = false;
    bool list = false;
    bool quiet = false;
    std::vector<SelectionStep> selection;
};

struct ParsedCommandLine {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::Run;
    ImportOptions options;
    std::string error;  // the usage error, without the program's name
};

// args excludes the program name.
ParsedCommandLine ParseImportOptions(const std::vector<std::string>& args);

// The usage text printed by --help (and named by usage errors).
std::string UsageText();

// The scene as the program hands it to the module: absolute, normalised;
// empty when it cannot be made absolute.
std::string ImportedScenePath(const std::string& scene);

// The Voriz folder that --voriz-dir gives the module, absolute and
// normalised (VorizFolderEnginePath); empty without one.
std::string VorizFolderPath(const ImportOptions& options);

// The module's default place: ../lib/voriz/libvoriz-module.so from the
// folder of the running program; empty when the program cannot be found.
std::string DefaultModulePath();

}  // namespace vorizimport
