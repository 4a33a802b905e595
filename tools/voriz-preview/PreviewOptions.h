// The command line of voriz-preview:
// `voriz-preview [options] SCENE OUT.png`.
//
// ParsePreviewOptions checks what can be checked before the scene is read:
// every option is known and has a value of the right form, and two
// operands are given. What only the scene answers (a frame past its end) is
// checked by the run (PreviewRun.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorizpreview {

inline constexpr char kProgramName[] = "voriz-preview";

// Exit statuses, as voriz-import's.
inline constexpr int kExitWritten = 0;
inline constexpr int kExitFailed = 1;  // nothing could be read or written
inline constexpr int kExitUsage = 2;   // also a frame the scene does not have
inline constexpr int kExitIncomplete = 3;  // written, but the scene could not be read or drawn whole

struct PreviewOptions {
    std::string scene;
    std::string out;
    std::string vorizDir;  // empty: the folder "Voriz" beside the scene
    long frame = 1;        // from 1
    int32_t width = 640;
    int32_t height = 480;
    bool shadows = false;
    int32_t displayMode = 0;  // 0: the scene's own (SHADED when it names none)
    bool quiet = false;
};

struct ParsedPreviewCommandLine {
    enum class Outcome { Run, Help, UsageError };
    Outcome outcome = Outcome::Run;
    PreviewOptions options;
    std::string error;  // the usage error, without the program's name
};

// args excludes the program name.
ParsedPreviewCommandLine ParsePreviewOptions(const std::vector<std::string>& args);

std::string PreviewUsageText();

// The display-mode code of a mode name (any case), 0 for a name that is not
// one of the document's display modes.
int32_t DisplayModeByName(const std::string& name);

}  // namespace vorizpreview
