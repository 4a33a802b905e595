// Property pages of the host's property editor, and the host's controls.
//
// A PEPage is a page (GDialog::Create makes it a child window of its
// parent from a module's dialog template) that a node of the property
// editor shows (GEditorHandler.h). Its handler, set when the editor opens
// it, is the node that owns it; Apply runs the handler's get_data (the
// host's: the saving exchange, whose failed check shows the class
// library's message and leaves the page as it was) and answers whether it
// passed. Pages answer their messages through OnCommand (the class
// library's message map): a page passes what it does not handle to its
// base. disable_page and enable_page disable and enable the page's window.
//
// wnd_track_pair binds a control to an animation track; the pairs are kept
// for the host program (TrackPairs). Showing the animated value in the
// control and keying it on change are not performed here.
//
// MaterialTitleDlg is the host's material page: the material's name (edit
// 14138) and the checker-board background (check box 14241) are its data;
// the material preview (button 14086, combo box 14240, the background
// group) is not drawn here.
//
// GCheckBoxCtrl, GEditCtrl and GNumEditCtrl are the host's control objects,
// attached to a page's controls with DDX_Control (CWnd.h).
#pragma once

#include <utility>
#include <vector>

#include "platform/host/CDialog.h"
#include "platform/host/GRTTIObject.h"
#include "platform/host/HostExport.h"

class GAnimationTrack;
class GEditorHandler;

class HOST_EXPORT PEPage : public GDialog, public GRTTIObject {
    G_RTTI_DECLARE(PEPage);

public:
    explicit PEPage(UINT dialogId = 0, CWnd* parent = nullptr);
    ~PEPage() override;

    void DoDataExchange(CDataExchange* exchange) override;
    void wnd_track_pair(CWnd& control, GAnimationTrack& track);
    virtual void disable_page();
    virtual void enable_page();

    GEditorHandler* handler() const { return handler_; }
    void set_handler(GEditorHandler* handler) { handler_ = handler; }
    // The handler's get_data; false when the page's data was refused or the
    // page has no handler.
    bool Apply();
    const std::vector<std::pair<CWnd*, GAnimationTrack*>>& TrackPairs() const { return tracks_; }

private:
    GEditorHandler* handler_ = nullptr;
    std::vector<std::pair<CWnd*, GAnimationTrack*>> tracks_;
};

inline constexpr UINT kMaterialNameEditId = 14138;
inline constexpr UINT kMaterialCheckerBoardId = 14241;

class HOST_EXPORT MaterialTitleDlg : public PEPage {
    G_RTTI_DECLARE(MaterialTitleDlg);

public:
    explicit MaterialTitleDlg(GEditorHandler* handler = nullptr, CWnd* parent = nullptr);
    ~MaterialTitleDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;

    CString m_materialName;
    int32_t m_checkerBoard = 0;
};

class HOST_EXPORT GCheckBoxCtrl : public CWnd {};
class HOST_EXPORT GEditCtrl : public CWnd {};
class HOST_EXPORT GNumEditCtrl : public GEditCtrl {};
