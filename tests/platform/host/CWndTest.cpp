/*
 * Sends list box and combo box messages through a CWnd to an attached HostControl and checks the
 * strings that control holds. A message acts only on a control of its own kind; otherwise it
 * returns 0 and changes nothing.
 */
#include "platform/host/CWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LPARAM Text(const char* text) { return reinterpret_cast<LPARAM>(text); }

TEST(CWndTest, ListAndComboBoxesKeepTheirStrings) {
    struct Kind {
        const char* label;
        HostControlKind kind;
        UINT reset, add, count;
        LRESULT error;
    };
    // Both kinds must behave alike, so one loop runs the same steps with each kind's own message
    // numbers and error value.
    const Kind kinds[] = {
        {"list box", HostControlKind::ListBox, LB_RESETCONTENT, LB_ADDSTRING, LB_GETCOUNT, LB_ERR},
        {"combo box", HostControlKind::ComboBox, CB_RESETCONTENT, CB_ADDSTRING, CB_GETCOUNT, CB_ERR},
    };
    for (const Kind& k : kinds) {
        HostControl control;
        control.kind = k.kind;
        CWnd window;
        window.AttachControl(&control);
        EXPECT_EQ(window.SendMessage(k.add, 0, Text("zeta")), 0) << k.label;
        EXPECT_EQ(window.SendMessage(k.add, 0, Text("alpha")), 1) << k.label;  // not sorted
        // A null string gets the error value and is not stored, so the count below stays 2.
        EXPECT_EQ(window.SendMessage(k.add, 0, 0), k.error) << k.label;
        EXPECT_EQ(window.SendMessage(k.count), 2) << k.label;
        EXPECT_EQ(control.strings, (std::vector<std::string>{"zeta", "alpha"})) << k.label;
        EXPECT_EQ(window.SendMessage(k.reset), 0) << k.label;
        EXPECT_TRUE(control.strings.empty()) << k.label;
        EXPECT_EQ(window.SendMessage(k.add, 0, Text("again")), 0) << k.label;
    }
    // One kind's messages mean nothing to the other, nor to an edit control.
    HostControl list;
    list.kind = HostControlKind::ListBox;
    HostControl edit;
    edit.kind = HostControlKind::Edit;
    CWnd listWindow, editWindow, detached;
    listWindow.AttachControl(&list);
    editWindow.AttachControl(&edit);
    // 0 is also the index of a first string, so only the empty lists below prove that nothing was
    // added.
    EXPECT_EQ(listWindow.SendMessage(CB_ADDSTRING, 0, Text("x")), 0);
    EXPECT_EQ(editWindow.SendMessage(LB_ADDSTRING, 0, Text("x")), 0);
    EXPECT_EQ(detached.SendMessage(LB_ADDSTRING, 0, Text("x")), 0);
    EXPECT_TRUE(list.strings.empty());
    EXPECT_TRUE(edit.strings.empty());
}

}  // namespace
