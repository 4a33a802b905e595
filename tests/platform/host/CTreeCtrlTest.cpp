/*
 * Exercises the host tree control in two ways: through a modal dialog that fills a tree, ticks it
 * and reads it back, and through bare TreeViewMessage calls on a HostTreeView with no dialog
 * around it. In the dialog tests a list of Items goes in, OnInitDialog makes a tree item of each
 * one, ui.driver plays the user while DoModal runs, and DoDataExchange writes the ticks back into
 * the same list. Items and tree handles are matched by index alone, so insertion order links the
 * two. The message tests cover foreign handles and the order of siblings.
 */
#include "platform/host/CTreeCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/TGVector.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

// One row of the hierarchy. Its place in the vector is also the index of its tree handle and the
// lParam stored with its tree item.
struct Item {
    std::string name;
    int parent;  // -1 at the root; parents come first
    bool selected;
};

// A selection dialog over the test module's template 10010, working the
// tree the way a hierarchy dialog does.
class SelectionDialog : public GDialog {
public:
    // The list is held by reference and written to on OK, so it must outlive the dialog.
    SelectionDialog(HINSTANCE instance, std::vector<Item>& items, bool tickAll)
        : GDialog(instance, 10010), items_(items), tickAll_(tickAll) {}

    BOOL OnInitDialog() override {
        // The base call has to come first: only DoDataExchange binds tree_ to its control, and the
        // messages below go through tree_.
        GDialog::OnInitDialog();
        for (size_t i = 0; i < items_.size(); ++i) {
            TVINSERTSTRUCT insert;
            // A parent's handle exists only if the parent was inserted earlier. In Scene, Hip has
            // parent 0 and so uses handles_[0], the handle of Figure 1.
            insert.hParent = items_[i].parent < 0 ? TVI_ROOT : handles_[items_[i].parent];
            insert.hInsertAfter = TVI_LAST;
            insert.item.mask = TVIF_TEXT | TVIF_PARAM;
            insert.item.pszText = items_[i].name.data();
            insert.item.lParam = static_cast<LPARAM>(i);
            // One handle is added per pass, in list order, which keeps handles_[i] the tree item
            // of items_[i]. The loops below and in DoDataExchange depend on that.
            handles_.add(reinterpret_cast<HTREEITEM>(tree_.SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert))));
        }
        // tickAll_ overrides the stored flags: with it set, every item starts ticked whatever its
        // selected value.
        for (long i = 0; i < handles_.count(); ++i)
            tree_.mark_item(handles_[i], tickAll_ || items_[static_cast<size_t>(i)].selected);
        tree_.allow_mark(true);
        tree_.unmark_all_items_on_click(true);
        // With no items there is no handles_[0] to scroll to, so an empty list skips both steps.
        if (handles_.count() > 0) {
            Expand(reinterpret_cast<HTREEITEM>(tree_.SendMessage(TVM_GETNEXTITEM, TVGN_ROOT, 0)));
            // Item 0 can have no earlier parent, so it is the first root; it becomes the top
            // visible row once everything is expanded.
            tree_.SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(handles_[0]));
        }
        return TRUE;
    }

    // Called in both directions. The control is bound each time, but the ticks are copied to the
    // list only when saving; after a Cancel the caller's flags are still the ones it passed in.
    void DoDataExchange(CDataExchange* exchange) override {
        DDX_Control(exchange, 10026, tree_);
        if (exchange->m_bSaveAndValidate)
            for (long i = 0; i < handles_.count(); ++i)
                items_[static_cast<size_t>(i)].selected = (tree_.GetItemState(handles_[i], TVIS_SELECTED) & TVIS_SELECTED) != 0;
    }

    // Compares the whole WPARAM with the button ids, which works because a click carries
    // notification code 0 in the high word. The ids not handled here, OK and Cancel among them, go
    // on to the base class.
    BOOL OnCommand(WPARAM first, LPARAM second) override {
        switch (first) {
            case 3: tree_.mark_all(true); return TRUE;
            case 4: tree_.mark_all(false); return TRUE;
            case 5: tree_.invert_all_marks(); return TRUE;
            default: return GDialog::OnCommand(first, second);
        }
    }

