/*
 * Ties the module's mesh and materials to the host's property editor, where handlers form a tree
 * of nodes and the ones with a page fill it from the edited object and write accepted values back.
 * The tree grows through collect_subnodes: the mesh node adds the scene file node, which adds the
 * object list and the material table, and these handlers all work on the same mesh. set_object
 * links an object only if its class fits, and mesh() or material() casts it again before use, so
 * the methods cope with an unlinked handler. Changes that need new geometry go from get_data to a
 * rebuild and then to RefreshViews.
 */
#include "host/EditorHandlers.h"

#include <memory>

#include "host/EngineBoundary.h"
#include "host/KimbrelMesh.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "host/PropertyPages.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/ContextManager.h"
#include "platform/host/HostUi.h"

using Voriz::KimbrelMesh;
using Voriz::VorizMaterial;

// The module's handlers register when it loads, after the mesh; the editor
// registrators below follow their metaclasses.
G_RTTI_DEFINE(KimbrelMeshHandler, "KimbrelMeshHandler", &gVorizModuleInstance, Emulated3DSMeshHandler)
G_RTTI_DEFINE(KimbrelHandler, "KimbrelHandler", &gVorizModuleInstance, GEditorHandler)
G_RTTI_DEFINE(VorizObjectListHandler, "VorizObjectListHandler", &gVorizModuleInstance, GEditorHandler)
G_RTTI_DEFINE(VorizMaterialTableHandler, "VorizMaterialTableHandler", &gVorizModuleInstance, GEditorHandler)
G_RTTI_DEFINE(VorizNativeMaterialHandler, "VorizNativeMaterialHandler", &gVorizModuleInstance,
              EmulatedMaterial3DSHandler)
G_RTTI_DEFINE(VorizMaterialHandler, "VorizMaterialHandler", &gVorizModuleInstance, Material3DSHandler)

namespace {

// Pairs a handler class with the class it edits. KimbrelHandler and the two table handlers have no
// pair here: they also edit a KimbrelMesh, which is already taken by KimbrelMeshHandler, so
// collect_subnodes makes them by type through InsertNew.
const GEditorRegistrator kMeshEditor(&KimbrelMeshHandler::metaclass_, &KimbrelMesh::metaclass_);
const GEditorRegistrator kNativeMaterialEditor(&VorizNativeMaterialHandler::metaclass_,
                                               &Voriz::VorizNativeMaterial::metaclass_);
// VorizMaterialTableHandler::collect_subnodes hands over only a material object and names no
// handler type, so it relies on this pairing. The native material's handler names
// VorizMaterialHandler itself.
const GEditorRegistrator kMaterialEditor(&VorizMaterialHandler::metaclass_, &VorizMaterial::metaclass_);

// A page made with new and created from the module's template dialogId as
// a child of parent; null when the template is missing.
template <class Page, class... Arguments>
PEPage* MakePage(UINT dialogId, CWnd* parent, Arguments... arguments) {
    // The page stays owned by the unique_ptr until Create succeeds, so a missing template or an
    // exception deletes it. After release the caller owns it.
    return HostEntryAnswer<PEPage*>(nullptr, [&]() -> PEPage* {
        auto page = std::make_unique<Page>(arguments...);
        if (!page->Create(gVorizModuleInstance, dialogId, parent)) return nullptr;
        return page.release();
    });
}

// Makes a handler of type for object and inserts it.
template <class Handler>
void InsertNew(GRTTIObject* object, GEditorHandlerCollection& collection) {
    // The object is linked before the handler enters the collection, so the collection receives it
    // ready for use. Ownership is given up only after v_insert returns; an exception before that
    // deletes the handler.
    auto handler = std::make_unique<Handler>();
    handler->set_object(object);
    collection.v_insert(static_cast<GEditorHandler*>(handler.get()));
    static_cast<void>(handler.release());
}

// Looping has no flag of its own: the class of the track's interpolator is the setting, which is
// why get_data changes it by replacing the interpolator.
bool IsLooping(const GAnimationTrack& track) {
    return OfClass<GDoubleLoopInterpolator>(track.interpolator()) != nullptr;
}

}  // namespace

// With a null editor the node tree is left alone and only the context notification goes out. Pass
// the editor when the change can add or remove nodes.
void RefreshViews(PropertiesEditor* editor) {
    if (editor && editor->root()) editor->delayed_refresh_subtree_of(editor->root()->handler.get());
    if (ContextManager* manager = ContextManager::Get()) manager->notify(kRebuiltContextCode, 0);
}

// --- The mesh --------------------------------------------------------------------

KimbrelMeshHandler::KimbrelMeshHandler() = default;

