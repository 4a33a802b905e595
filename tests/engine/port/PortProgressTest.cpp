#include "engine/port/PortProgress.h"

#include <gtest/gtest.h>

#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxRegionsTesting.h"
#include "tests/engine/port/PortToolboxFixture.h"

namespace {

using PortProgressTest = PortToolboxTest;

// Returns a reference into the current port state, so a test can both read the running values and
// force a setting such as secondMode.
ProgressState& RunningProgress() { return GetPortProcessState().toolbox.progress; }

// The order is top, left, bottom, right, so the start indicator at x = 35 reads "60,32,66,38":
// columns 32 to 38 on rows 60 to 66.
std::string IndicatorText(const ToolboxRect& r) {
    return std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
           std::to_string(r.right);
}

// The bar of dialog 99 (item 3) is (55, 30, 67, 240): the indicator stands
// at left + 5 + value x 201 / 65536 and is 7 high and 6 wide above the bar's
// bottom: rows 60 to 66, columns x - 3 to x + 3.
TEST_F(PortProgressTest, IndicatorFollowsTheHighestValue) {
    BeginProgress("Reading", 0);
    ToolboxDialog* dialog = RunningProgress().dialog;
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog, kProgressWithoutDialog);
    EXPECT_TRUE(ToolboxDialogShown(dialog));
    EXPECT_EQ(ToolboxDialogDrawCount(dialog), 1);
    EXPECT_EQ(ToolboxCurrentPort(), dialog);
    EXPECT_STREQ(ToolboxAlertText(3), "Reading");
    EXPECT_STREQ(ToolboxAlertText(0), "");
    EXPECT_EQ(RunningProgress().indicator, 35) << "drawn at the start: 30 + 5";
    EXPECT_EQ(IndicatorText(ToolboxDrawing().lastPainted), "60,32,66,38");

    // The steps share one running progress, so their order matters: 1000 follows 32768 and must
    // not pull the indicator back from 135.
    struct Step {
        const char* label;
        uint16_t value;
        int16_t indicator;
    };
    // The shift drops the fraction: 32769 x 201 / 65536 is about 100.5, still 100, so the
    // indicator stays at 35 + 100 = 135.
    const Step steps[] = {
        {"half way: 32768 x 201 >> 16 = 100", 32768, 135},
        {"a smaller value leaves it", 1000, 135},
        {"one more step", 32769, 135},
        {"near the end: 65000 x 201 >> 16 = 199", 65000, 234},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        EXPECT_EQ(AdvanceProgress(s.value), 0);
        ToolboxDrawDialog(dialog);  // the update that redraws the bar
        EXPECT_EQ(RunningProgress().indicator, s.indicator);
        EXPECT_EQ(ToolboxDrawing().lastPainted.left, s.indicator - 3);
    }
    EndProgress();
    EXPECT_EQ(RunningProgress().indicator, 30 + 5 + 200) << "at the end of its travel";
    EXPECT_EQ(RunningProgress().dialog, nullptr);
    EXPECT_EQ(ToolboxDialogCount(), 0) << "the dialog is closed";
    EXPECT_EQ(ToolboxCurrentPort(), nullptr) << "the port of before";
}

