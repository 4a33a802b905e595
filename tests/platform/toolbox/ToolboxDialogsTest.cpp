/*
 * Tests dialogs built from resource templates, and alerts that run from a script instead of a
 * user. The fixture packs well-formed and broken templates into a resource file and opens it, and
 * the tests then refer to them by id. Dialogs, highlights and alert runs are recorded
 * process-wide, so the state is reset before the file is opened and again after each test.
 */
#include "platform/toolbox/ToolboxDialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/platform/toolbox/TempFolder.h"

namespace {

using DialogBytes = std::vector<uint8_t>;

// A dialog template of bounds (10, 20, 110, 320) with item list id.
DialogBytes DialogTemplate(int16_t items) {
    // Numbers are stored high byte first: 0x01, 0x40 is 256 + 64 = 320, the right edge. The item
    // list id follows these 18 bytes in the same order.
    DialogBytes t = {0, 10, 0, 20, 0, 110, 0x01, 0x40, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    t.push_back(static_cast<uint8_t>(items >> 8));
    t.push_back(static_cast<uint8_t>(items));
    t.push_back(0);  // untitled
    return t;
}

// One button "OK" at (1, 2, 3, 4) and a user item at (5, 6, 7, 8).
const DialogBytes kTwoItems = {0, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 4, 2, 'O', 'K',
                         0, 0, 0, 0, 0, 5, 0, 6, 0, 7, 0, 8, 0x80, 0};

// Taking the type as an array of five chars, four letters and the ending zero, makes a type of
// another length fail to compile.
ResourceEntry DialogEntry(const char (&type)[5], int16_t id, const DialogBytes& data) {
    ResourceEntry e;
    e.type = MakeFourCharCode(type);
    e.id = id;
    e.data = data;
    return e;
}

class ToolboxDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        // A list starts with its item count less one, so 0, 0 means one item. Its text of 3 bytes
        // is odd and would normally be followed by a pad byte.
        DialogBytes oddText = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 8, 3, 'a', 'b', 'c'};  // no pad at the end
        ResourceFork fork;
        // List 2 claims 5 + 1 = 6 items and stops there, and the text in list 4 claims 9 bytes but
        // has one. Template 5 names list 99, which is absent. Alert 8 borrows list 1, and its
        // right edge is 1 * 256 + 144 = 400.
        fork.entries = {DialogEntry("DLOG", 1, DialogTemplate(1)),       DialogEntry("DITL", 1, kTwoItems),
                        DialogEntry("DLOG", 2, DialogTemplate(2)),       DialogEntry("DITL", 2, {0, 5, 0, 0}),
                        DialogEntry("DLOG", 3, DialogTemplate(3)),       DialogEntry("DITL", 3, {0x7F, 0xFF}),
                        DialogEntry("DLOG", 4, DialogTemplate(4)),       DialogEntry("DITL", 4, {0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 'a'}),
                        DialogEntry("DLOG", 5, DialogTemplate(99)),      DialogEntry("DLOG", 6, {0, 1, 0, 2}),
                        DialogEntry("DLOG", 7, DialogTemplate(7)),       DialogEntry("DITL", 7, oddText),
                        DialogEntry("ALRT", 8, {0, 40, 0, 40, 0, 160, 1, 144, 0, 1, 0x55, 0x55})};
        DialogBytes bytes;
        ASSERT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
        const std::string path = folder_.Path("dialogs.rsr");
        TempFolder::Write(path, bytes);
        unsigned char name[256];
        ToolboxCToLengthPrefixed(path.c_str(), name);
        // Comes after the reset, which would otherwise discard the open file. A failed ASSERT in
        // SetUp makes GoogleTest skip the test body.
        ASSERT_GE(ToolboxOpenResourceFile(name), 0);
    }
    void TearDown() override { ResetAllProcessState(); }
    TempFolder folder_;
};

