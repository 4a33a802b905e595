// The editor handlers of the live mesh and its materials: the nodes of the
// host's property editor, each naming its node, making its page
// (PropertyPages.h) and moving data between page and object.
//
// The tree of a live mesh:
//   KimbrelMeshHandler (the mesh; registered for Voriz::KimbrelMesh)
//     KimbrelHandler (Voriz File page)
//       VorizObjectListHandler (object list page)
//       VorizMaterialTableHandler (material table page)
//         VorizMaterialHandler for each material of the list, in list order;
//         under each, while it is Editable, the host's material sub-nodes
//     only once the mesh has faces, the host's mesh sub-nodes, among them
//     VorizNativeMaterialHandler (registered for Voriz::VorizNativeMaterial)
//     with a VorizMaterialHandler for each of its entries.
// VorizMaterialHandler is registered for Voriz::VorizMaterial.
//
// set_object takes only an object of the handler's class; another, or none,
// leaves the handler as it was. Applying the Voriz File page sets the loop
// interpolator, the options and the "VorizPreload" profile value, updates
// the vertices when the frame changed and rebuilds fully when the rotation
// or the scale changed. Applying the object list page rebuilds when "Don't
// import selected objects" changed; "Substitute materials" waits for the
// next full build. Applying the material page stores the names and
// "Editable" (whose change refreshes the material's sub-nodes).
//
// Every operation the host calls (set_data, get_data, collect_subnodes and
// the pages they make) runs inside the engine boundary: an exception
// refuses the data or leaves the node without children.
#pragma once

#include "platform/host/GEditorHandler.h"

namespace Voriz {
class KimbrelMesh;
class VorizMaterial;
}  // namespace Voriz

// The host's context notice after a rebuild: its views are to be refreshed.
inline constexpr long kRebuiltContextCode = 21;

// The views after a rebuild: with an editor, its tree later (from the
// handler it holds at its root); in every case the context notice.
void RefreshViews(PropertiesEditor* editor);

class KimbrelMeshHandler : public Emulated3DSMeshHandler {
    G_RTTI_DECLARE(KimbrelMeshHandler);

public:
    KimbrelMeshHandler();
    ~KimbrelMeshHandler() override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;
};

class KimbrelHandler : public GEditorHandler {
    G_RTTI_DECLARE(KimbrelHandler);

public:
    KimbrelHandler();
    ~KimbrelHandler() override;
    PEPage* get_editor(CWnd* parent) override;
    int get_data(PEPage& page) override;
    void set_data(PEPage& page) override;
    void map_controls_to_tracks(PEPage& page) override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;

    Voriz::KimbrelMesh* mesh() const;
};

class VorizObjectListHandler : public GEditorHandler {
    G_RTTI_DECLARE(VorizObjectListHandler);

public:
    VorizObjectListHandler();
    ~VorizObjectListHandler() override;
    PEPage* get_editor(CWnd* parent) override;
    int get_data(PEPage& page) override;
    void set_data(PEPage& page) override;
    void set_object(GRTTIObject* object) override;

    Voriz::KimbrelMesh* mesh() const;
};

class VorizMaterialTableHandler : public GEditorHandler {
    G_RTTI_DECLARE(VorizMaterialTableHandler);

public:
    VorizMaterialTableHandler();
    ~VorizMaterialTableHandler() override;
    PEPage* get_editor(CWnd* parent) override;
    int get_data(PEPage& page) override;
    void set_data(PEPage& page) override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;

    Voriz::KimbrelMesh* mesh() const;
};

class VorizNativeMaterialHandler : public EmulatedMaterial3DSHandler {
    G_RTTI_DECLARE(VorizNativeMaterialHandler);

public:
    VorizNativeMaterialHandler();
    ~VorizNativeMaterialHandler() override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;
};

class VorizMaterialHandler : public Material3DSHandler {
    G_RTTI_DECLARE(VorizMaterialHandler);

public:
    VorizMaterialHandler();
    ~VorizMaterialHandler() override;
    PEPage* get_editor(CWnd* parent) override;
    int get_data(PEPage& page) override;
    void set_data(PEPage& page) override;
    void set_object(GRTTIObject* object) override;
    void collect_subnodes(GEditorHandlerCollection& collection) override;

    Voriz::VorizMaterial* material() const;
};