KimbrelMeshHandler::~KimbrelMeshHandler() = default;

void KimbrelMeshHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    HostEntry([&] {
        auto* mesh = OfClass<KimbrelMesh>(get_object());
        if (!mesh) return 0;
        InsertNew<KimbrelHandler>(get_object(), collection);
        // The scene file node above is added even to an empty mesh, so its page can be reached
        // before anything is built. The base class's nodes appear only once there are faces.
        if (mesh->get_faces_count() != 0) Emulated3DSMeshHandler::collect_subnodes(collection);
        return 0;
    });
}

// --- Voriz File ------------------------------------------------------------------

KimbrelHandler::KimbrelHandler() = default;

KimbrelHandler::~KimbrelHandler() = default;

KimbrelMesh* KimbrelHandler::mesh() const { return OfClass<KimbrelMesh>(get_object()); }

// An object of another class is ignored and the earlier link, if there is one, stays.
void KimbrelHandler::set_object(GRTTIObject* object) {
    if (OfClass<KimbrelMesh>(object)) link(object);
}

PEPage* KimbrelHandler::get_editor(CWnd* parent) {
    return MakePage<Voriz::CVorizSceneDlg>(kDialogVorizFile, parent, this);
}

void KimbrelHandler::set_data(PEPage& page) {
    HostEntry([&] {
        auto* dlg = dynamic_cast<Voriz::CVorizSceneDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (dlg && target) {
            dlg->m_fileName = target->vorizFile.str;
            dlg->m_frame = target->vorizFrame;
            // Without a loaded scene the page shows a count of 0; the mesh's own frame and scale
            // are shown either way.
            dlg->m_frameCount = target->sceneInterface ? target->sceneInterface->FrameCount() : 0;
            dlg->m_scale = target->scale;
            // The preload choice is read through a static function, so it is not a property of
            // this mesh, unlike the fields around it.
            dlg->m_preload = KimbrelMesh::ReadPreloadSetting() ? 1 : 0;
            dlg->m_rotate = target->rotateModel ? 1 : 0;
            dlg->m_loop = IsLooping(target->vorizTrack) ? 1 : 0;
            // Windows edit controls break lines only at a carriage return plus line feed, hence
            // the separator.
            dlg->m_statistics = target->SceneStatisticsText("\r\n").str;
        }
        GEditorHandler::set_data(page);
        return 0;
    });
}

// Returns 0 when the page or mesh does not fit or the base class refuses the data, and then
// nothing on the mesh has changed. It returns 1 even if the later rebuild fails, because the new
// settings have been stored by then.
int KimbrelHandler::get_data(PEPage& page) {
    return HostEntryAnswer(0, [&] {
        auto* dlg = dynamic_cast<Voriz::CVorizSceneDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (!dlg || !target || !GEditorHandler::get_data(page)) return 0;

        Voriz::KimbrelMesh_m_voriz_track& track = target->vorizTrack;
        // The interpolator is replaced only when the choice differs from the track's state, so an
        // unchanged page keeps the existing one. Either change starts from a new linear
        // interpolator; nothing is carried over from the old one.
        if (dlg->m_loop && !IsLooping(track))
            track.set_interpolator(new GDoubleLoopInterpolator(new GLinearDoubleInterpolator));
        else if (!dlg->m_loop && IsLooping(track))
            track.set_interpolator(new GLinearDoubleInterpolator);

        const bool rotate = dlg->m_rotate != 0;
        const double scale = dlg->m_scale;
        // Must be worked out before the assignments below, which would make both comparisons equal
        // and hide the change.
        const bool full = rotate != target->rotateModel || scale != target->scale;
        KimbrelMesh::WritePreloadSetting(dlg->m_preload != 0);
        target->rotateModel = rotate;
        target->scale = scale;

        // The mesh keeps its frame as a float: the page's value is compared
        // in that type, so a frame such as 0.1 is not a change.
        const auto frame = static_cast<float>(dlg->m_frame);
        // With a scene loaded, going from scale 1 to 2 and frame 5 to 7 gives one full build at
        // frame 7. Without a scene the new scale is just stored, and the frame change takes the
        // branch below.
        if (full && target->sceneInterface) {
            // A full build at the new frame covers the vertex update.
            Voriz::RebuildForUser(*target, frame);
            RefreshViews(nullptr);
        } else if (frame != target->vorizFrame) {
            // False asks for the vertex update instead of a full build. The outcome is reported
            // only if a scene is loaded, so changing the frame of a mesh without one shows no
            // error.
            const bool updated = target->Rebuild(frame, false);
            if (target->sceneInterface) {
                if (updated)
                    RefreshViews(nullptr);
                else
                    Voriz::ShowMeshError(*target);
            }
        }
        return 1;
    });
}