private:
    // Expands item and its following siblings, depth first.
    void Expand(HTREEITEM item) {
        // Siblings are walked by the loop and only children recurse, so the call depth is the
        // depth of the tree, not its item count. For Scene the order is Figure 1, Hip, Chest,
        // Abdomen, Ball. A leaf has no child, so the inner call gets null and returns at once.
        for (; item; item = reinterpret_cast<HTREEITEM>(tree_.SendMessage(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
            tree_.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
            Expand(reinterpret_cast<HTREEITEM>(tree_.SendMessage(TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))));
        }
    }

    std::vector<Item>& items_;
    bool tickAll_;
    GTreeCtrl tree_;
    // Parallel to items_: same index, same item.
    TGVector<HTREEITEM> handles_{4};
};

// Two roots, Figure 1 and Ball; Hip lies under Figure 1, with Chest and Abdomen under Hip. Ball
// stands between Chest and Abdomen in the list, so list order and tree order differ and a mix-up
// of the two would show.
std::vector<Item> Scene() {
    return {{"Figure 1", -1, false}, {"Hip", 0, true}, {"Chest", 1, false}, {"Ball", -1, true}, {"Abdomen", 1, false}};
}

// Gives the ticks in the order the items were inserted, not in tree order, so the result can be
// compared index by index with the Item list.
std::vector<bool> Ticks(const HostTreeView& tree) {
    std::vector<bool> ticks;
    for (const auto& item : tree.items) ticks.push_back((item->state & TVIS_SELECTED) != 0);
    return ticks;
}

std::vector<bool> Selected(const std::vector<Item>& items) {
    std::vector<bool> selected;
    for (const Item& item : items) selected.push_back(item.selected);
    return selected;
}

class CTreeCtrlTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // The dialog template comes from this module. A fatal failure in SetUp makes gtest skip
        // the test body, so no dialog is built on a null instance.
        ASSERT_NE(module.instance(), nullptr) << HostModuleError();
    }
    LoadedTestModule module;
};

TEST_F(CTreeCtrlTest, InitialisationBuildsTheTreeExpandedAndTicked) {
    std::vector<Item> items = Scene();
    SelectionDialog dialog(module.instance(), items, false);
    // Runs inside DoModal, after the dialog is initialised. A failed ASSERT here leaves only the
    // lambda, and the checks after DoModal still run.
    ui.driver = [&](CDialog& open) {
        const HostTreeView& tree = *open.FindControl(10026)->tree;
        ASSERT_EQ(tree.items.size(), 5u);
        ASSERT_EQ(tree.roots.size(), 2u);
        EXPECT_EQ(tree.roots[0]->text, "Figure 1");
        EXPECT_EQ(tree.roots[1]->text, "Ball");
        const HostTreeItem* hip = tree.roots[0]->children.at(0);
        ASSERT_EQ(hip->children.size(), 2u);
        EXPECT_EQ(hip->children[0]->text, "Chest");
        EXPECT_EQ(hip->children[1]->text, "Abdomen");
        // Abdomen is Hip's second child but entry 4 of the list; the param carries the list index.
        EXPECT_EQ(hip->children[1]->param, 4);
        for (const auto& item : tree.items) EXPECT_TRUE(item->state & TVIS_EXPANDED) << item->text;
        EXPECT_EQ(tree.firstVisible, tree.roots[0]);
        EXPECT_TRUE(tree.allowMark);
        EXPECT_TRUE(tree.unmarkAllOnClick);
        EXPECT_EQ(Ticks(tree), std::vector<bool>({false, true, false, true, false}));
    };
    // The driver presses no button, and the dialog then ends as cancelled.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(ui.dialogsRun, 1);
}

TEST_F(CTreeCtrlTest, TickAllStartsWithEveryItemTicked) {
    std::vector<Item> items = Scene();
    SelectionDialog dialog(module.instance(), items, true);
    std::vector<bool> ticks;
    ui.driver = [&](CDialog& open) { ticks = Ticks(*open.FindControl(10026)->tree); };
    dialog.DoModal();
    EXPECT_EQ(ticks, std::vector<bool>(5, true));
}

