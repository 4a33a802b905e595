#include "platform/host/CWnd.h"

#include "platform/host/CTreeCtrl.h"

CWnd::CWnd() = default;

CWnd::~CWnd() = default;

LRESULT CWnd::SendMessage(UINT message, WPARAM first, LPARAM second) {
    if (control_ && control_->tree) return TreeViewMessage(*control_->tree, message, first, second);
    return 0;
}
