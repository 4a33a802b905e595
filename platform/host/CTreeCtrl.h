// Tree views: the TVM_* messages, CTreeCtrl and the host's GTreeCtrl.
//
// A headless tree view answers:
//   TVM_INSERTITEM   lParam TVINSERTSTRUCT*: a new item under hParent
//                    (TVI_ROOT or an item), after hInsertAfter (TVI_FIRST,
//                    TVI_LAST or a child of that parent); text, value and
//                    state as the item's mask says. Its handle, or null.
//   TVM_GETNEXTITEM  wParam TVGN_ROOT, TVGN_NEXT, TVGN_PREVIOUS,
//                    TVGN_PARENT, TVGN_CHILD, TVGN_FIRSTVISIBLE or
//                    TVGN_CARET, lParam an item: that item's relative, or null.
//   TVM_EXPAND       wParam TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE: the item's
//                    TVIS_EXPANDED bit; nonzero when the item exists.
//   TVM_SELECTITEM   wParam TVGN_CARET or TVGN_FIRSTVISIBLE: the item becomes
//                    the caret, or the item scrolled to the top. The caret
//                    leaves item states alone (no view to draw it in).
//   TVM_GETITEM, TVM_SETITEM  lParam TVITEM*: text, value and state.
//   TVM_GETITEMSTATE wParam an item, lParam a mask: its state bits.
//   TVM_GETCOUNT     the number of items.
// A handle that is not one of the view's items gets 0 (or null).
//
// GTreeCtrl ticks items: a tick is the item state TVIS_SELECTED.
#pragma once

#include <cstdint>

#include "platform/host/CWnd.h"
#include "platform/host/HostControl.h"
#include "platform/host/HostExport.h"

using HTREEITEM = HostTreeItem*;

inline constexpr UINT TVM_INSERTITEM = 0x1100;
inline constexpr UINT TVM_EXPAND = 0x1102;
inline constexpr UINT TVM_GETCOUNT = 0x1105;
inline constexpr UINT TVM_GETNEXTITEM = 0x110A;
inline constexpr UINT TVM_SELECTITEM = 0x110B;
inline constexpr UINT TVM_GETITEM = 0x110C;
inline constexpr UINT TVM_SETITEM = 0x110D;
inline constexpr UINT TVM_GETITEMSTATE = 0x1127;

inline constexpr UINT TVIF_TEXT = 0x1;
inline constexpr UINT TVIF_PARAM = 0x4;
inline constexpr UINT TVIF_STATE = 0x8;

inline constexpr UINT TVIS_SELECTED = 0x2;
inline constexpr UINT TVIS_EXPANDED = 0x20;

inline constexpr UINT TVGN_ROOT = 0x0;
inline constexpr UINT TVGN_NEXT = 0x1;
inline constexpr UINT TVGN_PREVIOUS = 0x2;
inline constexpr UINT TVGN_PARENT = 0x3;
inline constexpr UINT TVGN_CHILD = 0x4;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x5;
inline constexpr UINT TVGN_CARET = 0x9;

inline constexpr UINT TVE_COLLAPSE = 0x1;
inline constexpr UINT TVE_EXPAND = 0x2;
inline constexpr UINT TVE_TOGGLE = 0x3;

// The pseudo-handles of insertion.
inline HTREEITEM TreeViewPseudoItem(intptr_t value) { return reinterpret_cast<HTREEITEM>(value); }
inline const HTREEITEM TVI_ROOT = TreeViewPseudoItem(-0x10000);
inline const HTREEITEM TVI_FIRST = TreeViewPseudoItem(-0x0FFFF);
inline const HTREEITEM TVI_LAST = TreeViewPseudoItem(-0x0FFFE);

struct TVITEM {
    UINT mask = 0;
    HTREEITEM hItem = nullptr;
    UINT state = 0;
    UINT stateMask = 0;
    char* pszText = nullptr;
    int32_t cchTextMax = 0;
    LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent = nullptr;
    HTREEITEM hInsertAfter = nullptr;
    TVITEM item;
};

// Handles one message for a tree view (above).
HOST_EXPORT LRESULT TreeViewMessage(HostTreeView& view, UINT message, WPARAM first, LPARAM second);

class HOST_EXPORT CTreeCtrl : public CWnd {
public:
    UINT GetItemState(HTREEITEM item, UINT mask);
};

class HOST_EXPORT GTreeCtrl : public CTreeCtrl {
public:
    // Ticks (true) or unticks item.
    void mark_item(HTREEITEM item, bool mark);
    void mark_all(bool mark);
    void invert_all_marks();
    // Whether the user may tick items, and whether a click unticks every
    // other item: kept for the user interface, which applies them.
    void allow_mark(bool allow);
    void unmark_all_items_on_click(bool unmark);
};
