#include "tools/voriz-import/ImportAnswers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/CDialog.h"
#include "platform/host/CTreeCtrl.h"
#include "platform/host/GString.h"
#include "platform/host/HostControl.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostTypes.h"

namespace vorizimport {
namespace {

using Clock = std::chrono::steady_clock;

class ImportAnswersTest : public ::testing::Test {
protected:
    ImportAnswers Make(bool interactive) {
        return ImportAnswers(options_, out_, err_, interactive, [this] { return now_; });
    }

    ImportOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
    Clock::time_point now_{};
};

TEST_F(ImportAnswersTest, IdenticalMessagesAreGatheredWithACountInFirstOrder) {
    ImportAnswers answers = Make(false);
    EXPECT_EQ(answers.MessageBox(kHostStyleError, "Can't load 'a#3'"), IDOK);
    answers.MessageBox(kHostStyleError, "other");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.PutInfo("an information");
    answers.PutInfo("an information");
    EXPECT_EQ(err_.str(), "") << "gathered until the import ends";
    answers.Finish();
    EXPECT_EQ(err_.str(),
              "voriz-import: Can't load 'a#3' (3 times)\n"
              "voriz-import: other\n"
              "voriz-import: an information (2 times)\n");
    const std::string once = err_.str();
    answers.Finish();
    EXPECT_EQ(err_.str(), once) << "printed once";
    EXPECT_TRUE(answers.UsageError().empty());
}

TEST_F(ImportAnswersTest, QuestionsAreAnsweredStopAndTheFileBoxIsCancelledWithAHint) {
    ImportAnswers answers = Make(false);
    EXPECT_NE(answers.MessageBox(kHostStyleQuestion, "Can't insert key frame of VorizMesh."), IDOK);
    GString path("unchanged");
    EXPECT_FALSE(answers.FileBox("Voriz executable (Voriz.exe)|Voriz.exe||", "Set Voriz Location", path));
    EXPECT_TRUE(path == "unchanged");
    answers.Finish();
    EXPECT_NE(err_.str().find("voriz-import: Can't insert key frame of VorizMesh. (answered: stop)\n"),
              std::string::npos);
    EXPECT_NE(err_.str().find("voriz-import: Set Voriz Location: the Voriz folder is not known; pass --voriz-dir"),
              std::string::npos)
        << err_.str();
}

TEST_F(ImportAnswersTest, TheRatioQuestionIsAnsweredWithTheScale) {
    options_.scale = 2.5;
    ImportAnswers answers = Make(false);
    double ratio = 1.0;
    EXPECT_TRUE(answers.ImportExportRatio(ratio));
    EXPECT_EQ(ratio, 2.5);
}

// Outside the dialogs' answers an exclamation is a message like any other
// (a refusal while a dialog is answered is the usage error: below).
TEST_F(ImportAnswersTest, AnExclamationOutsideTheDialogsIsAMessage) {
    ImportAnswers answers = Make(false);
    EXPECT_EQ(answers.MessageBox(kHostStyleExclamation, "Please enter an integer between 1 and 30."), IDOK);
    answers.Finish();
    EXPECT_EQ(answers.UsageError(), "");
    EXPECT_EQ(err_.str(), "voriz-import: Please enter an integer between 1 and 30.\n");
}

TEST_F(ImportAnswersTest, ProgressLinesAreRewrittenOnATerminalAndThrottledOtherwise) {
    {
        ImportAnswers answers = Make(true);
        answers.PutInfo("C:\\tmp\\Wave.pz3#2");
        answers.PutInfo("C:\\tmp\\Wave.pz3#3");
        answers.MessageBox(kHostStyleError, "failed");
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "\rvoriz-import: frame 2\x1b[K\rvoriz-import: frame 3\x1b[K\n"
                  "voriz-import: failed\n");
    }
    err_.str("");
    {
        ImportAnswers answers = Make(false);
        answers.PutInfo("W.pz3#2");
        now_ += std::chrono::milliseconds(400);
        answers.PutInfo("W.pz3#3");
        now_ += std::chrono::milliseconds(700);
        answers.PutInfo("W.pz3#4");
        answers.PutInfo("W.pz3#5");
        answers.PutInfo("no frame#x");
        answers.PutInfo("#7");
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "voriz-import: frame 2\n"
                  "voriz-import: frame 4\n"
                  "voriz-import: no frame#x\n"
                  "voriz-import: #7\n");
    }
    err_.str("");
    options_.quiet = true;
    {
        ImportAnswers answers = Make(true);
        answers.PutInfo("W.pz3#2");
        answers.Finish();
        EXPECT_EQ(err_.str(), "");
    }
}

}  // namespace
}  // namespace vorizimport

