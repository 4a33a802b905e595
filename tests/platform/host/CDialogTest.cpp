/*
 * Runs modal dialogs without a user: a test stores a function in ui.driver, and DoModal calls it
 * with the open dialog so that it can fill controls and press buttons. DoDataExchange carries the
 * members into the controls when the dialog opens and back when OK is pressed. A refused value
 * leaves a message in ui.boxes and the dialog open. Cancel, or a driver that returns without
 * closing the dialog, ends DoModal with IDCANCEL. The dialogs take their template from the test
 * module that the fixture holds.
 */
#include "platform/host/CDialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32Window.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

// A frame-range dialog over the test module's template 14378, exchanging
// its data the way an import dialog does.
class FrameDialog : public GDialog {
public:
    explicit FrameDialog(HINSTANCE instance) : GDialog(instance, 14378) {}

    // One function serves both directions, and its order matters. Each range check directly
    // follows the exchange of its value, so a refusal stops before the next member is read.
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Check(exchange, 1009, rotate);
        DDX_Text(exchange, 1004, statistics);
        DDX_Text(exchange, 1002, start);
        DDV_MinMaxLong(exchange, start, lowest, highest);
        DDX_Text(exchange, 1003, end);
        // The lower limit is the start read just above, not lowest. With start 6 and end 5 the
        // message therefore asks for a number between 6 and 10.
        DDV_MinMaxLong(exchange, end, start, highest);
    }

    // The values a caller would set before running the dialog. The tests rely on them: an end
    // still at 10 after a refused start shows that the end was not read.
    int32_t rotate = 1;
    long start = 1;
    long end = 10;
    CString statistics = "10 ms.\r\nFrames: 10";
    long highest = 10;
    long lowest = 1;
};

class CDialogTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // As a member, module is built before SetUp runs, so its handle can be checked here. A
        // failure keeps the test body from running.
        ASSERT_NE(module.instance(), nullptr) << HostModuleError();
    }
    LoadedTestModule module;
};

