// Headless modal dialogs: CDialog, the host's GDialog, and data exchange.
//
// DoModal builds the dialog's controls from its template in the module's
// resources (-1 when the module has no such template), runs OnInitDialog
// (whose base runs the loading exchange, UpdateData(FALSE)) and hands the
// open dialog to the installed user interface (HostUi::RunDialog). The user
// interface reads and sets controls (FindControl, GetDlgItemText,
// SetDlgItemText, IsDlgButtonChecked, CheckDlgButton, the tree views'
// items) and presses buttons (PressButton), which runs OnCommand: IDOK runs
// OnOK, IDCANCEL OnCancel, other ids the dialog's own handlers. OnOK runs
// the saving exchange and ends the dialog with IDOK only when it passes; a
// failed check has shown the class library's message through the user
// interface and the dialog stays open. A dialog still open when the user
// interface returns is cancelled. The result is the id the dialog ended
// with. The dialog and each control have a window of the Windows
// stand-in (m_hWnd, the controls' by their ids: GetDlgItem), made with the
// controls and destroyed with the dialog; the dialog's is a child of its
// parent's window when the parent has one. A disabled button cannot be
// pressed.
//
// Data exchange: DDX_Control attaches a control object to a control;
// DDX_Check moves a check (0 or 1); DDX_Text moves a text or a decimal
// integer (saving refuses text that is not one integer, with blanks around
// allowed); DDV_MinMaxLong refuses a saved value outside [min, max]. A
// refusal calls CDataExchange::Fail, which ends the exchange.
// GDouble is a double that a page holds; DDX_Double moves it as text
// (loading writes 15 significant digits; saving refuses text that is not
// one finite decimal number, with blanks around allowed), and
// DDV_MinMaxDouble refuses a saved value outside [min, max] (the limits
// themselves pass), each with the class library's message.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/CString.h"
#include "platform/host/CWnd.h"
#include "platform/host/HostControl.h"
#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

class CDialog;

// Thrown by CDataExchange::Fail; caught by UpdateData.
class HOST_EXPORT CUserException {
public:
    virtual ~CUserException();
};

class HOST_EXPORT CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    [[noreturn]] void Fail();

    BOOL m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

class HOST_EXPORT CDialog : public CWnd {
public:
    CDialog(HINSTANCE instance, UINT templateId, CWnd* parent);
    ~CDialog() override;

    virtual int32_t DoModal();
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* exchange);
    // A command (a pressed button's id in the low word); TRUE when handled.
    virtual BOOL OnCommand(WPARAM first, LPARAM second);
    virtual void OnOK();
    virtual void OnCancel();

    // Runs the exchange: saving (TRUE) or loading; FALSE when refused.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    void EndDialog(int32_t result);

protected:
    // Builds the controls and opens the dialog without running it; false
    // without the template.
    bool Open();
    void Reset(HINSTANCE instance, UINT templateId, CWnd* parent);

public:
    CWnd* GetParent() const { return parent_; }

    // For the user interface.
    bool IsOpen() const { return open_; }
    UINT TemplateId() const { return templateId_; }
    const char* Caption() const { return caption_.c_str(); }
    const std::vector<std::unique_ptr<HostControl>>& Controls() const { return controls_; }
    HostControl* FindControl(uint32_t id) const;
    // False when the dialog is closed or has no enabled push button id.
    bool PressButton(uint32_t id);
    bool GetDlgItemText(uint32_t id, CString& text) const;
    bool SetDlgItemText(uint32_t id, const char* text);
    UINT IsDlgButtonChecked(uint32_t id) const;
    bool CheckDlgButton(uint32_t id, UINT check);

protected:
    HostControl* ControlOfWindow(HWND window) const override;

private:
    void BuildControls();
    void DestroyWindows();

    HINSTANCE instance_;
    UINT templateId_;
    CWnd* parent_;
    bool open_ = false;
    int32_t result_ = IDCANCEL;
    std::string caption_;
    std::vector<std::unique_ptr<HostControl>> controls_;
    std::vector<CWnd*> attached_;  // detached when the controls are rebuilt

    friend void DDX_Control(CDataExchange*, int32_t, CWnd&);
};

// GDialog::Create makes the dialog a page: its controls and windows from
// the template (the window a child of the parent's when the parent has
// one), then OnInitDialog; no user interface runs it and it stays open
// until it ends. False (nothing made) without the template.
class HOST_EXPORT GDialog : public CDialog {
public:
    GDialog(HINSTANCE instance, UINT templateId, CWnd* parent = nullptr);
    ~GDialog() override;

    BOOL Create(HINSTANCE instance, UINT templateId, CWnd* parent);
};

HOST_EXPORT void DDX_Control(CDataExchange* exchange, int32_t id, CWnd& control);
HOST_EXPORT void DDX_Check(CDataExchange* exchange, int32_t id, int32_t& value);
HOST_EXPORT void DDX_Text(CDataExchange* exchange, int32_t id, CString& value);
HOST_EXPORT void DDX_Text(CDataExchange* exchange, int32_t id, long& value);
HOST_EXPORT void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum);

inline constexpr int kDoubleDigits = 15;

class HOST_EXPORT GDouble {
public:
    GDouble(double value = 0.0);  // NOLINT: converts like the host's
    GDouble& operator=(double value);
    operator double() const { return m_value; }  // NOLINT

private:
    double m_value;
};

HOST_EXPORT void DDX_Double(CDataExchange* exchange, int32_t id, GDouble& value);
HOST_EXPORT void DDV_MinMaxDouble(CDataExchange* exchange, double value, double minimum, double maximum);
