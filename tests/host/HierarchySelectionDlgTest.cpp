/*
 * Runs the hierarchy selection dialog against scripted user actions and checks both the tree it
 * shows and the flags it writes back into the item list. Each test builds a list, gives the dialog
 * a pointer to it, queues a script and calls DoModal, which runs that script while the dialog is
 * up. Afterwards the recorded snapshot tells what was displayed, and the list itself tells what
 * was stored. The script has to be queued before DoModal, and the list must outlive the dialog
 * call.
 */
#include "host/HierarchySelectionDlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/host/ScriptedHostUi.h"

namespace {

using Voriz::CHierarchySelectionDlg;

// UNIVERSE
//   Boxer -> Hip -> Chest
//         -> Thigh
//   Ball
ObjectTreeItemList Items(std::vector<uint8_t> selected = {}) {
    struct Row {
        const char* name;
        int32_t parent;
    };
    // A parent is the index of an earlier row, or -1 for the top: Chest, row 3, names row 2, Hip.
    const Row rows[] = {{"UNIVERSE", -1}, {"Boxer", 0}, {"Hip", 1}, {"Chest", 2}, {"Thigh", 1}, {"Ball", 0}};
    ObjectTreeItemList items(kTreeItemGrowStep);
    for (size_t i = 0; i < std::size(rows); ++i) {
        ObjectTreeItem item;
        std::strcpy(item.displayName, rows[i].name);
        item.parent = rows[i].parent;
        // A short or empty vector is allowed; items beyond its end start unticked.
        item.selected = i < selected.size() ? selected[i] : 0;
        items.add(item);
    }
    return items;
}

// Copies the flags out in list order so that a test can compare the whole list in one expectation.
std::vector<uint8_t> Flags(const ObjectTreeItemList& items) {
    std::vector<uint8_t> flags;
    for (long i = 0; i < items.count(); ++i) flags.push_back(items[i].selected);
    return flags;
}

using SelectionDialogTest = ScriptedDialogTest;

TEST_F(SelectionDialogTest, TheTreeFollowsTheList) {
    ObjectTreeItemList items = Items();
    CHierarchySelectionDlg dialog(module_.instance(), &items, 1);
    bool allowMark = false, unmarkOnClick = false;
    ui_.dialogScripts.push_back([&](CDialog& d) {
        // The view's settings are copied into locals here, while the dialog is running, and
        // checked after it has closed.
        const HostTreeView& view = *d.FindControl(Voriz::kSelectionTree)->tree;
        allowMark = view.allowMark;
        unmarkOnClick = view.unmarkAllOnClick;
        d.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    const DialogSnapshot& shown = ui_.dialogs.at(0);
    EXPECT_EQ(shown.caption, "Hierarchy Selection");
    std::vector<std::string> tree;
    // Each line holds one dot per level, the text and the item's param, which is its list index:
    // Chest at depth 3 becomes "...Chest 3".
    for (const TreeItemSnapshot& item : shown.tree)
        tree.push_back(std::string(static_cast<size_t>(item.depth), '.') + item.text + " " +
                       std::to_string(item.param));
    EXPECT_EQ(tree,
              (std::vector<std::string>{"UNIVERSE 0", ".Boxer 1", "..Hip 2", "...Chest 3", "..Thigh 4", ".Ball 5"}));
    for (const TreeItemSnapshot& item : shown.tree) EXPECT_NE(item.state & TVIS_EXPANDED, 0u) << item.text;
    ASSERT_NE(shown.firstVisible, nullptr);
    EXPECT_EQ(shown.firstVisible->text, "UNIVERSE");
    EXPECT_TRUE(allowMark);
    EXPECT_TRUE(unmarkOnClick);
    // One handle is kept for each of the six list items.
    ASSERT_EQ(dialog.handles.count(), 6);
}

// Starting ticks, the buttons pressed, then how the dialog ends, against
// the items' flags afterwards.
// A chain of objects as deep as a scene may make it, each the parent of the
// next: every item is expanded, in order from the top, on a stack far
// smaller than one frame per level would need.
TEST_F(SelectionDialogTest, ADeepChainExpandsOnASmallStack) {
    constexpr int32_t kDepth = 100000;
    ObjectTreeItemList items(kTreeItemGrowStep);
    for (int32_t i = 0; i < kDepth; ++i) {
        ObjectTreeItem item;
        std::snprintf(item.displayName, sizeof item.displayName, "n%d", i);
        // The first item gets -1 and so becomes the root; item i then sits at depth i.
        item.parent = i - 1;
        items.add(item);
    }
    CHierarchySelectionDlg dialog(module_.instance(), &items, 0);
    ui_.dialogScripts.push_back([&](CDialog& d) { d.PressButton(IDOK); });
    // 256 KiB shared among 100000 levels is under 3 bytes a level, so any walk that recursed once
    // per level would overflow.
    RunWithStack(size_t{256} << 10, [&] { EXPECT_EQ(dialog.DoModal(), IDOK); });
    const std::vector<TreeItemSnapshot>& tree = ui_.dialogs.at(0).tree;
    ASSERT_EQ(tree.size(), static_cast<size_t>(kDepth));
    // Mismatches are counted rather than expected one by one, so a broken tree gives two failures
    // instead of up to 200000.
    int32_t unexpanded = 0, misplaced = 0;
    for (int32_t i = 0; i < kDepth; ++i) {
        const TreeItemSnapshot& item = tree[static_cast<size_t>(i)];
        unexpanded += (item.state & TVIS_EXPANDED) ? 0 : 1;
        misplaced += item.depth == i && item.param == i ? 0 : 1;
    }
    EXPECT_EQ(unexpanded, 0);
    EXPECT_EQ(misplaced, 0);
}

TEST_F(SelectionDialogTest, TicksAndButtons) {
    struct Case {
        const char* label;
        uint8_t tickAll;
        // Empty means that every item starts with flag 0.
        std::vector<uint8_t> flags;
        std::vector<uint32_t> buttons;  // the last one ends the dialog
        // Ticks as the dialog opened, before any button: "none" still lists six ones here although
        // its flags end as zeros.
        std::vector<uint8_t> shownTicks;
        // The list's flags once DoModal has returned; on IDCANCEL they equal the starting flags,
        // whatever was pressed before.
        std::vector<uint8_t> after;
    };
    // The cases use button 3 to tick all, 4 to tick none and 5 to invert.
    const std::vector<Case> cases = {
        {"tick all ignores the flags", 1, {0, 1, 0, 0, 0, 0}, {IDOK}, {1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1}},
        {"without tick all the flags decide", 0, {0, 1, 0, 1, 0, 0}, {IDOK}, {0, 1, 0, 1, 0, 0}, {0, 1, 0, 1, 0, 0}},
        {"invert on a fully ticked tree", 1, {}, {5, IDOK}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
        {"invert on mixed ticks", 0, {1, 0, 1, 0, 0, 1}, {5, IDOK}, {1, 0, 1, 0, 0, 1}, {0, 1, 0, 1, 1, 0}},
        {"none", 1, {}, {4, IDOK}, {1, 1, 1, 1, 1, 1}, {0, 0, 0, 0, 0, 0}},
        {"none, then all", 0, {}, {4, 3, IDOK}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}},
        {"cancel leaves the flags", 1, {1, 0, 1, 0, 1, 0}, {4, IDCANCEL}, {1, 1, 1, 1, 1, 1}, {1, 0, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh interface per case drops the earlier snapshots, so dialogs.at(0) below is this
        // case's own dialog.
        ui_ = ScriptedHostUi();
        ObjectTreeItemList items = Items(c.flags);
        CHierarchySelectionDlg dialog(module_.instance(), &items, c.tickAll);
        ui_.dialogScripts.push_back([&](CDialog& d) {
            for (const uint32_t id : c.buttons) EXPECT_TRUE(d.PressButton(id)) << id;
        });
        EXPECT_EQ(dialog.DoModal(), c.buttons.back() == IDOK ? IDOK : IDCANCEL);
        std::vector<uint8_t> shown;
        for (const TreeItemSnapshot& item : ui_.dialogs.at(0).tree) shown.push_back(item.state & TVIS_SELECTED ? 1 : 0);
        EXPECT_EQ(shown, c.shownTicks);
        EXPECT_EQ(Flags(items), c.after);
    }
}

TEST_F(SelectionDialogTest, TheUsersOwnTicksAreReadBack) {
    ObjectTreeItemList items = Items();
    CHierarchySelectionDlg dialog(module_.instance(), &items, 1);
    ui_.dialogScripts.push_back([](CDialog& d) {
        // Clears the tick directly in the tree's state, bypassing the buttons. All six start
        // ticked, so only indexes 2 (Hip) and 5 (Ball) come back as 0.
        for (HostTreeItem* item : TreeItems(d))
            if (item->text == "Hip" || item->text == "Ball") item->state &= ~TVIS_SELECTED;
        d.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Flags(items), (std::vector<uint8_t>{1, 1, 0, 1, 1, 0}));
}

TEST_F(SelectionDialogTest, AnEmptyListGivesAnEmptyTree) {
    ObjectTreeItemList items(kTreeItemGrowStep);
    CHierarchySelectionDlg dialog(module_.instance(), &items, 1);
    ui_.dialogScripts.push_back([](CDialog& d) {
        // Inverting must also cope with a tree that has no items.
        EXPECT_TRUE(d.PressButton(5));
        d.PressButton(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(ui_.dialogs.at(0).tree.empty());
    EXPECT_EQ(ui_.dialogs.at(0).firstVisible, nullptr);
    EXPECT_EQ(items.count(), 0);
}

// A list whose parent index does not come before the item (never made by the
// enumeration) puts the item at the root rather than failing.
TEST_F(SelectionDialogTest, AParentIndexOutOfOrderGoesToTheRoot) {
    ObjectTreeItemList items = Items();
    // Boxer now names Thigh, a later item that is itself Boxer's child, which makes a loop; Ball's
    // 99 lies past the end of the list. Both land at depth 0, and Boxer's own children stay below
    // it, one level higher than usual.
    items[1].parent = 4;
    items[5].parent = 99;
    CHierarchySelectionDlg dialog(module_.instance(), &items, 0);
    ui_.dialogScripts.push_back(Press(IDOK));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    std::vector<std::string> tree;
    for (const TreeItemSnapshot& item : ui_.dialogs.at(0).tree)
        tree.push_back(std::string(static_cast<size_t>(item.depth), '.') + item.text);
    EXPECT_EQ(tree, (std::vector<std::string>{"UNIVERSE", "Boxer", ".Hip", "..Chest", ".Thigh", "Ball"}));
}

}  // namespace
