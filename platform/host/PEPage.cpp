/*
 * Ties a property page to the handler that accepts its data, and moves the material page's two
 * values between controls and members through the dialog's data exchange.
 */
#include "platform/host/PEPage.h"

#include "platform/host/GEditorHandler.h"

G_RTTI_DEFINE(PEPage, "PEPage", nullptr, GRTTIObject)

PEPage::PEPage(UINT dialogId, CWnd* parent) : GDialog(nullptr, dialogId, parent) {}

PEPage::~PEPage() = default;

void PEPage::DoDataExchange(CDataExchange* exchange) { GDialog::DoDataExchange(exchange); }

// Keeps only the two addresses, so control and track must outlive their use through TrackPairs; a
// repeated pair is stored again.
void PEPage::wnd_track_pair(CWnd& control, GAnimationTrack& track) { tracks_.emplace_back(&control, &track); }

void PEPage::disable_page() { EnableWindow(FALSE); }

void PEPage::enable_page() { EnableWindow(TRUE); }

bool PEPage::Apply() { return handler_ && handler_->get_data(*this) != 0; }

G_RTTI_DEFINE(MaterialTitleDlg, "MaterialTitleDlg", nullptr, PEPage)

MaterialTitleDlg::MaterialTitleDlg(GEditorHandler* handler, CWnd* parent) : PEPage(0, parent) { set_handler(handler); }

MaterialTitleDlg::~MaterialTitleDlg() = default;

void MaterialTitleDlg::DoDataExchange(CDataExchange* exchange) {
    PEPage::DoDataExchange(exchange);
    // The direction held by the exchange decides whether these calls fill the control or the
    // member.
    DDX_Text(exchange, static_cast<int32_t>(kMaterialNameEditId), m_materialName);
    DDX_Check(exchange, static_cast<int32_t>(kMaterialCheckerBoardId), m_checkerBoard);
}
