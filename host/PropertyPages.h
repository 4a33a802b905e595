// The property pages of the live mesh and its materials, made by the editor
// handlers (EditorHandlers.h) from the module's dialog templates:
//
// - CVorizSceneDlg (Voriz File page, 14377): the bound file with "Load...",
//   "Reload" and "Remove", the Voriz frame (0 to 20000) "of" the scene's
//   frame count, the import scale (0.01 to 100000), "Load on project open",
//   "Rotate model", "Loop animation" and the scene's statistics.
// - CVorizObjectListDlg (object list page, 14379): the names of the listed
//   objects, "Select..." and "Don't import selected objects".
// - CVorizMaterialTableDlg (material table page, 14097): the labels of the
//   mesh's materials and "Substitute materials".
// - CVorizMaterialDlg (material page, 14016): the host's material title page
//   with the Voriz object and material names, "Editable" and "Reload".
//
// The pages exchange their values in a fixed order, which is the order in
// which the host reports the first value out of range: on the Voriz File
// page "Loop animation", "Rotate model", "Load on project open", the scale,
// the frame, then the read-only texts. Filling a page also enables its
// buttons: "Load..." for a live mesh, "Reload" and "Remove" once it has a
// file, "Select..." once its scene is loaded, the material's "Reload" once a
// build stored its Voriz record.
//
// Buttons act on the mesh at once. "Load...", "Remove" and "Select..." go
// through the undoable commands (KimbrelCommands.h): "Load..." records its
// command even when the open failed, "Select..." only when the user chose.
// The Voriz File page's "Reload" is not undoable: it follows a moved file,
// reads the file afresh (other meshes of the same file keep their scene) and
// rebuilds. The material's "Reload" replaces the material's entries by one
// built from its record, as one undoable macro. Every failure is shown once
// in a message box with the mesh's error text.
//
// Exchanges and buttons are entries the host calls: they run inside the
// engine boundary. An exception refuses the exchange or ends the button's
// work; a refused value goes on to the host as its data validation.
#pragma once

#include <cstdint>

#include "platform/host/PEPage.h"

class KimbrelHandler;
class VorizObjectListHandler;

namespace Voriz {

class KimbrelMesh;

// Voriz File page.
inline constexpr int32_t kSceneFileEdit = 1008;
inline constexpr int32_t kSceneLoadButton = 1010;
inline constexpr int32_t kSceneReloadButton = 1011;
inline constexpr int32_t kSceneRemoveButton = 1012;
inline constexpr int32_t kSceneFrameEdit = 1007;
inline constexpr int32_t kSceneFrameCountEdit = 1013;
inline constexpr int32_t kSceneScaleEdit = 1009;
inline constexpr int32_t kScenePreloadCheck = 1014;
inline constexpr int32_t kSceneRotateCheck = 1006;
inline constexpr int32_t kSceneLoopCheck = 1005;
inline constexpr int32_t kSceneStatisticsEdit = 1004;
inline constexpr double kSceneFrameMin = 0.0;
inline constexpr double kSceneFrameMax = 20000.0;
inline constexpr double kSceneScaleMin = 0.01;
inline constexpr double kSceneScaleMax = 100000.0;
inline constexpr char kSceneFileFilter[] = "Voriz 3.0/4.0 file (*.pz3)|*.pz3||";
inline constexpr char kSceneFileTitle[] = "Select file to import";

// Object list page.
inline constexpr int32_t kObjectList = 1012;
inline constexpr int32_t kObjectSelectButton = 1013;
inline constexpr int32_t kObjectExcludeCheck = 1014;

// Material table page.
inline constexpr int32_t kMaterialTableList = 14464;
inline constexpr int32_t kMaterialSubstituteCheck = 1015;

// Material page.
inline constexpr int32_t kMaterialObjectEdit = 14139;
inline constexpr int32_t kMaterialVorizNameEdit = 14140;
inline constexpr int32_t kMaterialEditableCheck = 1016;
inline constexpr int32_t kMaterialReloadButton = 1017;
inline constexpr int32_t kMaterialPreviewShapes = 14240;
inline constexpr const char* kPreviewShapeNames[] = {"Sphere", "Cube", "3D Flurrow", "Tree trunk", "Leaf", "Needles"};
// The mask of the material reload's steps.
inline constexpr unsigned long kMaterialReloadMask = 512;

class CVorizSceneDlg : public PEPage {
public:
    explicit CVorizSceneDlg(KimbrelHandler* handler);
    ~CVorizSceneDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM first, LPARAM second) override;

    KimbrelHandler* m_handler;
    GNumEditCtrl m_frameControl;
    GNumEditCtrl m_scaleControl;
    CString m_fileName;
    GDouble m_frame = 0.0;
    GDouble m_frameCount = 0.0;
    GDouble m_scale = 1.0;
    int32_t m_preload = 0;
    int32_t m_rotate = 1;
    int32_t m_loop = 0;
    CString m_statistics;

private:
    KimbrelMesh* Mesh() const;
    void OnLoad();
    void OnReload();
    void OnRemove();
};

class CVorizObjectListDlg : public PEPage {
public:
    explicit CVorizObjectListDlg(VorizObjectListHandler* handler);
    ~CVorizObjectListDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM first, LPARAM second) override;

    VorizObjectListHandler* m_handler;
    CWnd m_list;
    int32_t m_exclude = 0;

private:
    void OnSelect();
};

class CVorizMaterialTableDlg : public PEPage {
public:
    CVorizMaterialTableDlg();
    ~CVorizMaterialTableDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;

    CWnd m_list;
    int32_t m_substitute = 0;
};

class CVorizMaterialDlg : public MaterialTitleDlg {
public:
    // The page's type record; it has no metaclass (never made by name).
    static const type_info gTypeInfo_;
    const type_info& getTypeInfo_() const override;
    void* cast_to_(const type_info& type) override;

    explicit CVorizMaterialDlg(GEditorHandler* handler);
    ~CVorizMaterialDlg() override;

    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnCommand(WPARAM first, LPARAM second) override;

    CString m_objectName;
    CString m_materialName;
    int32_t m_editable = 0;

private:
    void OnReload();
};

// Shows the mesh's error text in a message box (style 1).
void ShowMeshError(const KimbrelMesh& mesh);
// A full rebuild at frame for the user: a failure shown in a message box.
void RebuildForUser(KimbrelMesh& mesh, float frame);

// Lists the mesh's objects in the "Hierarchy Selection" dialog, every one
// ticked with tickAll, else those of its selection list. OK: the ticked
// objects become the selection list (true). Cancel leaves the list (false);
// a failed listing is shown in a message box (false).
bool RunHierarchySelection(KimbrelMesh& mesh, bool tickAll);

}  // namespace Voriz
