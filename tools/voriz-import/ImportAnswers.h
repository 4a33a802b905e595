// ImportAnswers: the user interface of voriz-import, answering the module
// from the command line's options.
//
// - Every path the module's texts name is printed as the host path the user
//   would type (MessagePaths.h), resource paths taken in the --voriz-dir
//   folder.
// - Message boxes go to the error stream with the program's name; identical
//   texts are gathered into one line with a count (Finish prints them in the
//   order they first came). An error that ends in a bare status (the scene
//   or the engine could not be opened) gets one more line that says what it
//   means (ImportExplanations.h). Questions (the key-frame question) are
//   answered "stop"; after StopQuietly, without a word.
// - The Voriz-location file box is cancelled with a hint to pass
//   --voriz-dir.
// - The ratio question is answered with --scale.
// - The module's per-frame texts ("SCENE#N", SCENE the file being imported)
//   are passed over. Every other information text is a report of content
//   the module could not read: gathered like messages, printed as warnings.
// - ShowProgress: the frame being written, on a progress line rewritten in
//   place on a terminal; otherwise the first frame, then a line whenever 10
//   seconds have passed, and the last frame; none with --quiet.
// - "Voriz Import": start and end frame from --start/--end (the dialog's own
//   values otherwise), "Rotate model" ticked by --z-up alone; a range the
//   dialog refuses is a usage error. With --list its statistics are printed,
//   the first line (the scene's load time) labelled as such.
// - "Hierarchy Selection": the selection steps in order (--select and
//   --deselect tick or untick the matching items with everything below
//   them, --none and --invert press their buttons); an unknown SPEC is a
//   usage error. With --list the numbered tree is printed and the dialog
//   cancelled.
// A usage error cancels the dialog; the import then ends quietly.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/host/HostUi.h"
#include "tools/voriz-import/CountedMessages.h"
#include "tools/voriz-import/ImportOptions.h"

struct HostTreeItem;

namespace vorizimport {

// The module's dialogs and the controls the answers use.
inline constexpr uint32_t kImportDialog = 14378;
inline constexpr uint32_t kImportStartEdit = 1002;
inline constexpr uint32_t kImportEndEdit = 1003;
inline constexpr uint32_t kImportStatisticsEdit = 1004;
inline constexpr uint32_t kImportRotateCheck = 1009;
inline constexpr uint32_t kSelectionDialog = 10010;
inline constexpr uint32_t kSelectionTree = 10026;
inline constexpr uint32_t kSelectionNoneButton = 4;
inline constexpr uint32_t kSelectionInvertButton = 5;

class ImportAnswers : public HostUi {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // out receives --list's output, err everything else; interactive says
    // err is a terminal. clock is the progress line's (null: steady_clock).
    ImportAnswers(const ImportOptions& options, std::ostream& out, std::ostream& err, bool interactive,
                  Clock clock = nullptr);

    int32_t MessageBox(uint32_t style, const char* text) override;
    void PutInfo(const char* text) override;
    bool FileBox(const char* filter, const char* title, GString& path) override;
    bool ImportExportRatio(double& ratio) override;
    void RunDialog(CDialog& dialog) override;

    // The progress line for the frame being written (1-based).
    void ShowProgress(long frame);
    // Questions from now on are answered "stop" without being shown: the
    // program itself has stopped the import and says why.
    void StopQuietly() { stopQuietly_ = true; }

    // Ends the progress line and prints the gathered messages.
    void Finish();
    // How many warnings and error messages came (repeats counted): what the
    // module could not do while the import went on.
    long Problems() const { return problems_; }

    // A usage error found while answering (empty: none).
    const std::string& UsageError() const { return usageError_; }
    // True once --list has printed the object tree.
    bool Listed() const { return listed_; }
    // The frames the import dialog was left with (1-based), when it ended
    // with OK.
    bool FramesChosen() const { return framesChosen_; }
    long ChosenStart() const { return chosenStart_; }
    long ChosenEnd() const { return chosenEnd_; }

private:
    void Gather(const std::string& text, bool warning = false);
    void EndProgressLine();
    void AnswerImportDialog(CDialog& dialog);
    void AnswerSelectionDialog(CDialog& dialog);
    // The items a SPEC names, in tree order; empty with usageError_ set when
    // it names none.
    std::vector<HostTreeItem*> Resolve(const std::string& option, const std::string& spec,
                                       const std::vector<HostTreeItem*>& items);
    void PrintTree(const std::vector<HostTreeItem*>& items);

    const ImportOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    bool interactive_;
    Clock clock_;

    std::string vorizFolder_;  // where the engine's resource paths start
    CountedMessages messages_;
    long problems_ = 0;
    bool stopQuietly_ = false;
    std::string progressPrefix_;  // "SCENE#" of the per-frame texts
    bool answeringDialog_ = false;
    std::string usageError_;
    bool listed_ = false;
    bool framesChosen_ = false;
    long chosenStart_ = 0;
    long chosenEnd_ = 0;

    bool progressShown_ = false;      // a line is open on the terminal
    bool progressEverPrinted_ = false;
    std::chrono::steady_clock::time_point lastProgress_{};
};

}  // namespace vorizimport