void KimbrelHandler::map_controls_to_tracks(PEPage& page) {
    HostEntry([&] {
        auto* dlg = dynamic_cast<Voriz::CVorizSceneDlg*>(&page);
        // Binds the page's frame control to the same track whose interpolator get_data swaps for
        // looping.
        if (KimbrelMesh* target = mesh(); dlg && target) page.wnd_track_pair(dlg->m_frameControl, target->vorizTrack);
        return 0;
    });
}

void KimbrelHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    HostEntry([&] {
        // Both new handlers receive this handler's own object, the mesh, so their pages edit the
        // same data as this one.
        InsertNew<VorizObjectListHandler>(get_object(), collection);
        InsertNew<VorizMaterialTableHandler>(get_object(), collection);
        return 0;
    });
}

// --- Object list -----------------------------------------------------------------

VorizObjectListHandler::VorizObjectListHandler() = default;

VorizObjectListHandler::~VorizObjectListHandler() = default;

KimbrelMesh* VorizObjectListHandler::mesh() const { return OfClass<KimbrelMesh>(get_object()); }

void VorizObjectListHandler::set_object(GRTTIObject* object) {
    if (OfClass<KimbrelMesh>(object)) link(object);
}

PEPage* VorizObjectListHandler::get_editor(CWnd* parent) {
    return MakePage<Voriz::CVorizObjectListDlg>(kDialogObjectList, parent, this);
}

// Only a loaded scene is listed: listing none would put the failure in the
// mesh's error text, which keeps the last real failure.
void VorizObjectListHandler::set_data(PEPage& page) {
    HostEntry([&] {
        auto* dlg = dynamic_cast<Voriz::CVorizObjectListDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (dlg && target) {
            // Emptied first because the page can be filled more than once; otherwise the names
            // would pile up. It also leaves the list empty when no scene is loaded.
            dlg->m_list.SendMessage(LB_RESETCONTENT);
            ObjectTreeItemList items(kTreeItemGrowStep);
            if (target->sceneInterface && target->EnumerateObjects(&items, kHostObjectOptions))
                for (long i = 0; i < items.count(); ++i)
                    if (items[i].selected)
                        dlg->m_list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[i].displayName));
            dlg->m_exclude = target->collector.excludeFlag;
        }
        GEditorHandler::set_data(page);
        return 0;
    });
}

int VorizObjectListHandler::get_data(PEPage& page) {
    return HostEntryAnswer(0, [&] {
        if (!GEditorHandler::get_data(page)) return 0;
        auto* dlg = dynamic_cast<Voriz::CVorizObjectListDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (!dlg || !target) return 0;
        // Reduced to 0 or 1 so that the comparison with the stored flag sees only a real change.
        const uint8_t exclude = dlg->m_exclude ? 1 : 0;
        const bool changed = exclude != target->collector.excludeFlag;
        target->collector.excludeFlag = exclude;
        // The flag is stored with or without a scene; only the rebuild needs one.
        if (changed && target->sceneInterface) {
            Voriz::RebuildForUser(*target, target->vorizFrame);
            // The editor is passed here because a rebuild can change the face count and the
            // material list, from which collect_subnodes makes the nodes.
            RefreshViews(get_property_editor());
        }
        return 1;
    });
}

// --- Material table --------------------------------------------------------------

VorizMaterialTableHandler::VorizMaterialTableHandler() = default;

VorizMaterialTableHandler::~VorizMaterialTableHandler() = default;

KimbrelMesh* VorizMaterialTableHandler::mesh() const { return OfClass<KimbrelMesh>(get_object()); }

void VorizMaterialTableHandler::set_object(GRTTIObject* object) {
    if (OfClass<KimbrelMesh>(object)) link(object);
}

PEPage* VorizMaterialTableHandler::get_editor(CWnd* parent) {
    return MakePage<Voriz::CVorizMaterialTableDlg>(kDialogMaterialTable, parent);
}

void VorizMaterialTableHandler::set_data(PEPage& page) {
    HostEntry([&] {
        auto* dlg = dynamic_cast<Voriz::CVorizMaterialTableDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (dlg && target) {
            dlg->m_substitute = target->substituteMaterials;
            dlg->m_list.SendMessage(LB_RESETCONTENT);
            // The labels come from the mesh's own material table, so no loaded scene is needed,
            // and a count of 0 leaves the list empty.
            for (long i = 0; i < target->materials.count; ++i)
                dlg->m_list.SendMessage(LB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(target->materials.Material(i)->label));
        }
        GEditorHandler::set_data(page);
        return 0;
    });
}

