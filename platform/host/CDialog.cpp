/*
 * Runs dialogs on control records copied from a template, with plain windows created beside them.
 * Open builds the records, OnInitDialog loads them from the dialog's fields, and OnOK reads them
 * back before the dialog closes. Both transfers pass through UpdateData and DoDataExchange, where
 * DDX functions move values in the direction of the exchange and DDV functions check them; a
 * refusal throws and is caught in UpdateData. Closing only stores the result and clears the open
 * flag, so records and windows last until the next build or destruction.
 */
#include "platform/host/CDialog.h"

#include <cmath>

#include "base/LocaleFreeNumbers.h"
#include "platform/host/GString.h"
#include "platform/host/HostModule.h"
#include "platform/host/HostModuleInternal.h"
#include "platform/host/HostUi.h"
#include "platform/win32/Win32Window.h"

CUserException::~CUserException() = default;

void CDataExchange::Fail() { throw CUserException(); }

CDialog::CDialog(HINSTANCE instance, UINT templateId, CWnd* parent)
    : instance_(instance), templateId_(templateId), parent_(parent) {}

CDialog::~CDialog() { DestroyWindows(); }

namespace {

constexpr char kDialogClass[] = "HostDialog";
constexpr char kControlClass[] = "HostDialogControl";

// Both classes, registered on first use (again after a state reset).
void RegisterWindowClasses() {
    for (const char* name : {kDialogClass, kControlClass}) {
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = name;
        RegisterClassA(&windowClass);  // 0 when it is there already
    }
}

}  // namespace

// Only the windows go; the control records stay, with their window pointers cleared so that none
// refers to a destroyed window.
void CDialog::DestroyWindows() {
    ForgetDlgItems();
    if (m_hWnd) DestroyWindow(m_hWnd);  // and the controls' with it
    m_hWnd = nullptr;
    for (const auto& control : controls_) control->window = nullptr;
}

HostControl* CDialog::ControlOfWindow(HWND window) const {
    for (const auto& control : controls_)
        if (control->window == window) return control.get();
    return nullptr;
}

void CDialog::BuildControls() {
    // Attached windows refer to control records, so they are detached before the records are
    // cleared below.
    for (CWnd* window : attached_) window->AttachControl(nullptr);
    attached_.clear();
    DestroyWindows();
    controls_.clear();
    caption_.clear();
    const HostDialogCopy* dialog = FindDialogTemplate(instance_, templateId_);
    if (!dialog) return;
    caption_ = dialog->caption;
    RegisterWindowClasses();
    HWND parent = parent_ ? parent_->m_hWnd : nullptr;
    // Without a parent window the dialog is a popup, since a child window needs a parent.
    m_hWnd = CreateWindowExA(0, kDialogClass, caption_.c_str(), parent ? WS_CHILD : WS_POPUP, 0, 0, 0, 0, parent,
                             nullptr, instance_, nullptr);
    for (const HostControlCopy& resource : dialog->controls) {
        auto control = std::make_unique<HostControl>();
        control->kind = resource.kind;
        control->id = resource.id;
        control->text = resource.text;
        control->style = resource.style;
        if (resource.kind == HostControlKind::TreeView) control->tree = std::make_unique<HostTreeView>();
        // If the dialog window could not be created, the records are still built, each with a null
        // window.
        if (m_hWnd)
            control->window = CreateWindowExA(0, kControlClass, control->text.c_str(), WS_CHILD, 0, 0, 0, 0, m_hWnd,
                                              reinterpret_cast<HMENU>(uintptr_t{resource.id}), instance_, nullptr);
        controls_.push_back(std::move(control));
    }
}

bool CDialog::Open() {
    if (!FindDialogTemplate(instance_, templateId_)) return false;
    BuildControls();
    open_ = true;
    result_ = IDCANCEL;
    return true;
}

void CDialog::Reset(HINSTANCE instance, UINT templateId, CWnd* parent) {
    instance_ = instance;
    templateId_ = templateId;
    parent_ = parent;
}

