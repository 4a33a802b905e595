// CWnd: a control object of the class library, attached to a control of a
// headless dialog (DDX_Control). SendMessage hands a message to the
// attached control: tree views answer the TVM_* messages of CTreeCtrl.h,
// list and combo boxes the LB_* and CB_* messages of HostControl.h;
// anything else, or a window attached to nothing, answers 0.
//
// A dialog's controls live until the dialog is destroyed or run again; a
// control object must not be used after that.
#pragma once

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
    void AttachControl(HostControl* control) { control_ = control; }

private:
    HostControl* control_ = nullptr;
};