int VorizMaterialTableHandler::get_data(PEPage& page) {
    return HostEntryAnswer(0, [&] {
        if (!GEditorHandler::get_data(page)) return 0;
        auto* dlg = dynamic_cast<Voriz::CVorizMaterialTableDlg*>(&page);
        KimbrelMesh* target = mesh();
        if (!dlg || !target) return 0;
        // Only stored here; unlike the exclude flag, a change starts no rebuild and no refresh.
        target->substituteMaterials = dlg->m_substitute ? 1 : 0;
        return 1;
    });
}

void VorizMaterialTableHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    HostEntry([&] {
        KimbrelMesh* target = mesh();
        if (!target) return 0;
        // Nodes are inserted in table order, the same order in which set_data lists the labels.
        for (long i = 0; i < target->materials.count; ++i)
            insert_handler_for(static_cast<GRTTIObject*>(target->materials.Material(i)), collection);
        return 0;
    });
}

// --- Native material -------------------------------------------------------------

VorizNativeMaterialHandler::VorizNativeMaterialHandler() = default;

VorizNativeMaterialHandler::~VorizNativeMaterialHandler() = default;

void VorizNativeMaterialHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    HostEntry([&] {
        auto* native = OfClass<EmulatedMaterial3DS>(get_object());
        if (!native) return 0;
        // Empty entries get no node, so positions can shift: with entry 1 of 0 to 2 empty, the
        // second node stands for entry 2. A shader that is not a VorizMaterial still gets a node,
        // but set_object links nothing to it, so it has no children and get_data refuses its page.
        for (long i = 0; i < native->entryCount(); ++i)
            if (Shader* entry = native->get_entry(i)) InsertNew<VorizMaterialHandler>(entry, collection);
        return 0;
    });
}

// --- Material --------------------------------------------------------------------

VorizMaterialHandler::VorizMaterialHandler() = default;

VorizMaterialHandler::~VorizMaterialHandler() = default;

VorizMaterial* VorizMaterialHandler::material() const { return OfClass<VorizMaterial>(get_object()); }

void VorizMaterialHandler::set_object(GRTTIObject* object) {
    if (OfClass<VorizMaterial>(object)) link(object);
}

PEPage* VorizMaterialHandler::get_editor(CWnd* parent) {
    PEPage* page = MakePage<Voriz::CVorizMaterialDlg>(kDialogMaterial, parent, static_cast<GEditorHandler*>(this));
    HostEntry([&] {
        // The shape names are filled in once, when the page is made, and not on each set_data. A
        // page without this control is still returned, just without the names.
        CWnd* shapes = page ? page->GetDlgItem(Voriz::kMaterialPreviewShapes) : nullptr;
        if (!shapes) return 0;
        shapes->SendMessage(CB_RESETCONTENT);
        for (const char* name : Voriz::kPreviewShapeNames)
            shapes->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        return 0;
    });
    return page;
}

void VorizMaterialHandler::set_data(PEPage& page) {
    HostEntry([&] {
        // The fields are set before the base class call, and get_data reads them after its own, so
        // keep both orders when adding a field.
        auto* dlg = OfClass<Voriz::CVorizMaterialDlg>(&page);
        if (VorizMaterial* shader = material(); dlg && shader) {
            dlg->m_objectName = shader->vorizObjectName.str;
            dlg->m_materialName = shader->vorizMaterialName.str;
            dlg->m_editable = shader->editable;
        }
        MaterialEditorHandler::set_data(page);
        return 0;
    });
}

int VorizMaterialHandler::get_data(PEPage& page) {
    return HostEntryAnswer(0, [&] {
        if (!MaterialEditorHandler::get_data(page)) return 0;
        auto* dlg = OfClass<Voriz::CVorizMaterialDlg>(&page);
        VorizMaterial* shader = material();
        if (!dlg || !shader) return 0;
        shader->vorizObjectName = static_cast<const char*>(dlg->m_objectName);
        shader->vorizMaterialName = static_cast<const char*>(dlg->m_materialName);
        const uint8_t editable = dlg->m_editable ? 1 : 0;
        // Compared before the new value is stored, since the flag decides whether this node has
        // children.
        const bool changed = editable != shader->editable;
        shader->editable = editable;
        // Makes the editor collect the children again: clearing the flag takes them away, setting
        // it brings them back.
        if (changed) delayed_refresh_subtree();
        return 1;
    });
}

void VorizMaterialHandler::collect_subnodes(GEditorHandlerCollection& collection) {
    HostEntry([&] {
        // A material that is not editable shows its page but no child nodes.
        if (VorizMaterial* shader = material(); shader && shader->editable)
            MaterialEditorHandler::collect_subnodes(collection);
        return 0;
    });
}
