#include "platform/host/CWnd.h"

#include "platform/host/CTreeCtrl.h"

CWnd::CWnd() = default;

CWnd::~CWnd() = default;

LRESULT CWnd::SendMessage(UINT message, WPARAM first, LPARAM second) {
    if (!control_) return 0;
    if (control_->tree) return TreeViewMessage(*control_->tree, message, first, second);
    return ListMessage(*control_, message, first, second);
}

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
        return static_cast<LRESULT>(control.strings.size() - 1);
    }
    if ((list && message == LB_GETCOUNT) || (combo && message == CB_GETCOUNT))
        return static_cast<LRESULT>(control.strings.size());
    return 0;
}
