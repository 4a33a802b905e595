/*
 * Answers tree view messages from an in-memory HostTreeView and builds the tree control's methods
 * on those messages. A message comes in through CWnd::SendMessage, TreeViewMessage picks its case,
 * and an item handle it carries is looked up in the view before it is followed. A handle is simply
 * the address of its HostTreeItem. The view owns the items in one flat list, while its roots and
 * the items' children are plain pointers that give the order among siblings. Marks and expansion
 * are bits of the same item state, so changes to one must mask out the other.
 */
#include "platform/host/CTreeCtrl.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns the number a message carries into an item, or null when the view does not know it. Callers
// may follow only the pointer returned here, since the raw handle can be any value.
HostTreeItem* Item(const HostTreeView& view, LPARAM handle) {
    auto* item = reinterpret_cast<HostTreeItem*>(handle);
    return view.IsItem(item) ? item : nullptr;
}

LRESULT Handle(const HostTreeItem* item) { return reinterpret_cast<LRESULT>(item); }

// Gives the list that holds the item. The item's position is its index in this list, which is what
// lets Next step to a neighbour without searching.
std::vector<HostTreeItem*>& Siblings(HostTreeView& view, const HostTreeItem* item) {
    return item->parent ? item->parent->children : view.roots;
}

// Copies only the fields the mask names; a null text leaves the old one. State bits outside
// stateMask survive: state 0x22 with stateMask 0x2 and new state 0 becomes 0x20, so an untick
// keeps the item expanded.
void ApplyItem(HostTreeItem& item, const TVITEM& fields) {
    if ((fields.mask & TVIF_TEXT) && fields.pszText) item.text = fields.pszText;
    if (fields.mask & TVIF_PARAM) item.param = fields.lParam;
    if (fields.mask & TVIF_STATE) item.state = (item.state & ~fields.stateMask) | (fields.state & fields.stateMask);
}

LRESULT Insert(HostTreeView& view, const TVINSERTSTRUCT* insert) {
    if (!insert) return 0;
    HostTreeItem* parent = nullptr;
    // TVI_ROOT is a pseudo-handle and not an item's address, so it has to be sorted out before the
    // lookup, which would refuse it. A null parent also means the top level.
    if (insert->hParent && insert->hParent != TVI_ROOT) {
        parent = Item(view, reinterpret_cast<LPARAM>(insert->hParent));
        if (!parent) return 0;
    }
    std::vector<HostTreeItem*>& siblings = parent ? parent->children : view.roots;
    size_t position = siblings.size();
    if (insert->hInsertAfter == TVI_FIRST) {
        position = 0;
    } else if (insert->hInsertAfter && insert->hInsertAfter != TVI_LAST && insert->hInsertAfter != TVI_ROOT) {
        // An item that is not one of the new item's siblings puts it last.
        const HostTreeItem* after = Item(view, reinterpret_cast<LPARAM>(insert->hInsertAfter));
        // The position counts within one sibling list, so it is usable only when both items share
        // a parent. Inserting after the item at position 1 gives position 2.
        if (after && after->parent == parent) position = after->position + 1;
    }
    auto record = std::make_unique<HostTreeItem>();
    record->parent = parent;
    ApplyItem(*record, insert->item);
    // The plain pointer is taken before the move below leaves record empty. The address stays good
    // because the list owns the item through a pointer, and growing the list does not move the
    // item itself.
    HostTreeItem* item = record.get();
    view.items.push_back(std::move(record));
    view.handles.insert(item);
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(position), item);
    // The siblings after it move one place on (none when it goes last).
    for (size_t i = position; i < siblings.size(); ++i) siblings[i]->position = i;
    return Handle(item);
}

LRESULT Next(HostTreeView& view, WPARAM relation, LPARAM handle) {
    // These three relations belong to the view and not to an item, so they are answered before the
    // handle is looked up and whatever came with them is ignored.
    if (relation == TVGN_ROOT) return Handle(view.roots.empty() ? nullptr : view.roots.front());
    if (relation == TVGN_FIRSTVISIBLE) return Handle(view.firstVisible);
    if (relation == TVGN_CARET) return Handle(view.caret);
    HostTreeItem* item = Item(view, handle);
    if (!item) return 0;
    switch (relation) {
        case TVGN_CHILD:
            return Handle(item->children.empty() ? nullptr : item->children.front());
        case TVGN_PARENT:
            return Handle(item->parent);
        case TVGN_NEXT: {
            const std::vector<HostTreeItem*>& siblings = Siblings(view, item);
            // The last sibling has no next: with three siblings, position 2 gives 3 < 3, which is
            // false, and the answer is null.
            return Handle(item->position + 1 < siblings.size() ? siblings[item->position + 1] : nullptr);
        }
        case TVGN_PREVIOUS:
            return Handle(item->position > 0 ? Siblings(view, item)[item->position - 1] : nullptr);
        default:
            return 0;
    }
}

}  // namespace