// --- The dialogs, answered on the module's own templates -------------------
// Stand-ins of the module's two dialogs with the behaviour the answers rely
// on: the import dialog's exchange and range checks, the selection dialog's
// tree of ticked items and its None and Invert buttons.

namespace vorizimport {
namespace {

class ImportDialogStandIn : public GDialog {
public:
    explicit ImportDialogStandIn(HINSTANCE instance) : GDialog(instance, kImportDialog) {}
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Check(exchange, static_cast<int32_t>(kImportRotateCheck), rotate);
        DDX_Text(exchange, static_cast<int32_t>(kImportStatisticsEdit), statistics);
        DDX_Text(exchange, static_cast<int32_t>(kImportStartEdit), start);
        DDV_MinMaxLong(exchange, start, 1, highest);
        DDX_Text(exchange, static_cast<int32_t>(kImportEndEdit), end);
        DDV_MinMaxLong(exchange, end, start, highest);
    }

    int32_t rotate = 1;
    CString statistics = "0 ms.\r\nFPS: 30\r\nFrames: 30";
    long start = 1;
    long end = 30;
    long highest = 30;
};

// U(niverse) > ball, dup, Boxer > BODY > head > hat, dup (two items named
// "dup"), all ticked at first.
class SelectionDialogStandIn : public GDialog {
public:
    explicit SelectionDialogStandIn(HINSTANCE instance) : GDialog(instance, kSelectionDialog) {}

    BOOL OnInitDialog() override {
        GDialog::OnInitDialog();
        HostTreeView& tree = *FindControl(kSelectionTree)->tree;
        HostTreeItem* universe = Add(tree, nullptr, "U");
        Add(tree, universe, "ball");
        Add(tree, universe, "dup");
        HostTreeItem* boxer = Add(tree, universe, "Boxer");
        HostTreeItem* head = Add(tree, Add(tree, boxer, "BODY"), "head");
        Add(tree, head, "hat");
        Add(tree, head, "dup");
        return TRUE;
    }
    BOOL OnCommand(WPARAM first, LPARAM second) override {
        const auto id = static_cast<uint32_t>(first & 0xFFFF);
        if (id == kSelectionNoneButton || id == kSelectionInvertButton) {
            for (const auto& item : FindControl(kSelectionTree)->tree->items) {
                if (id == kSelectionNoneButton) {
                    item->state &= ~TVIS_SELECTED;
                } else {
                    item->state ^= TVIS_SELECTED;
                }
            }
            return TRUE;
        }
        return GDialog::OnCommand(first, second);
    }
    void OnOK() override {
        for (const auto& item : FindControl(kSelectionTree)->tree->items)
            ticked.push_back((item->state & TVIS_SELECTED) != 0 ? 1 : 0);
        GDialog::OnOK();
    }

