// The controls of a headless dialog.
//
// DoModal builds one HostControl per control of the dialog's template; the
// data exchange, the attached control objects (CWnd.h) and the user
// interface read and change them. An edit control keeps its text, a check
// box its check (0 or 1), a tree view its items, a list or combo box its
// strings. A tree item's handle
// (HTREEITEM) is the address of its record; handles given to a tree view
// are checked against its items before use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/host/HostExport.h"
#include "platform/host/HostResources.h"
#include "platform/host/HostTypes.h"

struct HostTreeItem {
    HostTreeItem* parent = nullptr;
    std::string text;
    LPARAM param = 0;
    uint32_t state = 0;  // TVIS_* bits (CTreeCtrl.h)
    std::vector<HostTreeItem*> children;
    // Its index among its siblings (its parent's children or the roots),
    // kept on every insertion so that the next and previous sibling are
    // found without a search.
    size_t position = 0;
};

struct HostTreeView {
    std::vector<std::unique_ptr<HostTreeItem>> items;  // in insertion order
    std::vector<HostTreeItem*> roots;
    std::unordered_set<const HostTreeItem*> handles;  // the valid handles
    HostTreeItem* firstVisible = nullptr;
    HostTreeItem* caret = nullptr;
    bool allowMark = false;         // the user may tick items
    bool unmarkAllOnClick = false;  // a click unticks the others first

    bool IsItem(const HostTreeItem* item) const { return item && handles.count(item) != 0; }
};

struct HostControl {
    HostControlKind kind = HostControlKind::Static;
    uint32_t id = 0;
    std::string text;
    int32_t check = 0;
    uint32_t style = 0;
    std::unique_ptr<HostTreeView> tree;  // tree views only
    std::vector<std::string> strings;    // list and combo boxes, in order
    HWND window = nullptr;               // its child window of the dialog's
};

// List and combo box messages: RESETCONTENT empties the strings (answers
// 0); ADDSTRING appends the text that the second parameter points at and
// answers its index (strings are kept in the order added: the sorting
// styles are not performed), or LB_ERR / CB_ERR for a null text; GETCOUNT
// answers the count. Other messages answer 0; the messages of one kind of
// box sent to the other answer 0 too.
inline constexpr UINT LB_ADDSTRING = 0x0180;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr LRESULT LB_ERR = -1;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr LRESULT CB_ERR = -1;

LRESULT ListMessage(HostControl& control, UINT message, WPARAM first, LPARAM second);