TEST_F(CDialogTest, ControlsComeFromTheTemplateAndTheLoadingExchange) {
    FrameDialog dialog(module.instance());
    CString start, end, statistics;
    std::string caption;
    size_t controls = 0;
    // 9 is no button state, so a driver that did not run cannot pass the check for 1 below.
    UINT rotate = 9;
    ui.driver = [&](CDialog& open) {
        caption = open.Caption();
        controls = open.Controls().size();
        open.GetDlgItemText(1002, start);
        open.GetDlgItemText(1003, end);
        open.GetDlgItemText(1004, statistics);
        rotate = open.IsDlgButtonChecked(1009);
        open.PressButton(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(caption, "Test Import");
    EXPECT_EQ(controls, 9u);
    EXPECT_STREQ(start, "1");
    EXPECT_STREQ(end, "10");
    EXPECT_STREQ(statistics, "10 ms.\r\nFrames: 10");
    EXPECT_EQ(rotate, 1u);
    // The controls can still be read after the dialog has closed, because they belong to the
    // dialog object.
    const HostControl* group = dialog.Controls().front().get();
    EXPECT_EQ(group->kind, HostControlKind::GroupBox);
    EXPECT_EQ(group->text, "Import options");
}

TEST_F(CDialogTest, RangeChecksKeepTheDialogOpenWithTheClassLibrarysMessage) {
    struct Case {
        const char* label;
        const char* start;
        const char* end;
        bool accepted;
        const char* message;  // shown on refusal
        long startAfter;
        long endAfter;
    };
    // The two kinds of refusal leave different values behind. A number out of range is already
    // stored when the check refuses it, so "11" leaves start at 11. Text that is not a whole
    // number is not stored, so "3x" leaves start at 1.
    const Case cases[] = {
        {"inside", "3", "5", true, "", 3, 5},
        {"both at the lower limit", "1", "1", true, "", 1, 1},
        {"both at the upper limit", "10", "10", true, "", 10, 10},
        {"blanks around", " 2 ", "\t4", true, "", 2, 4},
        {"start below", "0", "5", false, "Please enter an integer between 1 and 10.", 0, 10},
        {"start above", "11", "11", false, "Please enter an integer between 1 and 10.", 11, 10},
        {"end below start", "6", "5", false, "Please enter an integer between 6 and 10.", 6, 5},
        {"end above", "2", "11", false, "Please enter an integer between 2 and 10.", 2, 11},
        {"not a number", "three", "5", false, "Please enter an integer.", 1, 10},
        {"number with a tail", "3x", "5", false, "Please enter an integer.", 1, 10},
        {"empty", "2", "", false, "Please enter an integer.", 2, 10},
    };
    for (const Case& c : cases) {
        // Messages pile up across runs, so the list is emptied for the count of one below to mean
        // this case. The dialog is new each time to start from the default members.
        ui.boxes.clear();
        FrameDialog dialog(module.instance());
        bool openAfterOk = false;
        ui.driver = [&](CDialog& open) {
            open.SetDlgItemText(1002, c.start);
            open.SetDlgItemText(1003, c.end);
            open.CheckDlgButton(1009, 0);
            open.PressButton(IDOK);
            // OK closes the dialog only if the exchange accepts the data. The state is read before
            // Cancel, which would close it in either case.
            openAfterOk = open.IsOpen();
            if (openAfterOk) open.PressButton(IDCANCEL);
        };
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.label;
        EXPECT_EQ(openAfterOk, !c.accepted) << c.label;
        if (c.accepted) {
            EXPECT_TRUE(ui.boxes.empty()) << c.label;
            // The driver cleared the check box and the member began as 1, so 0 shows that the
            // value was carried back.
            EXPECT_EQ(dialog.rotate, 0) << c.label;
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u) << c.label;
            EXPECT_EQ(ui.boxes[0].second, c.message) << c.label;
        }
        // A refused exchange stops after the refused value, as the class
        // library's does: it and the members before it hold what was read,
        // the rest keep the caller's values (callers read them after OK).
        EXPECT_EQ(dialog.start, c.startAfter) << c.label;
        EXPECT_EQ(dialog.end, c.endAfter) << c.label;
    }
}

TEST_F(CDialogTest, CancelAndAnUnansweredDialogLeaveTheDataUntouched) {
    FrameDialog dialog(module.instance());
    ui.driver = [](CDialog& open) {
        open.SetDlgItemText(1002, "4");
        open.CheckDlgButton(1009, 0);
        open.PressButton(IDCANCEL);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.start, 1);
    EXPECT_EQ(dialog.rotate, 1);

    // This driver presses nothing. DoModal must not wait for an answer but end as if cancelled,
    // and the same dialog object must bear a second run.
    ui.driver = [](CDialog& open) { open.SetDlgItemText(1002, "4"); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.start, 1);
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_FALSE(dialog.PressButton(IDOK));  // closed
}

TEST_F(CDialogTest, OnlyPushButtonsCanBePressed) {
    FrameDialog dialog(module.instance());
    // Both flags start as true, so only a refused press can make them false. 1002 is an edit
    // control, and 77 is an id without a control.
    bool pressedEdit = true, pressedMissing = true;
    ui.driver = [&](CDialog& open) {
        pressedEdit = open.PressButton(1002);
        pressedMissing = open.PressButton(77);
    };
    dialog.DoModal();
    EXPECT_FALSE(pressedEdit);
    EXPECT_FALSE(pressedMissing);
}

TEST_F(CDialogTest, AMissingTemplateRunsNothing) {
    // A template can be lacking in two ways: there is no module to look in, or the module does not
    // have the id. Both give -1, which is neither IDOK nor IDCANCEL, and no dialog is counted as
    // run.
    FrameDialog wrongModule(nullptr);
    EXPECT_EQ(wrongModule.DoModal(), -1);
    GDialog missing(module.instance(), 4242);
    EXPECT_EQ(missing.DoModal(), -1);
    EXPECT_EQ(ui.dialogsRun, 0);
}

}  // namespace

namespace {

// A scale dialog over the same template: edit 1002 holds a double in
// [0.5, 2.5].
class ScaleDialog : public GDialog {
public:
    explicit ScaleDialog(HINSTANCE instance) : GDialog(instance, 14378) {}
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Double(exchange, 1002, scale);
        DDV_MinMaxDouble(exchange, scale, 0.5, 2.5);
    }
    // The start value lies below the lower limit, yet the dialog must open and show it. The range
    // is enforced only when data is read back; otherwise the accepted cases would find a message
    // box.
    GDouble scale = 0.1;
};

TEST_F(CDialogTest, DoublesAtAndBeyondEachLimit) {
    struct Case {
        const char* label;
        const char* text;
        bool accepted;
        const char* message;
        double after;
    };
    // As with whole numbers, 0.49999 is stored and then refused, while text that does not parse
    // leaves 0.1. "1e999" is too large for a double and counts as not a number.
    const Case cases[] = {
        {"at the lower limit", "0.5", true, "", 0.5},
        {"at the upper limit", "2.5", true, "", 2.5},
        {"inside, blanks around", " 1.25 ", true, "", 1.25},
        {"exponent", "2e-0", true, "", 2.0},
        {"just below", "0.49999", false, "Please enter a number between 0.5 and 2.5.", 0.49999},
        {"just above", "2.500001", false, "Please enter a number between 0.5 and 2.5.", 2.500001},
        {"not a number", "big", false, "Please enter a number.", 0.1},
        {"a decimal comma", "1,5", false, "Please enter a number.", 0.1},
        {"hexadecimal", "0x1", false, "Please enter a number.", 0.1},
        {"infinite", "1e999", false, "Please enter a number.", 0.1},
    };
    for (const Case& c : cases) {
        ui.boxes.clear();
        ScaleDialog dialog(module.instance());
        std::string loaded;
        ui.driver = [&](CDialog& open) {
            CString text;
            open.GetDlgItemText(1002, text);
            // The text is copied out because the CString ends with the driver call.
            loaded = static_cast<const char*>(text);
            open.SetDlgItemText(1002, c.text);
            open.PressButton(IDOK);
            if (open.IsOpen()) open.PressButton(IDCANCEL);
        };
        EXPECT_EQ(dialog.DoModal(), c.accepted ? IDOK : IDCANCEL) << c.label;
        // 0.1 has no exact binary form: 17 digits would show 0.10000000000000001.
        EXPECT_EQ(loaded, "0.1") << c.label;  // 15 significant digits
        if (c.accepted) {
            EXPECT_TRUE(ui.boxes.empty()) << c.label;
        } else {
            ASSERT_EQ(ui.boxes.size(), 1u) << c.label;
            EXPECT_EQ(ui.boxes[0].second, c.message) << c.label;
        }
        EXPECT_EQ(static_cast<double>(dialog.scale), c.after) << c.label;
    }
}

}  // namespace