// Each case starts with all five items ticked, since tickAll is true, while the list itself still
// holds Scene's flags. The Cancel case can therefore tell the untouched list from both the full
// and the cleared tree.
TEST_F(CTreeCtrlTest, ButtonsAndUserTicksReachTheItemsOnlyOnOk) {
    struct Case {
        const char* label;
        std::vector<uint32_t> presses;  // before OK or Cancel
        int tickUser;                   // an item the user ticks, -1 for none
        bool ok;
        std::vector<bool> selected;
    };
    // Presses are 3 for all, 4 for none and 5 for invert. In the third case, 4 clears everything
    // and the user then ticks item 2, Chest, so only index 2 comes back true.
    const std::vector<Case> cases = {
        {"invert a full tree, then OK", {5}, -1, true, {false, false, false, false, false}},
        {"none, then OK", {3, 4}, -1, true, {false, false, false, false, false}},
        {"none, tick one, OK", {4}, 2, true, {false, false, true, false, false}},
        {"invert twice, then OK", {5, 5}, -1, true, {true, true, true, true, true}},
        {"none, then Cancel", {4}, -1, false, Selected(Scene())},
    };
    for (const Case& c : cases) {
        std::vector<Item> items = Scene();
        SelectionDialog dialog(module.instance(), items, true);
        ui.driver = [&](CDialog& open) {
            for (uint32_t id : c.presses) EXPECT_TRUE(open.PressButton(id)) << c.label;
            // Sets the state bit directly, so the other ticks stay as they are.
            if (c.tickUser >= 0) open.FindControl(10026)->tree->items[static_cast<size_t>(c.tickUser)]->state |= TVIS_SELECTED;
            open.PressButton(c.ok ? IDOK : IDCANCEL);
        };
        EXPECT_EQ(dialog.DoModal(), c.ok ? IDOK : IDCANCEL) << c.label;
        EXPECT_EQ(Selected(items), c.selected) << c.label;
    }
}

TEST_F(CTreeCtrlTest, AnEmptyListShowsAnEmptyTree) {
    std::vector<Item> items;
    SelectionDialog dialog(module.instance(), items, true);
    ui.driver = [&](CDialog& open) {
        const HostTreeView& tree = *open.FindControl(10026)->tree;
        EXPECT_TRUE(tree.items.empty());
        EXPECT_EQ(tree.firstVisible, nullptr);
        // Marking all must cope with a tree that has no items.
        open.PressButton(3);
        open.PressButton(IDOK);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(TreeViewMessageTest, HandlesThatAreNotItemsOfTheViewAreRefused) {
    HostTreeView view, other;
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.item.mask = TVIF_TEXT;
    char name[] = "a";
    insert.item.pszText = name;
    // A live handle, but of the other view. It is neither null nor dangling, so the view can
    // refuse it only by checking that the item is its own.
    const LRESULT foreign = TreeViewMessage(other, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    ASSERT_NE(foreign, 0);

    insert.hParent = reinterpret_cast<HTREEITEM>(foreign);
    EXPECT_EQ(TreeViewMessage(view, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)), 0);
    EXPECT_EQ(TreeViewMessage(view, TVM_GETITEMSTATE, static_cast<WPARAM>(foreign), TVIS_SELECTED), 0);
    EXPECT_EQ(TreeViewMessage(view, TVM_EXPAND, TVE_EXPAND, foreign), 0);
    EXPECT_EQ(TreeViewMessage(view, TVM_GETNEXTITEM, TVGN_CHILD, foreign), 0);
    EXPECT_EQ(TreeViewMessage(view, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, foreign), 0);
    TVITEM fields;
    fields.mask = TVIF_STATE;
    fields.hItem = reinterpret_cast<HTREEITEM>(foreign);
    fields.stateMask = TVIS_SELECTED;
    fields.state = TVIS_SELECTED;
    EXPECT_EQ(TreeViewMessage(view, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&fields)), 0);
    // The refused insertion added nothing, and the check below shows that TVM_SETITEM did not
    // write through the foreign handle.
    EXPECT_EQ(TreeViewMessage(view, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(other.items[0]->state, 0u);
}

TEST(TreeViewMessageTest, ItemsReadBackAndWalkInSiblingOrder) {
    HostTreeView view;
    auto insert = [&](HTREEITEM parent, HTREEITEM after, const char* text) {
        TVINSERTSTRUCT record;
        record.hParent = parent;
        record.hInsertAfter = after;
        record.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The buffer dies when the lambda returns, yet the text is read back later, so the view
        // has to keep its own copy.
        std::string copy = text;
        record.item.pszText = copy.data();
        record.item.lParam = 7;
        return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&record)));
    };
    // Inserted as b, a, c but placed as a, b, c: a goes in first, and c goes after b.
    HTREEITEM b = insert(TVI_ROOT, TVI_LAST, "b");
    HTREEITEM a = insert(TVI_ROOT, TVI_FIRST, "a");
    HTREEITEM c = insert(TVI_ROOT, b, "c");
    auto next = [&](UINT relation, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    };
    EXPECT_EQ(next(TVGN_ROOT, nullptr), a);
    EXPECT_EQ(next(TVGN_NEXT, a), b);
    EXPECT_EQ(next(TVGN_NEXT, b), c);
    EXPECT_EQ(next(TVGN_NEXT, c), nullptr);
    EXPECT_EQ(next(TVGN_PREVIOUS, b), a);

    // Just enough room for one letter and its terminator.
    char text[2];
    TVITEM fields;
    fields.mask = TVIF_TEXT | TVIF_PARAM;
    fields.hItem = c;
    fields.pszText = text;
    fields.cchTextMax = sizeof text;
    ASSERT_EQ(TreeViewMessage(view, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&fields)), 1);
    EXPECT_STREQ(text, "c");
    EXPECT_EQ(fields.lParam, 7);
    EXPECT_EQ(TreeViewMessage(view, TVM_GETCOUNT, 0, 0), 3);
}

