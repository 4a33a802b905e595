// CWnd: a control object of the class library, attached to a control of a
// headless dialog (DDX_Control). SendMessage hands a message to the
// attached control: tree views answer the TVM_* messages of CTreeCtrl.h,
// list and combo boxes the LB_* and CB_* messages of HostControl.h;
// anything else, or a window attached to nothing, answers 0.
//
// A dialog's controls live until the dialog is destroyed or run again; a
// control object must not be used after that.
//
// m_hWnd is the Windows stand-in's window of the object (null until it has
// one): a dialog's own window, or its control's for an attached object.
// GetDlgItem (id) gives an object for the child window of that id (the
// same object each time, kept by this one; null when there is none), and
// EnableWindow enables or disables the window, answering whether it was
// disabled (Win32's GetDlgItem and EnableWindow).
#pragma once

#include <memory>
#include <vector>

#include "platform/host/HostControl.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class HOST_EXPORT CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    LRESULT SendMessage(UINT message, WPARAM first = 0, LPARAM second = 0);
    // The attached control, or null.
    HostControl* Control() const { return control_; }
    void AttachControl(HostControl* control) {
        control_ = control;
        m_hWnd = control ? control->window : nullptr;
    }

    CWnd* GetDlgItem(int32_t id);
    BOOL EnableWindow(BOOL enable = TRUE);

    HWND m_hWnd = nullptr;

protected:
    // The control of a child window, for GetDlgItem's objects (none here).
    virtual HostControl* ControlOfWindow(HWND window) const;
    // Forgets the objects GetDlgItem gave (their windows are going).
    void ForgetDlgItems() { items_.clear(); }

private:
    HostControl* control_ = nullptr;
    std::vector<std::unique_ptr<CWnd>> items_;  // given by GetDlgItem
};
