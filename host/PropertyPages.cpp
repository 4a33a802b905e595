/*
 * Connects the property pages of the mesh and its materials to the objects they edit. The host
 * drives each page through two entries: DoDataExchange moves values between controls and members
 * and, when filling, sets the buttons' state; OnCommand picks out the page's own buttons and
 * passes the rest to the base class. The button handlers fetch the mesh or material from the
 * page's handler at each use and do nothing without one. Undoable work follows one order: make the
 * command, change the mesh, then release the command and run it.
 */
#include "host/PropertyPages.h"

#include <memory>

#include "host/DialogEntry.h"
#include "host/EditorHandlers.h"
#include "host/HierarchySelectionDlg.h"
#include "host/KimbrelCommands.h"
#include "host/KimbrelMesh.h"
#include "host/LoadedSceneCache.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "host/VorizMaterial.h"
#include "platform/host/GeneralCommand.h"
#include "platform/host/HostUi.h"

namespace Voriz {

namespace {

void EnableButton(CWnd& page, int32_t id, bool enable) {
    if (CWnd* button = page.GetDlgItem(id)) button->EnableWindow(enable ? TRUE : FALSE);
}

// Whether another holder shares the scene of the cache.
bool SharedScene(const VorizSceneInterface* scene) {
    // The first cache entry with this scene decides; a scene the cache does not list counts as
    // unshared.
    const LoadedSceneCache& cache = TheLoadedSceneCache();
    for (long i = 0; i < cache.count; ++i)
        if (cache.Entry(i)->sceneInterface == scene) return cache.Entry(i)->users > 1;
    return false;
}

// Reads name anew into mesh, once: the scene it holds under that name is
// read again; a mesh without it (never loaded, or its file moved) opens the
// name, and reads it again only when that handed it a scene another holder
// keeps, which may be older than the file.
bool Reread(KimbrelMesh& mesh, const GFile& name) {
    if (mesh.sceneInterface && mesh.fileName == name.str) return mesh.Reopen();
    if (!mesh.Open(name)) return false;
    // With one user after Open, the scene is this mesh's alone and the result is true without a
    // second read; with two, Reopen runs and its result is returned.
    return !SharedScene(mesh.sceneInterface) || mesh.Reopen();
}

}  // namespace

void ShowMeshError(const KimbrelMesh& mesh) { GMessageBox(kHostStyleError, mesh.errorText.str); }

// The failure is shown but not returned, so callers carry on after it: OnLoad and OnSelect still
// run their command.
void RebuildForUser(KimbrelMesh& mesh, float frame) {
    if (!mesh.Rebuild(frame, true)) ShowMeshError(mesh);
}

bool RunHierarchySelection(KimbrelMesh& mesh, bool tickAll) {
    ObjectTreeItemList items(kTreeItemGrowStep);
    // The list must be filled before the dialog is made, since the dialog works on it through a
    // pointer. It lives only for this call.
    if (!mesh.EnumerateObjects(&items, kHostObjectOptions)) {
        ShowMeshError(mesh);
        return false;
    }
    CHierarchySelectionDlg dialog(gVorizModuleInstance, &items, tickAll ? 1 : 0, nullptr);
    // Leaving here skips ApplySelection, the one step that writes the ticks into the mesh's
    // selection.
    if (dialog.DoModal() != IDOK) return false;
    ApplySelection(items, mesh.collector.selection);
    return true;
}

// --- Voriz File ------------------------------------------------------------------

CVorizSceneDlg::CVorizSceneDlg(KimbrelHandler* handler) : PEPage(kDialogVorizFile), m_handler(handler) {}

CVorizSceneDlg::~CVorizSceneDlg() = default;

// Null when the page has no handler or the handler has no mesh, so each caller tests the result
// once.
KimbrelMesh* CVorizSceneDlg::Mesh() const { return m_handler ? m_handler->mesh() : nullptr; }

void CVorizSceneDlg::DoDataExchange(CDataExchange* exchange) {
    RunPageExchange(exchange, [&] {
        PEPage::DoDataExchange(exchange);
        DDX_Control(exchange, kSceneFrameEdit, m_frameControl);
        DDX_Control(exchange, kSceneScaleEdit, m_scaleControl);
        DDX_Check(exchange, kSceneLoopCheck, m_loop);
        DDX_Check(exchange, kSceneRotateCheck, m_rotate);
        DDX_Check(exchange, kScenePreloadCheck, m_preload);
        DDX_Double(exchange, kSceneScaleEdit, m_scale);
        // Each range check directly follows the exchange of its own edit, because the class
        // library's checks refer to the control exchanged last. On saving, a scale of 0.005 is
        // below 0.01 and is refused before the frame is exchanged.
        DDV_MinMaxDouble(exchange, m_scale, kSceneScaleMin, kSceneScaleMax);
        DDX_Double(exchange, kSceneFrameEdit, m_frame);
        DDV_MinMaxDouble(exchange, m_frame, kSceneFrameMin, kSceneFrameMax);
        DDX_Text(exchange, kSceneFileEdit, m_fileName);
        DDX_Double(exchange, kSceneFrameCountEdit, m_frameCount);
        DDX_Text(exchange, kSceneStatisticsEdit, m_statistics);
        // This return leaves only the lambda. When saving, the values have reached the members and
        // the buttons need no change.
        if (exchange->m_bSaveAndValidate) return;
        const KimbrelMesh* mesh = Mesh();
        // Bound means a file name is set, not that its scene is loaded, so a file that failed to
        // open can still be reloaded or removed.
        const bool bound = mesh && !mesh->vorizFile.empty();
        EnableButton(*this, kSceneLoadButton, mesh != nullptr);
        EnableButton(*this, kSceneReloadButton, bound);
        EnableButton(*this, kSceneRemoveButton, bound);
    });
}

BOOL CVorizSceneDlg::OnCommand(WPARAM first, LPARAM second) {
    // For a command message the low word of the first parameter is the control's id.
    switch (static_cast<int32_t>(first & 0xFFFF)) {
        case kSceneLoadButton: {
            HostEntry([&] { OnLoad(); });
            return TRUE;
        }
        case kSceneReloadButton: {
            HostEntry([&] { OnReload(); });
            return TRUE;
        }
        case kSceneRemoveButton: {
            HostEntry([&] { OnRemove(); });
            return TRUE;
        }
        default: return PEPage::OnCommand(first, second);
    }
}

// The command is recorded whatever the open did, so that undo brings the
// previous file back.
void CVorizSceneDlg::OnLoad() {
    KimbrelMesh* mesh = Mesh();
    if (!mesh) return;
    GFile name(mesh->vorizFile);
    // Read before SetFile, so the rebuild below uses the frame from before the change, whatever
    // SetFile does to it.
    const float frame = mesh->vorizFrame;
    if (MsgBox::FileBox(kSceneFileFilter, kSceneFileTitle, name, 0) != 1) return;
    // Made while the mesh still has its previous file, and only after the file box was confirmed,
    // so cancelling records nothing.
    auto command = std::make_unique<SetKimbrelCommand>(mesh);
    if (mesh->SetFile(name.str, true)) {
        // Only the listed objects are built: ask for them at once.
        if (!mesh->collector.excludeFlag) RunHierarchySelection(*mesh, true);
        // Runs whatever the selection dialog answered: a cancelled choice still leaves a newly
        // opened file to build.
        RebuildForUser(*mesh, frame);
    } else {
        ShowMeshError(*mesh);
    }
    // Until this release an exception above deletes the command without running it; from here on
    // this function no longer owns it.
    command.release()->Do();
}

// Reads the file anew, also while other meshes hold its scene; those keep
// theirs.
void CVorizSceneDlg::OnReload() {
    KimbrelMesh* mesh = Mesh();
    // LocateFile comes before the name is copied, so that the copy follows a moved file.
    if (!mesh || !mesh->LocateFile()) return;
    const GFile name(mesh->vorizFile);
    const float frame = mesh->vorizFrame;
    if (!Reread(*mesh, name))
        ShowMeshError(*mesh);
    else
        RebuildForUser(*mesh, frame);
    // Reached after success and failure alike. The handler is not null here, because Mesh() found
    // a mesh through it.
    RefreshViews(m_handler->get_property_editor());
}

void CVorizSceneDlg::OnRemove() {
    KimbrelMesh* mesh = Mesh();
    if (!mesh || mesh->vorizFile.empty()) return;
    // As in OnLoad, the command is made before the file is dropped; a mesh without a file has
    // already returned, so no step is recorded for it.
    auto command = std::make_unique<SetKimbrelCommand>(mesh);
    mesh->SetFile("", false);
    command.release()->Do();
}

// --- Object list -----------------------------------------------------------------

CVorizObjectListDlg::CVorizObjectListDlg(VorizObjectListHandler* handler)
    : PEPage(kDialogObjectList), m_handler(handler) {}

CVorizObjectListDlg::~CVorizObjectListDlg() = default;

void CVorizObjectListDlg::DoDataExchange(CDataExchange* exchange) {
    RunPageExchange(exchange, [&] {
        PEPage::DoDataExchange(exchange);
        DDX_Control(exchange, kObjectList, m_list);
        DDX_Check(exchange, kObjectExcludeCheck, m_exclude);
        if (exchange->m_bSaveAndValidate) return;
        const KimbrelMesh* mesh = m_handler ? m_handler->mesh() : nullptr;
        // Needs the loaded scene itself, not just a file name, because the objects to choose from
        // are listed from it.
        EnableButton(*this, kObjectSelectButton, mesh && mesh->sceneInterface);
    });
}

BOOL CVorizObjectListDlg::OnCommand(WPARAM first, LPARAM second) {
    if (static_cast<int32_t>(first & 0xFFFF) != kObjectSelectButton) return PEPage::OnCommand(first, second);
    HostEntry([&] { OnSelect(); });
    return TRUE;
}

// Recorded only when the user chose: a cancelled choice changes nothing.
void CVorizObjectListDlg::OnSelect() {
    KimbrelMesh* mesh = m_handler ? m_handler->mesh() : nullptr;
    if (!mesh || !mesh->sceneInterface) return;
    const float frame = mesh->vorizFrame;
    // Made before the dialog because OK overwrites the selection list. If the dialog is cancelled
    // or the listing fails, the early return deletes the command unused.
    auto command = std::make_unique<SetSelectionListCommand>(mesh);
    if (!RunHierarchySelection(*mesh, false)) return;
    RebuildForUser(*mesh, frame);
    command.release()->Do();
}

// --- Material table --------------------------------------------------------------

CVorizMaterialTableDlg::CVorizMaterialTableDlg() : PEPage(kDialogMaterialTable) {}

CVorizMaterialTableDlg::~CVorizMaterialTableDlg() = default;

void CVorizMaterialTableDlg::DoDataExchange(CDataExchange* exchange) {
    RunPageExchange(exchange, [&] {
        PEPage::DoDataExchange(exchange);
        DDX_Control(exchange, kMaterialTableList, m_list);
        DDX_Check(exchange, kMaterialSubstituteCheck, m_substitute);
    });
}

// --- Material --------------------------------------------------------------------

const type_info CVorizMaterialDlg::gTypeInfo_("Voriz::CVorizMaterialDlg");

const type_info& CVorizMaterialDlg::getTypeInfo_() const { return gTypeInfo_; }

// Types are compared by the address of their record, so this class must keep its single
// gTypeInfo_. Any other type is passed up the chain of base classes.
void* CVorizMaterialDlg::cast_to_(const type_info& type) {
    return &type == &gTypeInfo_ ? static_cast<void*>(this) : MaterialTitleDlg::cast_to_(type);
}

CVorizMaterialDlg::CVorizMaterialDlg(GEditorHandler* handler) : MaterialTitleDlg(handler, nullptr) {}

CVorizMaterialDlg::~CVorizMaterialDlg() = default;

void CVorizMaterialDlg::DoDataExchange(CDataExchange* exchange) {
    RunPageExchange(exchange, [&] {
        MaterialTitleDlg::DoDataExchange(exchange);
        DDX_Text(exchange, kMaterialObjectEdit, m_objectName);
        DDX_Text(exchange, kMaterialVorizNameEdit, m_materialName);
        DDX_Check(exchange, kMaterialEditableCheck, m_editable);
        if (exchange->m_bSaveAndValidate) return;
        // Null without a handler or when the edited object is not a VorizMaterial; the button is
        // then disabled.
        const VorizMaterial* material = OfClass<VorizMaterial>(handler() ? handler()->get_object() : nullptr);
        EnableButton(*this, kMaterialReloadButton, material && material->hasVorizData);
    });
}

BOOL CVorizMaterialDlg::OnCommand(WPARAM first, LPARAM second) {
    if (static_cast<int32_t>(first & 0xFFFF) != kMaterialReloadButton)
        return MaterialTitleDlg::OnCommand(first, second);
    HostEntry([&] { OnReload(); });
    return TRUE;
}

// One undoable step: each entry the material holds removed, in order, then
// the entry built anew from its record added.
void CVorizMaterialDlg::OnReload() {
    VorizMaterial* material = OfClass<VorizMaterial>(handler() ? handler()->get_object() : nullptr);
    // The same condition that enables the button, tested again because the record is needed to
    // build the entry.
    if (!material || !material->hasVorizData) return;
    // Built before any step exists, so an exception here leaves the material's entries as they
    // were.
    std::unique_ptr<MatEntry> entry(MakeMaterialEntry(material->label, material->vorizRecord));
    auto macro = std::make_unique<GeneralCommand>();
    // Wraps one removal or addition in a step with the reload mask and hands it to the macro. The
    // steps run later, through the macro's Do.
    auto insert = [&](bool add, Shader* item) {
        auto step = std::make_unique<AddRemoveShaderCommand>(add, material, item);
        step->set_mask(kMaterialReloadMask);
        macro->insert(step.release());
    };
    // Items that are not shaders get no step. A material holding two shaders yields remove,
    // remove, add.
    for (long i = 0; i < material->items.count; ++i)
        if (auto* held = OfClass<Shader>(static_cast<GRTTIObject*>(material->items.items[i]))) insert(false, held);
    insert(true, entry.get());
    static_cast<void>(entry.release());  // the add step holds it now
    macro.release()->Do();
}

}  // namespace Voriz