// Insertions first, last, after a sibling and after an item of another
// parent, under one parent: both sibling walks give the order of the
// children, and every child knows its place among them.
TEST(TreeViewMessageTest, SiblingWalksFollowInsertionsAnywhere) {
    HostTreeView view;
    auto insert = [&](HTREEITEM parent, HTREEITEM after, const std::string& text) {
        TVINSERTSTRUCT record;
        record.hParent = parent;
        record.hInsertAfter = after;
        record.item.mask = TVIF_TEXT;
        std::string copy = text;
        record.item.pszText = copy.data();
        return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&record)));
    };
    auto next = [&](UINT relation, HTREEITEM item) {
        return reinterpret_cast<HTREEITEM>(TreeViewMessage(view, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    };
    HTREEITEM parent = insert(TVI_ROOT, TVI_LAST, "parent");
    HTREEITEM other = insert(TVI_ROOT, TVI_LAST, "other");
    // A child of the other root, used below as an insert-after handle that does not belong to the
    // parent.
    HTREEITEM stranger = insert(other, TVI_LAST, "stranger");
    std::vector<HTREEITEM> made;
    struct Step {
        const char* label;
        const char* text;
        int after;  // -1 first, -2 last, -3 the other parent's child, else an earlier step
    };
    // A value of 0 or more indexes an earlier step, not a position among the children. The
    // children grow as d; b d; b c d; b c d f; then e after step 0, which is d; a in front; g
    // after step 3, which is f; and h at the end.
    const Step steps[] = {
        {"last into an empty parent", "d", -2}, {"first", "b", -1},         {"after the first", "c", 1},
        {"last", "f", -2},                      {"after a middle child", "e", 0}, {"first again", "a", -1},
        {"after the last", "g", 3},             {"after a stranger: last", "h", -3},
    };
    for (const Step& step : steps) {
        HTREEITEM after = step.after == -1   ? TVI_FIRST
                          : step.after == -2 ? TVI_LAST
                          : step.after == -3 ? stranger
                                             : made[static_cast<size_t>(step.after)];
        made.push_back(insert(parent, after, step.text));
        ASSERT_NE(made.back(), nullptr) << step.label;
    }
    auto text = [](HTREEITEM item) { return item->text; };
    std::vector<std::string> forward, backward;
    HTREEITEM last = nullptr;
    for (HTREEITEM item = next(TVGN_CHILD, parent); item; item = next(TVGN_NEXT, item)) {
        forward.push_back(text(item));
        last = item;
    }
    // Each text goes in at the front, so a correct backward walk yields the same list as the
    // forward one.
    for (HTREEITEM item = last; item; item = next(TVGN_PREVIOUS, item)) backward.insert(backward.begin(), text(item));
    const std::vector<std::string> order = {"a", "b", "c", "d", "e", "f", "g", "h"};
    EXPECT_EQ(forward, order);
    EXPECT_EQ(backward, order);
    // The stored position must follow every insertion, including those that push later siblings
    // along.
    for (size_t i = 0; i < parent->children.size(); ++i) EXPECT_EQ(parent->children[i]->position, i) << text(parent->children[i]);
    EXPECT_EQ(next(TVGN_NEXT, parent), other) << "the roots keep their own places";
    EXPECT_EQ(next(TVGN_PREVIOUS, other), parent);
    EXPECT_EQ(next(TVGN_NEXT, stranger), nullptr);
}

}  // namespace