    std::vector<int> ticked;  // 1 ticked, in insertion order, when ended with OK

private:
    static HostTreeItem* Add(HostTreeView& tree, HostTreeItem* parent, const char* text) {
        auto item = std::make_unique<HostTreeItem>();
        item->parent = parent;
        item->text = text;
        item->state = TVIS_SELECTED;
        HostTreeItem* added = item.get();
        tree.items.push_back(std::move(item));
        tree.handles.insert(added);
        (parent ? parent->children : tree.roots).push_back(added);
        return added;
    }
};

class DialogAnswersTest : public ImportAnswersTest {
protected:
    void SetUp() override {
        module_ = LoadModule(VORIZ_MODULE_FILE);
        ASSERT_NE(module_, nullptr) << HostModuleError();
    }
    void TearDown() override {
        HostInstallUi(previous_);
        if (module_) UnloadModule(module_);
    }
    // Answers installed as the user interface.
    ImportAnswers& Install() {
        answers_ = std::make_unique<ImportAnswers>(options_, out_, err_, false);
        previous_ = HostInstallUi(answers_.get());
        return *answers_;
    }

    HINSTANCE module_ = nullptr;
    HostUi* previous_ = nullptr;
    std::unique_ptr<ImportAnswers> answers_;
};

TEST_F(DialogAnswersTest, TheImportDialogTakesFramesAndRotationFromTheOptions) {
    struct Case {
        const char* label;
        std::optional<long> start, end;
        bool zUp;
        long wantStart, wantEnd;
    };
    const Case cases[] = {
        {"defaults: every frame, Y-up", {}, {}, false, 1, 30},
        {"a range, Z-up", 10, 12, true, 10, 12},
        {"start only", 30, {}, false, 30, 30},
        {"end only", {}, 1, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        options_.startFrame = c.start;
        options_.endFrame = c.end;
        options_.zUp = c.zUp;
        ImportAnswers& answers = Install();
        ImportDialogStandIn dialog(module_);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.start, c.wantStart);
        EXPECT_EQ(dialog.end, c.wantEnd);
        EXPECT_EQ(dialog.rotate, c.zUp ? 1 : 0) << "the dialog's own tick is replaced";
        EXPECT_TRUE(answers.FramesChosen());
        EXPECT_EQ(answers.ChosenStart(), c.wantStart);
        EXPECT_EQ(answers.ChosenEnd(), c.wantEnd);
        EXPECT_TRUE(answers.UsageError().empty());
        EXPECT_EQ(out_.str(), "") << "statistics only with --list";
        HostInstallUi(previous_);
    }
}

TEST_F(DialogAnswersTest, AFrameTheDialogRefusesIsAUsageErrorNamingTheRange) {
    struct Case {
        const char* label;
        std::optional<long> start, end;
        const char* frames;
    };
    const Case cases[] = {
        {"start past the last", 31, {}, "frames 31 to 30: "},
        {"end past the last", {}, 99, "frames 1 to 99: "},
        {"both past the last", 40, 41, "frames 40 to 41: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        options_.startFrame = c.start;
        options_.endFrame = c.end;
        ImportAnswers& answers = Install();
        ImportDialogStandIn dialog(module_);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_FALSE(answers.FramesChosen());
        EXPECT_EQ(answers.UsageError().rfind(c.frames, 0), 0u) << answers.UsageError();
        EXPECT_NE(answers.UsageError().find("(the scene's frames are 1 to 30)"), std::string::npos);
        GString refusal;  // the class library's message for the start or the end (both 1 to 30 here)
        ASSERT_TRUE(refusal.format(nullptr, kHostTextIntegerRange, 1L, 30L));
        EXPECT_NE(answers.UsageError().find(refusal.str), std::string::npos) << "with the dialog's message";
        // Nothing else is answered once a usage error stands.
        SelectionDialogStandIn selection(module_);
        EXPECT_EQ(selection.DoModal(), IDCANCEL);
        answers.Finish();
        EXPECT_EQ(err_.str(), "") << "the refusal is the usage error, not a message";
        HostInstallUi(previous_);
    }
}

TEST_F(DialogAnswersTest, ListPrintsTheStatisticsOneALine) {
    options_.list = true;
    Install();
    ImportDialogStandIn dialog(module_);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "the import goes on to the selection dialog";
    EXPECT_EQ(out_.str(), "Statistics:\n  0 ms.\n  FPS: 30\n  Frames: 30\n");
}

TEST_F(DialogAnswersTest, SelectionStepsApplyInOrderToTheItemsAndWhatLiesBelow) {
    using Kind = SelectionStep::Kind;
    // Insertion order: U ball dup Boxer BODY head hat dup; numbered as shown:
    // #1 U, #2 ball, #3 dup, #4 Boxer, #5 BODY, #6 head, #7 hat, #8 dup.
    struct Case {
        const char* label;
        std::vector<SelectionStep> steps;
        std::vector<int> ticked;
    };
    const Case cases[] = {
        {"nothing: all ticked", {}, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"none", {{Kind::None, {}}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"invert", {{Kind::Invert, {}}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"deselect by name takes the subtree", {{Kind::Deselect, "Boxer"}}, {1, 1, 1, 0, 0, 0, 0, 0}},
        {"a name ticks every item of it", {{Kind::None, {}}, {Kind::Select, "dup"}}, {0, 0, 1, 0, 0, 0, 0, 1}},
        {"select by index", {{Kind::None, {}}, {Kind::Select, "#6"}}, {0, 0, 0, 0, 0, 1, 1, 1}},
        {"order counts", {{Kind::Deselect, "#6"}, {Kind::Invert, {}}}, {0, 0, 0, 0, 0, 1, 1, 1}},
        {"then the other way", {{Kind::Invert, {}}, {Kind::Deselect, "#6"}}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"the root takes everything", {{Kind::Deselect, "#1"}, {Kind::Select, "hat"}}, {0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        options_.selection = c.steps;
        Install();
        SelectionDialogStandIn dialog(module_);
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.ticked, c.ticked);
        EXPECT_TRUE(answers_->UsageError().empty()) << answers_->UsageError();
        HostInstallUi(previous_);
    }
}

TEST_F(DialogAnswersTest, ASpecThatNamesNothingIsAUsageErrorAndCancels) {
    using Kind = SelectionStep::Kind;
    struct Case {
        const char* label;
        SelectionStep step;
        const char* message;
    };
    const Case cases[] = {
        {"index past the last", {Kind::Select, "#9"}, "--select '#9': objects are #1 to #8 (see --list)"},
        {"index zero", {Kind::Deselect, "#0"}, "--deselect '#0': objects are #1 to #8"},
        {"index with a sign", {Kind::Select, "#+1"}, "--select '#+1': objects are #1 to #8"},
        {"a bare hash", {Kind::Select, "#"}, "--select '#': no object of that name; the names are U, ball, dup, Boxer, "
                                             "BODY, head, hat (or #N, see --list)"},
        {"an unknown name", {Kind::Deselect, "Hat"}, "--deselect 'Hat': no object of that name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        options_.selection = {{Kind::None, {}}, c.step};
        Install();
        SelectionDialogStandIn dialog(module_);
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(dialog.ticked.empty());
        EXPECT_EQ(answers_->UsageError().rfind(c.message, 0), 0u) << answers_->UsageError();
        HostInstallUi(previous_);
    }
}

TEST_F(DialogAnswersTest, ListPrintsTheNumberedTreeWithTicksAndCancels) {
    options_.list = true;
    options_.selection = {{SelectionStep::Kind::Deselect, "Boxer"}};
    ImportAnswers& answers = Install();
    SelectionDialogStandIn dialog(module_);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(answers.Listed());
    EXPECT_EQ(out_.str(),
              "Objects (#N for --select and --deselect; [x] imported):\n"
              "  #1 [x] U\n"
              "  #2 [x]   ball\n"
              "  #3 [x]   dup\n"
              "  #4 [ ]   Boxer\n"
              "  #5 [ ]     BODY\n"
              "  #6 [ ]       head\n"
              "  #7 [ ]         hat\n"
              "  #8 [ ]         dup\n");
}

}  // namespace
}  // namespace vorizimport
