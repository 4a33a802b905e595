/*
 * Routes messages from a control object to the control it is attached to, and hands out objects
 * for child windows. SendMessage prefers the tree view when the control has one and otherwise
 * tries the list and combo box messages.
 */
#include "platform/host/CWnd.h"

#include "platform/host/CTreeCtrl.h"
#include "platform/win32/Win32Window.h"

CWnd::CWnd() = default;

CWnd::~CWnd() = default;

HostControl* CWnd::ControlOfWindow(HWND) const { return nullptr; }

CWnd* CWnd::GetDlgItem(int32_t id) {
    HWND child = m_hWnd ? ::GetDlgItem(m_hWnd, id) : nullptr;
    if (!child) return nullptr;
    // Matching by window handle returns the object made earlier, so a pointer a caller kept stays
    // the one in use.
    for (const auto& item : items_)
        if (item->m_hWnd == child) return item.get();
    auto item = std::make_unique<CWnd>();
    item->AttachControl(ControlOfWindow(child));
    // Set after AttachControl, which overwrites m_hWnd and leaves it null when the window has no
    // control.
    item->m_hWnd = child;
    items_.push_back(std::move(item));
    return items_.back().get();
}

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable != 0) ? TRUE : FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM first, LPARAM second) {
    if (!control_) return 0;
    if (control_->tree) return TreeViewMessage(*control_->tree, message, first, second);
    return ListMessage(*control_, message, first, second);
}

// Kind and message are tested together, so a combo box message sent to a list box falls through to
// 0.
LRESULT ListMessage(HostControl& control, UINT message, WPARAM, LPARAM second) {
    const bool list = control.kind == HostControlKind::ListBox;
    const bool combo = control.kind == HostControlKind::ComboBox;
    if ((list && message == LB_RESETCONTENT) || (combo && message == CB_RESETCONTENT)) {
        control.strings.clear();
        return 0;
    }
    if ((list && message == LB_ADDSTRING) || (combo && message == CB_ADDSTRING)) {
        const char* text = reinterpret_cast<const char*>(second);
        if (!text) return list ? LB_ERR : CB_ERR;
        control.strings.emplace_back(text);
        // Answers the index of the added string: 0 for the first, 1 for the second.
        return static_cast<LRESULT>(control.strings.size() - 1);
    }
    if ((list && message == LB_GETCOUNT) || (combo && message == CB_GETCOUNT))
        return static_cast<LRESULT>(control.strings.size());
    return 0;
}