LRESULT TreeViewMessage(HostTreeView& view, UINT message, WPARAM first, LPARAM second) {
    switch (message) {
        case TVM_INSERTITEM:
            return Insert(view, reinterpret_cast<const TVINSERTSTRUCT*>(second));
        case TVM_GETNEXTITEM:
            return Next(view, first, second);
        case TVM_EXPAND: {
            HostTreeItem* item = Item(view, second);
            if (!item) return 0;
            if (first == TVE_EXPAND) item->state |= TVIS_EXPANDED;
            if (first == TVE_COLLAPSE) item->state &= ~TVIS_EXPANDED;
            if (first == TVE_TOGGLE) item->state ^= TVIS_EXPANDED;
            // Tells that the item exists, even when its expanded bit already had the wanted value.
            return 1;
        }
        case TVM_SELECTITEM: {
            // A null handle clears the caret or the first visible item. A handle that is not null
            // but unknown is refused, so the old choice stays.
            HostTreeItem* item = second ? Item(view, second) : nullptr;
            if (second && !item) return 0;
            if (first == TVGN_FIRSTVISIBLE) view.firstVisible = item;
            else if (first == TVGN_CARET) view.caret = item;
            else return 0;
            return 1;
        }
        case TVM_GETITEM: {
            auto* fields = reinterpret_cast<TVITEM*>(second);
            HostTreeItem* item = fields ? Item(view, reinterpret_cast<LPARAM>(fields->hItem)) : nullptr;
            if (!item) return 0;
            if ((fields->mask & TVIF_TEXT) && fields->pszText && fields->cchTextMax > 0) {
                // The buffer size includes the terminator, so one character is held back. With
                // cchTextMax 4 the text "Layer" gives n = min(5, 3) = 3 and the caller gets "Lay".
                const size_t n = std::min(item->text.size(), static_cast<size_t>(fields->cchTextMax - 1));
                std::memcpy(fields->pszText, item->text.data(), n);
                fields->pszText[n] = '\0';
            }
            if (fields->mask & TVIF_PARAM) fields->lParam = item->param;
            if (fields->mask & TVIF_STATE) fields->state = item->state & fields->stateMask;
            return 1;
        }
        case TVM_SETITEM: {
            const auto* fields = reinterpret_cast<const TVITEM*>(second);
            HostTreeItem* item = fields ? Item(view, reinterpret_cast<LPARAM>(fields->hItem)) : nullptr;
            if (!item) return 0;
            ApplyItem(*item, *fields);
            return 1;
        }
        case TVM_GETITEMSTATE: {
            // This message carries the item in the first parameter and the mask in the second,
            // unlike the expand and select cases.
            HostTreeItem* item = Item(view, static_cast<LPARAM>(first));
            return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(second)) : 0;
        }
        case TVM_GETCOUNT:
            return static_cast<LRESULT>(view.items.size());
        default:
            return 0;
    }
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

// Naming only the state in mask leaves text and value alone, and stateMask limits the change to
// the tick, so an expanded item stays expanded.
void GTreeCtrl::mark_item(HTREEITEM item, bool mark) {
    TVITEM fields;
    fields.mask = TVIF_STATE;
    fields.hItem = item;
    fields.stateMask = TVIS_SELECTED;
    fields.state = mark ? TVIS_SELECTED : 0;
    SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&fields));
}

// Walks the flat list of owned items, so nested items and those under collapsed parents are
// reached too. Marking changes states only and never the list, which keeps the loop valid.
void GTreeCtrl::mark_all(bool mark) {
    if (HostControl* control = Control(); control && control->tree)
        for (const auto& item : control->tree->items) mark_item(item.get(), mark);
}

// Each item's own tick is read just before it is set to the opposite: state 0x22 becomes 0x20, and
// 0x20 becomes 0x22.
void GTreeCtrl::invert_all_marks() {
    if (HostControl* control = Control(); control && control->tree)
        for (const auto& item : control->tree->items) mark_item(item.get(), !(item->state & TVIS_SELECTED));
}

// The flag is only stored on the view; mark_item and its relatives do not consult it, so code can
// still tick items when the user may not. Without an attached tree the call has no effect.
void GTreeCtrl::allow_mark(bool allow) {
    if (HostControl* control = Control(); control && control->tree) control->tree->allowMark = allow;
}

void GTreeCtrl::unmark_all_items_on_click(bool unmark) {
    if (HostControl* control = Control(); control && control->tree) control->tree->unmarkAllOnClick = unmark;
}