TEST_F(PortProgressTest, BothDrawingModes) {
    struct Case {
        const char* label;
        uint32_t mode;
        const char* erased;  // mode 0 erases the old indicator, the second mode old and new together
    };
    // The old indicator spans columns 32 to 38 and the new one 232 to 238. Mode 0 erases the first
    // span; mode 1 erases one rectangle from 32 to 238 that covers both.
    const Case cases[] = {{"first mode", 0, "60,32,66,38"}, {"second mode", 1, "60,32,66,238"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BeginProgress("", 0);
        // Set after BeginProgress, so the first indicator at 35 is already drawn and serves as the
        // old position for the redraw below.
        RunningProgress().secondMode = c.mode;
        AdvanceProgress(kProgressEnd);
        DrawProgressIndicator();
        EXPECT_EQ(IndicatorText(ToolboxDrawing().lastErased), c.erased);
        EXPECT_EQ(IndicatorText(ToolboxDrawing().lastPainted), "60,232,66,238");
        EndProgress();
    }
}

TEST_F(PortProgressTest, DisabledAndDialogFreeProgress) {
    SetProgressDisabled(1);
    BeginProgress("x", 0);
    EXPECT_EQ(ToolboxDialogCount(), 0) << "nothing shown";
    ToolboxQueueEvent(kToolboxKeyDown, '.', kToolboxCommandModifier);
    EXPECT_EQ(AdvanceProgress(100), 0);
    EXPECT_EQ(CheckProgressCancel(), 0);
    EXPECT_NE(ToolboxEventQueue(), nullptr) << "the queue is not looked at";
    SetProgressDisabled(0);
    // Takes out the key that the disabled progress left queued; otherwise the dialog-free run
    // below would find it and report a cancel.
    ToolboxTakeEvent(0xFFFF, nullptr);

    BeginProgress("x", 1);
    EXPECT_EQ(RunningProgress().dialog, kProgressWithoutDialog);
    EXPECT_EQ(ToolboxDialogCount(), 0);
    EXPECT_EQ(AdvanceProgress(500), 0);
    EXPECT_EQ(RunningProgress().highest, 500) << "values are still noted";
    EndProgress();
    EXPECT_EQ(RunningProgress().dialog, nullptr);
}

TEST_F(PortProgressTest, CancelKey) {
    struct Case {
        const char* label;
        uint16_t what;
        uint32_t message;
        uint16_t modifiers;
        bool noCancel;
        int32_t expected;
    };
    // The character is the low byte of the message without its bit 7: 0x2F00 | '.' and 0x80 | '.'
    // both count as '.'. The key must also be a key-down with the command modifier.
    const Case cases[] = {
        {"Command-.", kToolboxKeyDown, 0x2F00 | '.', kToolboxCommandModifier, false, 1},
        {"'.' alone", kToolboxKeyDown, '.', 0, false, 0},
        {"'.' with bit 7 set", kToolboxKeyDown, 0x80 | '.', kToolboxCommandModifier, false, 1},
        {"Command-,", kToolboxKeyDown, ',', kToolboxCommandModifier, false, 0},
        {"a key up", kToolboxKeyUp, '.', kToolboxCommandModifier, false, 0},
        {"the no-cancel flag", kToolboxKeyDown, '.', kToolboxCommandModifier, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        BeginProgress("", 1);
        SetProgressNoCancel(c.noCancel ? 1 : 0);
        // The key stands between a mouse-down and an update event, which shows that the search
        // passes over earlier events and that a found cancel leaves the update event alone.
        ToolboxQueueEvent(kToolboxMouseDown, 0, 0);
        ToolboxQueueEvent(c.what, c.message, c.modifiers);
        ToolboxQueueEvent(kToolboxUpdateEvent, 0, 0);
        EXPECT_EQ(AdvanceProgress(10), c.expected);
        EXPECT_EQ(CheckProgressCancel(), c.expected) << "a found key stays reported";
        if (c.expected) {
            ASSERT_NE(ToolboxEventQueue(), nullptr);
            EXPECT_EQ(ToolboxEventQueue()->what, kToolboxUpdateEvent) << "key and mouse events taken out";
            EXPECT_EQ(ToolboxEventQueue()->next, nullptr);
        }
        EXPECT_EQ(IsCancelKeyQueued(), c.noCancel ? 1 : 0) << "left in the queue only under the no-cancel flag";
        // Empties the queue, since a leftover key, such as the one kept under the no-cancel flag,
        // would change the next case's result.
        while (ToolboxTakeEvent(0xFFFF, nullptr)) {
        }
        SetProgressNoCancel(0);
        EndProgress();
    }
    // A new progress forgets the cancel.
    BeginProgress("", 1);
    ToolboxQueueEvent(kToolboxKeyDown, '.', kToolboxCommandModifier);
    EXPECT_EQ(CheckProgressCancel(), 1);
    // Begins again without an EndProgress, so it must be BeginProgress itself that clears the
    // noted cancel.
    BeginProgress("", 1);
    EXPECT_EQ(CheckProgressCancel(), 0);

    // IsCancelKeyQueued ignores the flags and sets none.
    SetProgressNoCancel(1);
    ToolboxQueueEvent(kToolboxKeyDown, '.', kToolboxCommandModifier);
    EXPECT_EQ(IsCancelKeyQueued(), 1);
    // The queue is empty afterwards: asking takes the found key out, so a second call would not
    // see it again.
    EXPECT_EQ(ToolboxEventQueue(), nullptr);
    EXPECT_EQ(RunningProgress().cancelled, 0u);
}

}  // namespace
