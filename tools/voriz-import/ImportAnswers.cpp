/*
 * The module's calls arrive through the HostUi overrides. Message texts collect in messages_ until
 * Finish prints them, while progress lines go out at once. RunDialog answers a dialog by filling
 * its controls and pressing its buttons. usageError_ ties the parts together: a refusal caught by
 * MessageBox or an unmatched SPEC sets it, the open dialog is then cancelled, and RunDialog passes
 * over any later one.
 */
#include "tools/voriz-import/ImportAnswers.h"

#include <charconv>
#include <system_error>
#include <utility>

#include "platform/host/CDialog.h"
#include "platform/host/CTreeCtrl.h"
#include "platform/host/HostControl.h"
#include "tools/voriz-import/ImportExplanations.h"
#include "tools/voriz-import/MessagePaths.h"

namespace vorizimport {

namespace {

// Off a terminal: the longest time between two progress lines, as long as
// frames come.
constexpr auto kProgressInterval = std::chrono::seconds(10);

// The whole text as a number; false for anything else.
bool WholeNumber(const std::string& text, long& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use: "12x" leaves end before last and is
    // refused, although value is already 12. A number too large for long sets error, and blanks or
    // a plus sign in front are refused too.
    return error == std::errc() && end == last && first != last;
}

// Whether text is a per-frame text "<prefix><frame>".
bool IsProgressText(const std::string& text, const std::string& prefix) {
    long frame = 0;
    // With the prefix "a#", "a#12" matches, while "a#" and "a#12 bad" do not and stay reports.
    return text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
           WholeNumber(text.substr(prefix.size()), frame);
}

// The items of a tree in the order it shows them: each item, then its
// children.
void PreOrder(const std::vector<HostTreeItem*>& level, std::vector<HostTreeItem*>& out) {
    for (HostTreeItem* item : level) {
        // The position in out becomes the object's #N: roots A (with child B) and C give A #1, B
        // #2 and C #3. Resolve and PrintTree must therefore be given the same list.
        out.push_back(item);
        PreOrder(item->children, out);
    }
}

void SetTick(HostTreeItem* item, bool ticked) {
    if (ticked) {
        item->state |= TVIS_SELECTED;
    } else {
        item->state &= ~TVIS_SELECTED;
    }
    for (HostTreeItem* child : item->children) SetTick(child, ticked);
}

int Depth(const HostTreeItem* item) {
    int depth = 0;
    for (const HostTreeItem* p = item->parent; p != nullptr; p = p->parent) ++depth;
    return depth;
}

}  // namespace

// options, out and err are kept as references and must outlive this object.
ImportAnswers::ImportAnswers(const ImportOptions& options, std::ostream& out, std::ostream& err, bool interactive,
                             Clock clock)
    : options_(options),
      out_(out),
      err_(err),
      interactive_(interactive),
      clock_(std::move(clock)),
      vorizFolder_(VorizFolderPath(options)),
      progressPrefix_(ImportedScenePath(options.scene) + "#") {
    if (!clock_) clock_ = [] { return std::chrono::steady_clock::now(); };
}

void ImportAnswers::Gather(const std::string& text, bool warning) {
    messages_.Add(text, warning, [this](const std::string& given) { return WithHostPaths(given, vorizFolder_); });
}

int32_t ImportAnswers::MessageBox(uint32_t style, const char* text) {
    const std::string message = text ? text : "";
    if (style == kHostStyleQuestion) {
        // The answer is the same with or without the message, and a question does not count in
        // problems_.
        if (!stopQuietly_) Gather(message + " (answered: stop)");
        return IDCANCEL;
    }
    // The class library's refusal of a value the answers gave a dialog is
    // reported by the dialog's answer as a usage error.
    if (style == kHostStyleExclamation && answeringDialog_ && usageError_.empty()) {
        // Only the first refusal is taken, and the dialog's answer adds the frame range to it. A
        // further box while usageError_ is set falls through and is gathered as a problem.
        usageError_ = WithHostPaths(message, vorizFolder_);
        return IDOK;
    }
    Gather(message);
    // Each box counts once, repeats included. The explanation gathered next belongs to the same
    // problem and is not counted.
    ++problems_;
    if (const std::string meaning = ExplainStatusMessage(message, options_); !meaning.empty()) Gather(meaning);
    return IDOK;
}

void ImportAnswers::PutInfo(const char* text) {
    const std::string info = text ? text : "";
    // Frame texts differ in their number, so without this test each frame would be gathered as a
    // warning of its own.
    if (IsProgressText(info, progressPrefix_)) return;
    Gather(info, true);
    ++problems_;
}

bool ImportAnswers::FileBox(const char*, const char* title, GString&) {
    Gather(std::string(title && *title ? title : "a file box") +
           ": the Voriz folder is not known; pass --voriz-dir DIR (the folder that holds Voriz.exe)");
    return false;
}

bool ImportAnswers::ImportExportRatio(double& ratio) {
    ratio = options_.scale;
    return true;
}

void ImportAnswers::ShowProgress(long frame) {
    if (options_.quiet) return;
    // chosenEnd_ means something only once the import dialog ended with OK, so framesChosen_ is
    // tested first.
    const bool last = framesChosen_ && frame == chosenEnd_;
    const std::string line = std::string(kProgramName) + ": writing frame " + std::to_string(frame) +
                             (framesChosen_ ? " of " + std::to_string(chosenEnd_) : std::string());
    if (interactive_) {
        // The carriage return goes back to the start of the line and the escape sequence erases
        // what a longer line left behind. No line break is written, so EndProgressLine must run
        // before other text goes to err_.
        err_ << '\r' << line << "\x1b[K" << std::flush;
        progressShown_ = true;
        return;
    }
    const auto now = clock_();
    // lastProgress_ moves only when a line is printed: with frames at 0, 4, 11 and 15 seconds,
    // those at 0 and 11 are printed, and the next is due at 21. The last frame is printed whatever
    // the time.
    if (progressEverPrinted_ && !last && now - lastProgress_ < kProgressInterval) return;
    progressEverPrinted_ = true;
    lastProgress_ = now;
    err_ << line << '\n' << std::flush;
}

void ImportAnswers::EndProgressLine() {
    if (!progressShown_) return;
    err_ << '\n';
    progressShown_ = false;
}

void ImportAnswers::Finish() {
    // Without this the first message would continue the open progress line.
    EndProgressLine();
    for (const CountedMessages::Message& message : messages_.Messages())
        err_ << kProgramName << ": " << (message.warning ? "warning: " : "") << CountedMessages::Line(message) << '\n';
    // A second Finish prints no message twice; problems_ keeps its count.
    messages_.Clear();
    err_ << std::flush;
}

void ImportAnswers::RunDialog(CDialog& dialog) {
    if (!usageError_.empty()) return;  // cancelled
    // While this is set, MessageBox takes an exclamation box as the dialog's refusal and not as a
    // message of the import.
    answeringDialog_ = true;
    if (dialog.TemplateId() == kImportDialog) {
        AnswerImportDialog(dialog);
    } else if (dialog.TemplateId() == kSelectionDialog) {
        AnswerSelectionDialog(dialog);
    }
    answeringDialog_ = false;
}

void ImportAnswers::AnswerImportDialog(CDialog& dialog) {
    CString text;
    // Read before --end overwrites the field, since the refusal text below names the scene's last
    // frame.
    dialog.GetDlgItemText(kImportEndEdit, text);
    const std::string frames = static_cast<const char*>(text);  // the scene's last frame at first
    if (options_.list) {
        CString statistics;
        dialog.GetDlgItemText(kImportStatisticsEdit, statistics);
        std::string lines = static_cast<const char*>(statistics);
        out_ << "Statistics:\n";
        // The module's first line is the time the scene took to load ("12 ms.").
        const char* label = "Load time: ";
        // Empty lines are skipped, so the label goes to the first line with text. For "12
        // ms.\r\nA" (9 characters) start goes 0, 8, 11, and 11 ends the loop. A missing line break
        // is turned into size() first, because adding 2 to npos would wrap round to the start.
        for (size_t start = 0; start <= lines.size();) {
            size_t end = lines.find("\r\n", start);
            if (end == std::string::npos) end = lines.size();
            if (end > start) {
                out_ << "  " << label << lines.substr(start, end - start) << '\n';
                label = "";
            }
            start = end + 2;
        }
    }
    if (options_.startFrame) dialog.SetDlgItemText(kImportStartEdit, std::to_string(*options_.startFrame).c_str());
    if (options_.endFrame) dialog.SetDlgItemText(kImportEndEdit, std::to_string(*options_.endFrame).c_str());
    dialog.CheckDlgButton(kImportRotateCheck, options_.zUp ? 1 : 0);
    dialog.PressButton(IDOK);
    // A dialog still open after OK has refused the values, and MessageBox has normally put its
    // text in usageError_ by now. With --end 500 and a scene of 120 frames the result is "frames 1
    // to 500: ... (the scene's frames are 1 to 120)".
    if (dialog.IsOpen()) {
        // Refused: the dialog's own message says what is allowed.
        const std::string refusal = usageError_.empty() ? "refused" : usageError_;
        usageError_ = "frames " +
                      (options_.startFrame ? std::to_string(*options_.startFrame) : std::string("1")) + " to " +
                      (options_.endFrame ? std::to_string(*options_.endFrame) : frames) + ": " + refusal +
                      " (the scene's frames are 1 to " + frames + ")";
        dialog.PressButton(IDCANCEL);
        return;
    }
    CString start;
    CString end;
    // Read back from the dialog and not from the options, so that a field the user gave no option
    // for counts too.
    dialog.GetDlgItemText(kImportStartEdit, start);
    dialog.GetDlgItemText(kImportEndEdit, end);
    framesChosen_ = WholeNumber(static_cast<const char*>(start), chosenStart_) &&
                    WholeNumber(static_cast<const char*>(end), chosenEnd_);
}

std::vector<HostTreeItem*> ImportAnswers::Resolve(const std::string& option, const std::string& spec,
                                                  const std::vector<HostTreeItem*>& items) {
    std::vector<HostTreeItem*> found;
    // A lone "#" is looked up as a name. Anything longer that starts with '#' is taken as a number
    // only, so an object whose name starts that way can be reached only by its number.
    if (spec.size() > 1 && spec[0] == '#') {
        long index = 0;
        // Numbers start at 1: of 5 objects, "#5" is items[4], while "#0", "#6" and "#x" are usage
        // errors.
        if (WholeNumber(spec.substr(1), index) && index >= 1 && index <= static_cast<long>(items.size())) {
            found.push_back(items[static_cast<size_t>(index - 1)]);
            return found;
        }
        usageError_ = option + " '" + spec + "': objects are #1 to #" + std::to_string(items.size()) +
                      " (see --list)";
        return found;
    }
    // Names need not be unique; every item with exactly this text is returned.
    for (HostTreeItem* item : items)
        if (item->text == spec) found.push_back(item);
    if (found.empty()) {
        usageError_ = option + " '" + spec + "': no object of that name; the names are";
        std::vector<std::string> names;
        for (const HostTreeItem* item : items) {
            bool seen = false;
            // A name that several objects share is listed once.
            for (const std::string& name : names) seen = seen || name == item->text;
            if (!seen) names.push_back(item->text);
        }
        for (size_t i = 0; i < names.size(); ++i) usageError_ += (i == 0 ? " " : ", ") + names[i];
        usageError_ += " (or #N, see --list)";
    }
    return found;
}

void ImportAnswers::PrintTree(const std::vector<HostTreeItem*>& items) {
    out_ << "Objects (#N for --select and --deselect; [x] imported):\n";
    for (size_t i = 0; i < items.size(); ++i) {
        const HostTreeItem* item = items[i];
        // Each level indents by two blanks, so a root has none and a grandchild four.
        out_ << "  #" << (i + 1) << ' ' << ((item->state & TVIS_SELECTED) ? "[x] " : "[ ] ")
             << std::string(static_cast<size_t>(Depth(item)) * 2, ' ') << item->text << '\n';
    }
    out_ << std::flush;
}

void ImportAnswers::AnswerSelectionDialog(CDialog& dialog) {
    HostControl* tree = dialog.FindControl(kSelectionTree);
    std::vector<HostTreeItem*> items;
    // Without a tree the list stays empty, and a --select or --deselect step then ends in a usage
    // error.
    if (tree && tree->tree) PreOrder(tree->tree->roots, items);
    // The order of the steps matters because a tick reaches all children: selecting a parent and
    // then deselecting its child leaves the child out, while the reverse order ticks it again.
    for (const SelectionStep& step : options_.selection) {
        switch (step.kind) {
            case SelectionStep::Kind::Select:
            case SelectionStep::Kind::Deselect: {
                const bool select = step.kind == SelectionStep::Kind::Select;
                // On a usage error Resolve returns nothing, so no tick changes and the test after
                // the switch cancels the dialog.
                for (HostTreeItem* item : Resolve(select ? "--select" : "--deselect", step.spec, items))
                    SetTick(item, select);
                break;
            }
            case SelectionStep::Kind::None:
            case SelectionStep::Kind::Invert: {
                const bool none = step.kind == SelectionStep::Kind::None;
                if (!dialog.PressButton(none ? kSelectionNoneButton : kSelectionInvertButton))
                    usageError_ = std::string(none ? "--none" : "--invert") + ": the selection dialog has no such button";
                break;
            }
        }
        if (!usageError_.empty()) {
            dialog.PressButton(IDCANCEL);
            return;
        }
    }
    // Listing comes after the steps, so the boxes show the selection these options lead to.
    if (options_.list) {
        PrintTree(items);
        listed_ = true;
        dialog.PressButton(IDCANCEL);
        return;
    }
    dialog.PressButton(IDOK);
}

}  // namespace vorizimport