// Answers -1 without a template, otherwise what EndDialog stored. OnInitDialog may already have
// ended the dialog, in which case it is not run. If the run returns with the dialog still open,
// OnCancel gets its chance, and the last EndDialog covers an override that does not close it.
int32_t CDialog::DoModal() {
    if (!Open()) return -1;
    OnInitDialog();
    if (open_) TheHostUi().RunDialog(*this);
    if (open_) OnCancel();
    if (open_) EndDialog(IDCANCEL);
    return result_;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::OnCommand(WPARAM first, LPARAM) {
    // The id is the low 16 bits: 0x10001 counts as 1, whatever the upper half carries.
    const auto id = static_cast<int32_t>(first & 0xFFFF);
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnOK() {
    if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        // A refusal ends the exchange midway. Fields exchanged before it keep their new values;
        // nothing is rolled back.
        return FALSE;
    }
    return TRUE;
}

void CDialog::EndDialog(int32_t result) {
    result_ = result;
    open_ = false;
}

HostControl* CDialog::FindControl(uint32_t id) const {
    for (const auto& control : controls_)
        if (control->id == id) return control.get();
    return nullptr;
}

bool CDialog::PressButton(uint32_t id) {
    const HostControl* control = FindControl(id);
    if (!open_ || !control ||
        (control->kind != HostControlKind::PushButton && control->kind != HostControlKind::DefaultPushButton))
        return false;
    // A control without a window has no enabled state to ask for and counts as enabled.
    if (control->window && !IsWindowEnabled(control->window)) return false;
    OnCommand(id, 0);
    return true;
}

bool CDialog::GetDlgItemText(uint32_t id, CString& text) const {
    const HostControl* control = FindControl(id);
    // An unknown id empties text; only the false answer tells it from a control with no text.
    text = control ? control->text.c_str() : "";
    return control != nullptr;
}

bool CDialog::SetDlgItemText(uint32_t id, const char* text) {
    HostControl* control = FindControl(id);
    if (!control) return false;
    control->text = text ? text : "";
    return true;
}

UINT CDialog::IsDlgButtonChecked(uint32_t id) const {
    const HostControl* control = FindControl(id);
    return control ? static_cast<UINT>(control->check) : 0;
}

bool CDialog::CheckDlgButton(uint32_t id, UINT check) {
    HostControl* control = FindControl(id);
    if (!control) return false;
    // Stored as 0 or 1, so a check value of 2 becomes 1.
    control->check = check ? 1 : 0;
    return true;
}

GDialog::GDialog(HINSTANCE instance, UINT templateId, CWnd* parent) : CDialog(instance, templateId, parent) {}

GDialog::~GDialog() = default;

BOOL GDialog::Create(HINSTANCE instance, UINT templateId, CWnd* parent) {
    // Checked before Reset, so a failed call leaves the dialog's present template and windows as
    // they were. On success the dialog is set up but not run.
    if (!FindDialogTemplate(instance, templateId)) return FALSE;
    Reset(instance, templateId, parent);
    Open();
    OnInitDialog();
    return TRUE;
}

namespace {

HostControl* ExchangeControl(CDataExchange* exchange, int32_t id) {
    // A negative id is turned away first, as the cast would make -1 into 4294967295.
    if (!exchange || !exchange->m_pDlgWnd || id < 0) return nullptr;
    return exchange->m_pDlgWnd->FindControl(static_cast<uint32_t>(id));
}

// Shows the class library's message (host text id, formatted) and fails.
template <typename... Arguments>
[[noreturn]] void Refuse(CDataExchange* exchange, uint32_t id, Arguments... arguments) {
    GString text;
    text.format(nullptr, id, arguments...);
    // The message comes before Fail, whose throw leaves the calling DDX or DDV function and the
    // rest of the exchange.
    GMessageBox(kHostStyleExclamation, text.str);
    exchange->Fail();
}

}  // namespace

void DDX_Control(CDataExchange* exchange, int32_t id, CWnd& control) {
    HostControl* record = ExchangeControl(exchange, id);
    // Repeated exchanges come through here again; a window already on this record is left alone,
    // so attached_ gets no second entry for it.
    if (!record || control.Control() == record) return;
    control.AttachControl(record);
    exchange->m_pDlgWnd->attached_.push_back(&control);
}

void DDX_Check(CDataExchange* exchange, int32_t id, int32_t& value) {
    HostControl* control = ExchangeControl(exchange, id);
    if (!control) return;
    if (exchange->m_bSaveAndValidate) {
        value = control->check;
    } else {
        control->check = value ? 1 : 0;
    }
}

void DDX_Text(CDataExchange* exchange, int32_t id, CString& value) {
    HostControl* control = ExchangeControl(exchange, id);
    if (!control) return;
    if (exchange->m_bSaveAndValidate) {
        value = control->text.c_str();
    } else {
        control->text = static_cast<const char*>(value);
    }
}

void DDX_Text(CDataExchange* exchange, int32_t id, long& value) {
    HostControl* control = ExchangeControl(exchange, id);
    if (!control) return;
    if (!exchange->m_bSaveAndValidate) {
        char text[32];
        FormatText(text, sizeof text, "%ld", value);
        control->text = text;
        return;
    }
    const char* first = control->text.c_str();
    const char* last = first + control->text.size();
    int64_t number = 0;
    const char* end = ParseInteger(first, last, number);
    while (end && end < last && (*end == ' ' || *end == '\t')) ++end;
    // Blanks after the number were skipped above, so "12 " passes and "12x" is refused. value is
    // assigned only past this check and keeps its old number on refusal.
    if (!end || end != last) Refuse(exchange, kHostTextNotInteger);
    value = static_cast<long>(number);
}

void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum) {
    // Nothing is checked while loading. When saving, the call belongs after the DDX call that
    // fills value.
    if (!exchange || !exchange->m_bSaveAndValidate) return;
    // Both bounds are allowed: a range of 1 to 10 takes 10 and refuses 11.
    if (value < minimum || value > maximum) Refuse(exchange, kHostTextIntegerRange, minimum, maximum);
}

GDouble::GDouble(double value) : m_value(value) {}

GDouble& GDouble::operator=(double value) {
    m_value = value;
    return *this;
}

void DDX_Double(CDataExchange* exchange, int32_t id, GDouble& value) {
    HostControl* control = ExchangeControl(exchange, id);
    if (!control) return;
    if (!exchange->m_bSaveAndValidate) {
        char text[64];
        FormatText(text, sizeof text, "%.*g", kDoubleDigits, static_cast<double>(value));
        control->text = text;
        return;
    }
    const char* first = control->text.c_str();
    const char* last = first + control->text.size();
    double number = 0.0;
    NumberSyntax syntax;
    syntax.hex = false;
    const char* end = ParseDouble(first, last, number, syntax);
    while (end && end < last && (*end == ' ' || *end == '\t')) ++end;
    // Infinity and NaN are refused even when the text was read to its end.
    if (!end || end != last || !std::isfinite(number)) Refuse(exchange, kHostTextNotNumber);
    value = number;
}

void DDV_MinMaxDouble(CDataExchange* exchange, double value, double minimum, double maximum) {
    if (!exchange || !exchange->m_bSaveAndValidate) return;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(value >= minimum && value <= maximum)) Refuse(exchange, kHostTextNumberRange, minimum, maximum);
}