namespace {

TEST_F(CDialogTest, ControlsHaveWindowsThatCanBeDisabled) {
    FrameDialog dialog(module.instance());
    HWND dialogWindow = nullptr;
    HWND okWindow = nullptr;
    bool pressedDisabled = true;
    bool sameObject = false;
    ui.driver = [&](CDialog& open) {
        dialogWindow = open.m_hWnd;
        CWnd* ok = open.GetDlgItem(IDOK);
        // A failed ASSERT inside the driver leaves only the lambda. The dialog then ends as
        // cancelled, and the IDOK check below fails too.
        ASSERT_NE(ok, nullptr);
        okWindow = ok->m_hWnd;
        sameObject = open.GetDlgItem(IDOK) == ok;
        EXPECT_EQ(open.GetDlgItem(4242), nullptr);
        EXPECT_FALSE(ok->EnableWindow(FALSE));  // was enabled
        // A disabled button refuses the press and the dialog stays open, so the same button can be
        // enabled and pressed afterwards.
        pressedDisabled = open.PressButton(IDOK);
        EXPECT_TRUE(open.IsOpen());
        EXPECT_TRUE(ok->EnableWindow(TRUE));  // was disabled
        EXPECT_TRUE(open.PressButton(IDOK));
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // The windows outlast DoModal. They go with the dialog object, as the inner block below shows
    // by ending the life of its own dialog.
    EXPECT_TRUE(HostIsWindowForTesting(dialogWindow));
    EXPECT_TRUE(HostIsWindowForTesting(okWindow));
    EXPECT_TRUE(sameObject);
    EXPECT_FALSE(pressedDisabled);
    // An object attached through the exchange shares the control's window.
    CWnd attached;
    // FALSE selects the loading direction, so nothing is read back from the controls.
    CDataExchange exchange(&dialog, FALSE);
    DDX_Control(&exchange, 1002, attached);
    EXPECT_NE(attached.m_hWnd, nullptr);
    EXPECT_EQ(dialog.GetDlgItem(1002)->m_hWnd, attached.m_hWnd);
    {
        FrameDialog gone(module.instance());
        ui.driver = [&](CDialog& open) {
            dialogWindow = open.m_hWnd;
            open.PressButton(IDCANCEL);
        };
        gone.DoModal();
    }
    EXPECT_FALSE(HostIsWindowForTesting(dialogWindow));  // destroyed with the dialog
}

}  // namespace

namespace {

TEST_F(CDialogTest, APageIsCreatedAsAChildWindowAndLoadsItsData) {
    FrameDialog parent(module.instance());
    GDialog* page = nullptr;
    FrameDialog child(module.instance());
    // 4 differs from the default of 1, so finding "4" in the control shows that the member was
    // loaded.
    child.start = 4;
    ui.driver = [&](CDialog& open) {
        ASSERT_TRUE(child.Create(module.instance(), 14378, &open));
        // Set only once Create has succeeded, since a failed ASSERT leaves the lambda early. The
        // null check after DoModal then reports it.
        page = &child;
        // Cancel closes the parent only, and the page is still open afterwards.
        open.PressButton(IDCANCEL);
    };
    parent.DoModal();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(child.IsOpen());
    EXPECT_EQ(GetParent(child.m_hWnd), parent.m_hWnd);
    CString start;
    child.GetDlgItemText(1002, start);
    EXPECT_STREQ(start, "4");  // the loading exchange ran
    EXPECT_EQ(ui.dialogsRun, 1);  // only the parent was run
    FrameDialog none(module.instance());
    // A failed Create must leave the object without a window.
    EXPECT_FALSE(none.Create(module.instance(), 4242, nullptr));
    EXPECT_EQ(none.m_hWnd, nullptr);
}

}  // namespace
