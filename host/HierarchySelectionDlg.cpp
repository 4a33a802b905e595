/*
 * Shows a list of objects as a tree with ticks and writes the ticks back to the list. FillTree
 * inserts one tree item per list entry and keeps its handle at the same index in handles, which is
 * how DoDataExchange later finds the entry for each tick. The list is held by pointer and not
 * owned, so it must outlive the dialog; a null list gives an empty tree and stores nothing.
 */
#include "host/HierarchySelectionDlg.h"

#include <vector>

#include "host/DialogEntry.h"
#include "host/ModuleResources.h"

namespace Voriz {

namespace {

HTREEITEM NextItem(GTreeCtrl& tree, UINT relation, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

}  // namespace

CHierarchySelectionDlg::CHierarchySelectionDlg(HINSTANCE instance, ObjectTreeItemList* itemList, uint8_t tickAllItems,
                                               CWnd* parent)
    : GDialog(instance, kDialogSelection, parent), items(itemList), tickAll(tickAllItems) {}

CHierarchySelectionDlg::~CHierarchySelectionDlg() = default;

BOOL CHierarchySelectionDlg::OnInitDialog() {
    RunDialogEntry(*this, [&] {
        GDialog::OnInitDialog();
        // Needs tree already attached to its control, which DDX_Control does in DoDataExchange.
        FillTree();
    });
    return TRUE;
}

void CHierarchySelectionDlg::FillTree() {
    handles.remove_all();
    const long count = items ? items->count() : 0;
    for (long i = 0; i < count; ++i) {
        ObjectTreeItem& item = (*items)[i];
        TVINSERTSTRUCT insert;
        // Only an earlier entry has a handle yet, so a parent must come before its children. Entry
        // 3 with parent 1 goes under handles[1]; with parent -1 or 5 it becomes a root.
        insert.hParent = item.parent >= 0 && item.parent < i ? handles[item.parent] : TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM;
        insert.item.pszText = item.displayName;
        insert.item.lParam = static_cast<LPARAM>(i);
        handles.add(
            reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert))));
    }
    // A nonzero tickAll overrides the stored selections.
    for (long i = 0; i < count; ++i) tree.mark_item(handles[i], tickAll != 0 || (*items)[i].selected != 0);
    tree.allow_mark(true);
    tree.unmark_all_items_on_click(true);
    if (count > 0) {
        for (HTREEITEM root = NextItem(tree, TVGN_ROOT, nullptr); root; root = NextItem(tree, TVGN_NEXT, root))
            ExpandFrom(root);
        tree.SendMessage(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(handles[0]));
    }
}

// Expands item, then each of its children in order with their own children.
// The items still to come wait on a list of their own, not on the stack: a
// scene sets the depth of its tree.
void CHierarchySelectionDlg::ExpandFrom(HTREEITEM item) {
    // The sibling is pushed before the child, so the child is taken first. If A has children B and
    // C, and B has child D, the order is A, B, D, C.
    std::vector<HTREEITEM> pending{item};
    while (!pending.empty()) {
        const HTREEITEM next = pending.back();
        pending.pop_back();
        tree.SendMessage(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(next));
        // The next sibling waits until the item's own children are done
        // (the siblings of item itself are the caller's).
        if (next != item) {
            if (const HTREEITEM sibling = NextItem(tree, TVGN_NEXT, next)) pending.push_back(sibling);
        }
        if (const HTREEITEM child = NextItem(tree, TVGN_CHILD, next)) pending.push_back(child);
    }
}

// A tick is the tree item's TVIS_SELECTED state.
void CHierarchySelectionDlg::DoDataExchange(CDataExchange* exchange) {
    RunDataExchange(*this, exchange, [&] {
        GDialog::DoDataExchange(exchange);
        DDX_Control(exchange, kSelectionTree, tree);
        // Only the saving pass goes further; the loading pass just attaches the control.
        if (!exchange->m_bSaveAndValidate || !items) return;
        // Stays within both lists if they differ in length; entries without a handle keep their
        // old selection.
        const long count = items->count() < handles.count() ? items->count() : handles.count();
        for (long i = 0; i < count; ++i)
            (*items)[i].selected = tree.GetItemState(handles[i], TVIS_SELECTED) & TVIS_SELECTED ? 1 : 0;
    });
}

BOOL CHierarchySelectionDlg::OnCommand(WPARAM first, LPARAM second) {
    // Stays TRUE for the three buttons, and also when an exception ends the work.
    BOOL handled = TRUE;
    RunDialogEntry(*this, [&] {
        switch (static_cast<int32_t>(first & 0xFFFF)) {
            case kSelectionAllButton: tree.mark_all(true); break;
            case kSelectionNoneButton: tree.mark_all(false); break;
            case kSelectionInvertButton: tree.invert_all_marks(); break;
            default: handled = GDialog::OnCommand(first, second); break;
        }
    });
    return handled;
}

}  // namespace Voriz
