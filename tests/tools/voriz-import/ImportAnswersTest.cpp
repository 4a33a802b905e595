#include "tools/voriz-import/ImportAnswers.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

using Clock = std::chrono::steady_clock;

// Holds what an ImportAnswers works on, so a test can change the options first and read the
// streams afterwards. The streams are emptied by hand where one test makes several answers.
class ImportAnswersTest : public ::testing::Test {
protected:
    // The clock passed in reads now_ at each call rather than copying it, so moving now_ forward
    // in a test moves time for answers already made. The lambda holds this, so the answers must
    // not outlive the fixture.
    ImportAnswers Make(bool interactive) {
        return ImportAnswers(options_, out_, err_, interactive, [this] { return now_; });
    }

    ImportOptions options_;
    std::ostringstream out_;
    std::ostringstream err_;
    Clock::time_point now_{};
};

// Four errors and two information texts go in. Repeats fold into one line at the place of the
// first, so the second "other" message comes after a text whose last repeat was given later.
TEST_F(ImportAnswersTest, IdenticalMessagesAreGatheredWithACountInFirstOrder) {
    ImportAnswers answers = Make(false);
    EXPECT_EQ(answers.MessageBox(kHostStyleError, "Can't load 'a#3'"), IDOK);
    answers.MessageBox(kHostStyleError, "other");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.MessageBox(kHostStyleError, "Can't load 'a#3'");
    answers.PutInfo("an information");
    answers.PutInfo("an information");
    EXPECT_EQ(err_.str(), "") << "gathered until the import ends";
    // Problems counts repeats too: 3 + 1 errors and 2 warnings make 6, although Finish prints
    // three lines.
    EXPECT_EQ(answers.Problems(), 6);
    answers.Finish();
    EXPECT_EQ(err_.str(),
              "voriz-import: Can't load 'a#3' (3 times)\n"
              "voriz-import: other\n"
              "voriz-import: warning: an information (2 times)\n");
    // Finish may be called again without printing the gathered messages twice; the copy taken here
    // is what the second call must leave unchanged.
    const std::string once = err_.str();
    answers.Finish();
    EXPECT_EQ(err_.str(), once) << "printed once";
    EXPECT_TRUE(answers.UsageError().empty());
}

// No person is there to reply, so a question must get something other than IDOK, and its line
// records the answer given. The file box returns false and leaves the caller's path alone; the
// hint naming the option to pass comes out with Finish.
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

// The ratio starts at 1.0, so an answer that returned true without storing the scale would show.
// Exact comparison works because 2.5 is handed over without arithmetic.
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