TEST_F(ToolboxDialogsTest, TemplatesAreReadWithinTheirBytes) {
    struct Case {
        const char* label;
        int16_t id;
        int32_t items;  // -1: no dialog
    };
    const Case cases[] = {
        {"two items", 1, 2},
        {"a list that claims six items but holds none", 2, -1},
        {"a count past the limit", 3, -1},
        {"a text running past the end", 4, -1},
        {"a missing item list", 5, -1},
        {"a template shorter than its fields", 6, -1},
        {"no template", 77, -1},
        {"an odd text without its pad at the very end", 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxDialog* dialog = ToolboxNewDialog(c.id, nullptr, nullptr);
        if (c.items < 0) {
            EXPECT_EQ(dialog, nullptr);
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        // Items count from 1: the last one is found, while the one after it and item 0 are not.
        // The three outputs may be null when only the item's presence matters.
        EXPECT_TRUE(ToolboxGetDialogItem(dialog, static_cast<int16_t>(c.items), nullptr, nullptr, nullptr));
        EXPECT_FALSE(ToolboxGetDialogItem(dialog, static_cast<int16_t>(c.items + 1), nullptr, nullptr, nullptr));
        EXPECT_FALSE(ToolboxGetDialogItem(dialog, 0, nullptr, nullptr, nullptr));
        ToolboxDisposeDialog(dialog);
    }
    // The refused templates must leave no half-built dialog behind.
    EXPECT_EQ(ToolboxDialogCount(), 0);
}

// A global, because the drawing procedure is a plain function with no argument for test data. It
// adds up item numbers, so the sum also tells which item was drawn.
int gDrawn = 0;
void DrawItem(ToolboxDialog*, int16_t item) { gDrawn += item; }

TEST_F(ToolboxDialogsTest, ItemsMovesAndDrawing) {
    ToolboxDialog* dialog = ToolboxNewDialog(1, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    int16_t type = -1;
    ToolboxRect rect;
    ToolboxDialogItem* control = nullptr;
    ASSERT_TRUE(ToolboxGetDialogItem(dialog, 1, &type, &control, &rect));
    EXPECT_EQ(type, kToolboxButtonItem);
    EXPECT_EQ(rect.right, 4);
    EXPECT_NE(control, nullptr);
    // The new left edge comes before the top. The template is 300 wide and 100 high, so the right
    // edge becomes 500 + 300 = 800 and the bottom 300 + 100 = 400.
    ToolboxMoveWindow(dialog, 500, 300, true);
    ToolboxRect bounds;
    ASSERT_TRUE(ToolboxDialogBounds(dialog, &bounds));
    EXPECT_EQ(bounds.top, 300);
    EXPECT_EQ(bounds.left, 500);
    EXPECT_EQ(bounds.bottom, 400) << "the size is kept";
    EXPECT_EQ(bounds.right, 800);
    gDrawn = 0;
    ToolboxDrawDialog(dialog);
    EXPECT_EQ(gDrawn, 0) << "no procedure yet";
    ToolboxSetDialogItem(dialog, 2, kToolboxUserItem, DrawItem, nullptr);
    ToolboxDrawDialog(dialog);
    EXPECT_EQ(gDrawn, 2) << "user item 2 drawn";
    // Both draws count, including the first, which had no procedure to call.
    EXPECT_EQ(ToolboxDialogDrawCount(dialog), 2);
    ToolboxHighlightControl(control, 10);
    EXPECT_EQ(ToolboxHighlights(), (std::vector<int16_t>{10}));
    ToolboxDisposeDialog(dialog);
    ToolboxHighlightControl(control, 0);  // a disposed control is not touched
    EXPECT_EQ(ToolboxHighlights().size(), 1u);
}

// An alert filter: returning true ends the alert with the item set here, while false lets the
// event pass. The low byte of a key message holds the character.
bool PressSecond(ToolboxDialog* dialog, ToolboxEventRecord* event, int16_t* item) {
    if (event->what != kToolboxKeyDown || (event->message & 0xFF) != 'b') return false;
    ToolboxRect bounds;
    // The alert's dialog carries its template.
    if (!ToolboxDialogBounds(dialog, &bounds) || bounds.right != 400) return false;
    *item = 2;
    return true;
}

TEST_F(ToolboxDialogsTest, ScriptedAlertRuns) {
    const unsigned char hello[] = {5, 'h', 'e', 'l', 'l', 'o'};
    ToolboxSetAlertTexts(hello, nullptr, nullptr, hello);
    EXPECT_EQ(ToolboxRunAlert(8, nullptr), 1) << "no script: 1";
    ToolboxEventRecord a, b;
    a.what = b.what = kToolboxKeyDown;
    a.message = 'a';
    b.message = 'b';
    // Scripts are used up in order, one per run, and each has its events and an answer for when no
    // filter ends the run. In the first, 'a' passes and 'b' makes the filter choose 2, so 5 goes
    // unused. The second holds only 'a', so its 6 is returned.
    ToolboxScriptAlert({{a, b}, 5});
    ToolboxScriptAlert({{a}, 6});
    EXPECT_EQ(ToolboxRunPlainAlert(8, PressSecond), 2) << "the filter chose";
    EXPECT_EQ(ToolboxRunAlert(8, PressSecond), 6) << "the filter passed: the script's answer";
    const std::vector<ToolboxAlertRun>& runs = ToolboxAlertRuns();
    ASSERT_EQ(runs.size(), 3u);
    // A run records the texts set before it, and a null text is kept as an empty string.
    EXPECT_EQ(runs[0].texts[0], "hello");
    EXPECT_EQ(runs[0].texts[1], "");
    EXPECT_EQ(runs[0].texts[3], "hello");
    EXPECT_TRUE(runs[1].plain);
    EXPECT_TRUE(runs[1].filterEnded);
    EXPECT_EQ(runs[1].filter, &PressSecond);
    EXPECT_FALSE(runs[2].filterEnded);
    EXPECT_EQ(ToolboxDialogCount(), 0) << "the alert's dialog is gone after the run";
}

}  // namespace
