/*
 * Checks how the import dialog moves frame numbers and the rotate tick between its fields and its
 * controls, and which frame ranges OK accepts. A test fills the fields, queues a script and calls
 * DoModal; the scripted host snapshots the controls as the dialog opens, then runs the script,
 * which types and presses buttons. The script has to be queued before DoModal, since with an empty
 * queue the dialog counts as cancelled. Results are then read from DoModal's return value, the
 * dialog's fields and the host's recorded calls.
 */
#include "host/VorizImportDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/ScriptedHostUi.h"

namespace {

using Voriz::CVorizImportDlg;

class ImportDialogTest : public ScriptedDialogTest {
protected:
    // A dialog as the importer fills it for a scene of frameCount frames.
    static void Fill(CVorizImportDlg& dialog, long frameCount) {
        // rotateModel is not set here, so the tests that fill a dialog still see the constructor's
        // value of 1.
        dialog.startFrame = 1;
        dialog.endFrame = frameCount;
        dialog.lowestFrame = 1;
        dialog.highestFrame = frameCount;
        dialog.statistics = "12 ms.\r\nFPS: 30";
    }
};

TEST_F(ImportDialogTest, TheDialogShowsWhatItIsGiven) {
    CVorizImportDlg dialog(module_.instance());
    EXPECT_EQ(dialog.rotateModel, 1);
    EXPECT_EQ(dialog.startFrame, 0);
    Fill(dialog, 30);
    ui_.dialogScripts.push_back(Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(ui_.dialogs.size(), 1u);
    // The snapshot predates the script, so these are the texts the fields produced on opening, not
    // what OK left behind.
    const DialogSnapshot& shown = ui_.dialogs[0];
    EXPECT_EQ(shown.caption, "Voriz Import");
    EXPECT_EQ(shown.Find(Voriz::kImportStartEdit)->text, "1");
    EXPECT_EQ(shown.Find(Voriz::kImportEndEdit)->text, "30");
    EXPECT_EQ(shown.Find(Voriz::kImportRotateCheck)->check, 1);
    EXPECT_EQ(shown.Find(Voriz::kImportStatisticsEdit)->text, "12 ms.\r\nFPS: 30");
    EXPECT_EQ(dialog.startFrame, 1);
    EXPECT_EQ(dialog.endFrame, 30);
}

TEST_F(ImportDialogTest, TheRotateTickIsReadBack) {
    CVorizImportDlg dialog(module_.instance());
    Fill(dialog, 5);
    ui_.dialogScripts.push_back([](CDialog& d) {
        d.CheckDlgButton(Voriz::kImportRotateCheck, 0);
        d.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.rotateModel, 0);
}

// Frames typed into a dialog, and whether OK takes them. A refusal shows
// the class library's message once, keeps the dialog open (Cancel then ends
// it) and leaves the frames as they were given.
TEST_F(ImportDialogTest, FrameRanges) {
    struct Case {
        const char* label;
        long frameCount;
        const char* start;
        const char* end;
        const char* message;  // null: accepted
    };
    // The end is checked against the typed start, not the lowest frame: with 10 frames, 3 and 2
    // give "between 3 and 10", while 1 and 11 give "between 1 and 10".
    const std::vector<Case> cases = {
        {"one frame: 1 to 1", 1, "1", "1", nullptr},
        {"one frame: start 2", 1, "2", "1", "Please enter an integer between 1 and 1."},
        {"one frame: end 2", 1, "1", "2", "Please enter an integer between 1 and 1."},
        {"one frame: start 0", 1, "0", "1", "Please enter an integer between 1 and 1."},
        {"end below start", 10, "3", "2", "Please enter an integer between 3 and 10."},
        {"equal frames", 10, "3", "3", nullptr},
        {"the whole range", 10, "1", "10", nullptr},
        {"end beyond the scene", 10, "1", "11", "Please enter an integer between 1 and 10."},
        {"the start is checked first", 10, "11", "0", "Please enter an integer between 1 and 10."},
        {"a start that is no number", 10, "x", "3", "Please enter an integer."},
        {"blanks around a number", 10, " 4 ", "5", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the calls and scripts of the previous case. Assigning in place keeps the address
        // that SetUp installed.
        ui_ = ScriptedHostUi();
        CVorizImportDlg dialog(module_.instance());
        Fill(dialog, c.frameCount);
        bool openAfterOk = false;
        ui_.dialogScripts.push_back([&](CDialog& d) {
            d.SetDlgItemText(Voriz::kImportStartEdit, c.start);
            d.SetDlgItemText(Voriz::kImportEndEdit, c.end);
            d.PressButton(IDOK);
            openAfterOk = d.IsOpen();
            // After an accepted OK this press must change nothing: the result expected below is
            // still IDOK.
            d.PressButton(IDCANCEL);
        });
        const int32_t result = dialog.DoModal();
        const std::vector<UiCall> boxes = ui_.Calls("box");
        if (c.message) {
            EXPECT_EQ(result, IDCANCEL);
            EXPECT_TRUE(openAfterOk);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.message);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_FALSE(openAfterOk);
            EXPECT_TRUE(boxes.empty());
            // stol skips the leading blank and stops at the trailing one, so " 4 " compares as 4.
            // The "x" case has a message and never gets here.
            EXPECT_EQ(dialog.startFrame, std::stol(c.start));
            EXPECT_EQ(dialog.endFrame, std::stol(c.end));
        }
    }
}

TEST_F(ImportDialogTest, ARefusedRangeCanBeCorrected) {
    CVorizImportDlg dialog(module_.instance());
    Fill(dialog, 10);
    ui_.dialogScripts.push_back([](CDialog& d) {
        d.SetDlgItemText(Voriz::kImportStartEdit, "5");
        d.SetDlgItemText(Voriz::kImportEndEdit, "4");
        d.PressButton(IDOK);
        // The start edit still holds 5, so the range is now 5 to 5 and the second OK adds no box.
        d.SetDlgItemText(Voriz::kImportEndEdit, "5");
        d.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(ui_.Calls("box").size(), 1u);
    EXPECT_EQ(dialog.startFrame, 5);
    EXPECT_EQ(dialog.endFrame, 5);
}

TEST_F(ImportDialogTest, WithoutItsTemplateTheDialogDoesNotRun) {
    CVorizImportDlg dialog(nullptr);  // the host's own resources have no such dialog
    ui_.dialogScripts.push_back(Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), -1);
    // No "dialog" call means the host was never asked to run it, so the queued script stays
    // unused.
    EXPECT_TRUE(ui_.calls.empty());
}

}  // namespace