// The progress line follows the frames written; the module's own per-frame
// texts ("SCENE#N" of the scene being imported) are passed over, and any
// other information text is a warning.
TEST_F(ImportAnswersTest, ProgressLinesAreRewrittenOnATerminalAndThrottledOtherwise) {
    options_.scene = "/tmp/W.pz3";
    {
        // On a terminal each progress line starts with a carriage return and ends with the escape
        // sequence that erases the rest of the line, so it overwrites the one before. Finish has
        // to end that open line with a newline before it prints the gathered error, or the two
        // would run together.
        ImportAnswers answers = Make(true);
        answers.PutInfo("/tmp/W.pz3#2");
        answers.ShowProgress(2);
        answers.ShowProgress(3);
        answers.MessageBox(kHostStyleError, "failed");
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "\rvoriz-import: writing frame 2\x1b[K\rvoriz-import: writing frame 3\x1b[K\n"
                  "voriz-import: failed\n");
        // The error alone counts: the frame text "/tmp/W.pz3#2" given above is neither printed nor
        // counted as a problem.
        EXPECT_EQ(answers.Problems(), 1);
    }
    err_.str("");
    {
        // The first line, then one when 10 seconds have passed since the
        // last line.
        ImportAnswers answers = Make(false);
        // By the clock, frame 2 is shown at 0 s, frame 3 is passed over at 4 s, frame 4 is shown
        // at 11 s, and frame 5 is passed over at the same moment. Frame 6 comes at 20 s, just 9 s
        // after the line for frame 4, so it is passed over as well.
        answers.ShowProgress(2);
        now_ += std::chrono::seconds(4);
        answers.ShowProgress(3);
        now_ += std::chrono::seconds(7);
        answers.ShowProgress(4);
        answers.ShowProgress(5);
        now_ += std::chrono::seconds(9);
        answers.ShowProgress(6);
        // Just the first text has the scene's path, a hash and digits, and is dropped. The others
        // each miss one part: the digits, the right path, the path altogether, or anything after
        // the hash. They must come out as warnings.
        for (const char* text : {"/tmp/W.pz3#7", "/tmp/W.pz3#x", "/tmp/Other.pz3#7", "#7", "/tmp/W.pz3#"})
            answers.PutInfo(text);
        answers.Finish();
        EXPECT_EQ(err_.str(),
                  "voriz-import: writing frame 2\n"
                  "voriz-import: writing frame 4\n"
                  "voriz-import: warning: /tmp/W.pz3#x\n"
                  "voriz-import: warning: /tmp/Other.pz3#7\n"
                  "voriz-import: warning: #7\n"
                  "voriz-import: warning: /tmp/W.pz3#\n");
    }
    err_.str("");
    // Quiet wins over the terminal: no progress line is written, and so Finish has no open line to
    // end with a newline.
    options_.quiet = true;
    {
        ImportAnswers answers = Make(true);
        answers.ShowProgress(2);
        answers.Finish();
        EXPECT_EQ(err_.str(), "");
    }
}

