// The "Hierarchy Selection" dialog (template 10010): the scene's objects as a
// tree whose items the user ticks, with "&All", "&None" and "&Invert".
//
// The dialog shows the items of a list it does not own, in list order, each
// under the tree item of its parent index (a parent comes before its
// children; any other parent index puts the item at the root). An item
// starts ticked when tickAll is set or its selected flag is. Only OK writes
// the ticks back, as the items' selected flags; Cancel leaves the list as
// it was.
#pragma once

#include <cstdint>

#include "host/ObjectEnumeration.h"
#include "platform/host/CDialog.h"
#include "platform/host/CTreeCtrl.h"
#include "platform/host/TGVector.h"

namespace Voriz {

inline constexpr int32_t kSelectionTree = 10026;
inline constexpr int32_t kSelectionAllButton = 3;
inline constexpr int32_t kSelectionNoneButton = 4;
inline constexpr int32_t kSelectionInvertButton = 5;
inline constexpr long kSelectionHandleGrowStep = 4;

class CHierarchySelectionDlg : public GDialog {
public:
    CHierarchySelectionDlg(HINSTANCE instance, ObjectTreeItemList* items, uint8_t tickAll, CWnd* parent = nullptr);
    ~CHierarchySelectionDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM first, LPARAM second) override;

    GTreeCtrl tree;
    ObjectTreeItemList* items;
    uint8_t tickAll;
    // The tree item of list item i at position i.
    TGVector<HTREEITEM> handles{kSelectionHandleGrowStep};

private:
    // The tree from the list, ticked, expanded and scrolled to its top.
    void FillTree();
    void ExpandFrom(HTREEITEM item);
};

}  // namespace Voriz