// An error that ends in a bare status gets a line that says what it means,
// from what the program sees in the scene file itself.
TEST_F(ImportAnswersTest, BareStatusErrorsAreExplained) {
    // The scene files are really written, since the explanation depends on their contents; the
    // status is -7 in each case and does not tell them apart.
    const testing::ScratchFolder scratch;
    const std::string folder = scratch.path().string();
    struct Case {
        const char* label;
        const char* file;     // written into the folder; null: none
        std::string content;  // gzip-compressed when the name ends in ".gz" or ".pzz"
        const char* meaning;
    };
    // A complete scene with balanced braces. Its first 12 characters end right after the second
    // '{', so the compressed "Cut.pzz" decompresses without error to text with two blocks still
    // open. That separates a truncated scene from damaged compression.
    const std::string whole = "{\nversion\n\t{\n\tnumber 4\n\t}\n}\n";
    const Case cases[] = {
        {"empty", "Empty.pz3", "  \n", "the file is empty: it is not a Voriz scene"},
        {"no top-level block", "Text.pz3", "version 4\n", "does not start with '{'"},
        {"truncated", "Cut.pz3", "{\nversion\n{\nnumber", "the file ends inside a block: it is truncated"},
        {"truncated, compressed", "Cut.pzz", whole.substr(0, 12), "the file ends inside a block: it is truncated"},
        {"compressed, cut in the middle", "Broken.pz3.gz", "", "compressed but does not decompress"},
        {"whole", "Whole.pz3", whole, "could not read the scene (status -7); the warnings above"},
        {"missing", nullptr, "", "the file cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = folder + "/" + (c.file ? c.file : "Missing.pz3");
        if (c.file) {
            const std::string name = c.file;
            if (name.ends_with(".pzz") || name.ends_with(".gz")) {
                // Writing through zlib gives real gzip data, so a case fails by its content or by
                // the cut made below, not by a wrong format.
                gzFile file = gzopen(path.c_str(), "wb");
                std::string text = c.content;
                // Empty content marks the case to be damaged: 200 copies of the 28-byte scene make
                // 5600 bytes before compression.
                if (text.empty())
                    for (int i = 0; i < 200; ++i) text += whole;  // then cut in half: inside the data
                gzwrite(file, text.data(), static_cast<unsigned>(text.size()));
                gzclose(file);
                // The file must be closed first: gzclose writes out what zlib still holds, and the
                // size to halve is right just after that.
                if (c.content.empty()) std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
            } else {
                // The temporary stream closes at the end of the statement, so the text is on disk
                // before the answers look at it.
                std::ofstream(path) << c.content;
            }
        }
        err_.str("");
        ImportAnswers answers = Make(false);
        // This test does not set options_.scene, so the path reaches the answers inside the
        // message, between the quotes, followed by the status.
        const std::string message = "Can't open Voriz file '" + path + "': -7";
        answers.MessageBox(kHostStyleError, message.c_str());
        answers.Finish();
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // "begins with" check: the message comes first, unchanged, and a second line follows it.
        EXPECT_EQ(err_.str().rfind("voriz-import: " + message + "\nvoriz-import: ", 0), 0u) << err_.str();
        EXPECT_NE(err_.str().find(c.meaning), std::string::npos) << err_.str();
    }

    struct Start {
        const char* vorizDir;
        const char* message;
        const char* meaning;
    };
    // Statuses -1, -2 and -3 each have a meaning of their own; -9 stands for one without, where
    // the line falls back to quoting the number.
    const Start starts[] = {
        {"", "Can't create Voriz Universe: -1", "the Voriz folder is not set; pass --voriz-dir DIR"},
        {"/v", "Can't create Voriz Universe: -2", "ASIPORT.RSR beside the module"},
        {"/v", "Can't create Voriz Universe: -3", "out of memory"},
        {"", "Can't create Voriz Universe: -9", "the engine did not start (status -9)"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.message);
        // Set before the answers are made, as the folder is part of what the case describes.
        options_.vorizDir = start.vorizDir;
        err_.str("");
        ImportAnswers answers = Make(false);
        answers.MessageBox(kHostStyleError, start.message);
        answers.Finish();
        EXPECT_NE(err_.str().find(std::string(start.message) + "\nvoriz-import: the engine did not start"),
                  std::string::npos)
            << err_.str();
        EXPECT_NE(err_.str().find(start.meaning), std::string::npos) << err_.str();
    }
    // Other errors get no second line.
    err_.str("");
    ImportAnswers answers = Make(false);
    answers.MessageBox(kHostStyleError, "Can't enumerate Voriz scene at 'x': -1");
    answers.Finish();
    EXPECT_EQ(err_.str(), "voriz-import: Can't enumerate Voriz scene at 'x': -1\n");
}

}  // namespace
}  // namespace vorizimport

// --- The dialogs, answered on the module's own templates -------------------
// Stand-ins of the module's two dialogs with the behaviour the answers rely
// on: the import dialog's exchange and range checks, the selection dialog's
// tree of ticked items and its None and Invert buttons.

namespace vorizimport {
namespace {

// The exchange runs in both directions, as in MFC: values go to the controls when the dialog opens
// and come back, with the range checks, on OK. The answers therefore change the controls, and the
// fields below show what the dialog accepted.
class ImportDialogStandIn : public GDialog {
public:
    explicit ImportDialogStandIn(HINSTANCE instance) : GDialog(instance, kImportDialog) {}
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Check(exchange, static_cast<int32_t>(kImportRotateCheck), rotate);
        DDX_Text(exchange, static_cast<int32_t>(kImportStatisticsEdit), statistics);
        DDX_Text(exchange, static_cast<int32_t>(kImportStartEdit), start);
        // Each check directly follows the exchange of its own field, and start has to come before
        // end because it is the lower bound for end: a start of 10 allows an end from 10 to 30.
        DDV_MinMaxLong(exchange, start, 1, highest);
        DDX_Text(exchange, static_cast<int32_t>(kImportEndEdit), end);
        DDV_MinMaxLong(exchange, end, start, highest);
    }

    // Ticked at first, so a run without zUp proves that the answer clears the tick and does not
    // merely leave it.
    int32_t rotate = 1;
    // Lines are parted by "\r\n" as in a multi-line edit control, and the first has no label of
    // its own.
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

    // Items are added parent first, in the order they are shown, so the item at position i of the
    // tree's list is the one numbered #i+1.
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
        // The control's id is in the low 16 bits; the rest of the word is masked off before
        // comparing.
        const auto id = static_cast<uint32_t>(first & 0xFFFF);
        if (id == kSelectionNoneButton || id == kSelectionInvertButton) {
            for (const auto& item : FindControl(kSelectionTree)->tree->items) {
                if (id == kSelectionNoneButton) {
                    // Just the selection bit changes, so other state bits of an item survive None
                    // and Invert. Ids other than these two go on to the base class.
                    item->state &= ~TVIS_SELECTED;
                } else {
                    item->state ^= TVIS_SELECTED;
                }
            }
            return TRUE;
        }
        return GDialog::OnCommand(first, second);
    }
    // The ticks are recorded before the base class ends the dialog. A cancelled dialog never gets
    // here, so an empty list means that nothing was accepted.
    void OnOK() override {
        for (const auto& item : FindControl(kSelectionTree)->tree->items)
            ticked.push_back((item->state & TVIS_SELECTED) != 0 ? 1 : 0);
        GDialog::OnOK();
    }

    std::vector<int> ticked;  // 1 ticked, in insertion order, when ended with OK

private:
    // An item is entered in three places: the list that owns it, the handles, and its parent's
    // children, or the roots when it has no parent. The raw pointer is taken before the move,
    // which leaves item null, and stays valid as the list grows because the item itself does not
    // move.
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
    // Runs even when SetUp failed, hence the null check. It also gives the user interface back for
    // a test that left early or never did so itself, while the answers still exist: they go with
    // the fixture, later.
    void TearDown() override {
        HostInstallUi(previous_);
        if (module_) UnloadModule(module_);
    }
    // Answers installed as the user interface.
    ImportAnswers& Install() {
        // Assigning here destroys the answers of an earlier call. A test that installs in a loop
        // must put previous_ back first; otherwise the host would hold a dangling pointer, and
        // previous_ would then be set to it.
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
    // A side not given keeps the dialog's own value: a start of 30 alone gives 30 to 30, and an
    // end of 1 alone gives 1 to 1, the two extremes still allowed.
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
    // The text names the frames as they stood in the dialog, with a missing side filled in: a
    // start of 31 meets the default end of 30 and reads "frames 31 to 30".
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
        // With no selection steps this dialog would end with IDOK; the standing usage error is
        // what cancels it.
        EXPECT_EQ(selection.DoModal(), IDCANCEL);
        answers.Finish();
        EXPECT_EQ(err_.str(), "") << "the refusal is the usage error, not a message";
        HostInstallUi(previous_);
    }
}

// The first line, the module's load time, says what it is.
TEST_F(DialogAnswersTest, ListPrintsTheStatisticsOneALine) {
    options_.list = true;
    Install();
    ImportDialogStandIn dialog(module_);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "the import goes on to the selection dialog";
    EXPECT_EQ(out_.str(), "Statistics:\n  Load time: 0 ms.\n  FPS: 30\n  Frames: 30\n");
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
    // Steps work on the result of the step before. Deselecting #6 clears #6 to #8, and inverting
    // then leaves exactly those ticked; inverting first clears all, and deselecting #6 changes
    // nothing. Ticking goes down the tree but not up: "hat" after "#1" leaves its parents
    // unticked.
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
    // A hash followed by more text is taken as an index, so "#+1" gets the range message although
    // it would parse as 1. A bare hash is looked up as a name, and the names listed give "dup"
    // once for its two items. "Hat" fails because case counts.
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
        // The valid None step goes first, so the case shows that a later bad step still cancels
        // the whole dialog.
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
    // The steps are applied before the tree is printed, so the listing previews the selection:
    // Boxer and all below it show an empty box. Names are indented two spaces a level, which puts
    // eight before "hat" at depth four.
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
