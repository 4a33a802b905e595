/*
 * Binds a scene file to a live host mesh, builds its geometry and materials at one frame, and
 * keeps that state in the project stream. SetFile opens a file but builds nothing; a full Rebuild
 * must follow, after which the frame track's apply_value renews the vertices alone.
 * PrepareNativeMaterial fills substitutes_ before AddMaterial looks there for an edited material
 * to reuse. The materials list owns the materials, and the native material's table only refers to
 * them. read restores the stored fields first and reopens the scene only if the preload setting is
 * on and the file is found.
 */
#include "host/KimbrelMesh.h"

#include <memory>
#include <utility>
#include <vector>

#include "host/EngineBoundary.h"
#include "host/ModuleInstance.h"
#include "host/ModuleResources.h"
#include "platform/host/CWinApp.h"
#include "platform/host/GRenderer.h"
#include "platform/host/HostUi.h"
#include "platform/host/MeshShader.h"

namespace Voriz {

// The module's classes register when it loads, in this order, after the
// importer: the three material classes, then the mesh.
G_RTTI_DEFINE(VorizNativeMaterial, "Voriz::VorizNativeMaterial", &gVorizModuleInstance, EmulatedMaterial3DS)
G_RTTI_DEFINE(VorizMaterial, "Voriz::VorizMaterial", &gVorizModuleInstance, Shader)
G_RTTI_DEFINE(VorizMatList, "Voriz::VorizMatList", &gVorizModuleInstance, GSortedCollection)
G_RTTI_DEFINE(KimbrelMesh, "Voriz::KimbrelMesh", &gVorizModuleInstance, Emulated3DSMesh)

namespace {

// The unit box an empty mesh is drawn as, for the wire-frame, flat and
// smooth views.
constexpr RendererType kLastBoxRenderer = 2;

// The zero byte keeps the two names apart: "ab" with "c" and "a" with "bc" would otherwise give
// the same key. C strings cannot contain it, so no pair of names is ambiguous.
std::string SubstituteKey(const char* objectName, const char* materialName) {
    std::string key(objectName);
    key.push_back('\0');
    key.append(materialName);
    return key;
}

// Puts a Voriz native material in place of the native material at index of
// objects (nothing when it is one already).
void ReplaceWithVorizNative(GCollection& objects, long index) {
    if (OfClass<VorizNativeMaterial>(objects.items[index])) return;
    auto made = std::make_unique<VorizNativeMaterial>();
    // The replacement exists before the old material is freed, so a failed allocation leaves the
    // collection as it was. Inserting at the same index keeps the order of the other items.
    objects.at_free(index);
    objects.v_at_insert(index, static_cast<GRTTIObject*>(made.get()));
    static_cast<void>(made.release());
}

// The first native material inside a mesh shader's flora contents: true
// when one was found (and replaced).
bool UpgradeInside(MeshShader& shader) {
    GCollection& areas = *shader.get_area_collection();
    for (long a = 0; a < areas.count; ++a) {
        auto* area = OfClass<MeshArea>(areas.items[a]);
        if (!area) continue;
        for (long c = 0; c < area->contents.count; ++c) {
            auto* flora = OfClass<FloraContents>(area->contents.items[c]);
            if (!flora) continue;
            for (long i = 0; i < flora->items.count; ++i)
                if (OfClass<EmulatedMaterial3DS>(flora->items.items[i])) {
                    ReplaceWithVorizNative(flora->items, i);
                    return true;
                }
        }
    }
    return false;
}

}  // namespace

// --- The track -------------------------------------------------------------------

KimbrelMesh_m_voriz_track::KimbrelMesh_m_voriz_track(KimbrelMesh& mesh)
    : GDoubleAnimationTrack(static_cast<GAnimatableObject&>(mesh)), mesh_(mesh) {}

KimbrelMesh_m_voriz_track::~KimbrelMesh_m_voriz_track() = default;

double KimbrelMesh_m_voriz_track::current_value() const { return mesh_.vorizFrame; }

void KimbrelMesh_m_voriz_track::apply_value(double value) {
    GDoubleAnimationTrack::apply_value(value);
    // Only vertices are updated here, since a new frame keeps the scene's materials. Rebuild also
    // stores the value in vorizFrame, which is what current_value answers.
    HostEntry([&] { mesh_.Rebuild(static_cast<float>(value), false); });
}

// --- The mesh --------------------------------------------------------------------

KimbrelMesh::KimbrelMesh() : vorizTrack(*this) {}

// The list deletes the materials before the host mesh frees its native
// material, whose table refers to them without owning them.
KimbrelMesh::~KimbrelMesh() = default;

// Everything taken from the previous file goes before the new one opens; only editable materials
// survive. The name is kept even when opening fails, so a save does not lose it. The selection is
// cleared, so a caller that wants the old one must set it again afterwards. With load false the
// answer is false although nothing has failed.
bool KimbrelMesh::SetFile(const char* name, bool load) {
    vorizFile = name ? name : "";
    Close();
    Free();
    gl_invalidate_lists();
    collector.selection.Clear();
    builtObjects.clear();
    ClearMaterials();
    if (!load) return false;
    bool opened = false;
    // An exception may leave the scene half open, so it is closed before the status and text are
    // set. An Open that simply answers false skips this block.
    if (CatchEngineExceptions([&] { opened = Open(vorizFile); }) != 0) {
        Close();
        status = kEngineExceptionStatus;
        SetErrorText(kStringOpenFailed, vorizFile.str, status);
        opened = false;
    }
    return opened;
}

// The frame is stored before the scene is checked, so a mesh without a scene still remembers and
// saves it. A full build goes through Build, any other through UpdateVertices.
bool KimbrelMesh::Rebuild(float frame, bool full) {
    vorizFrame = frame;
    if (!sceneInterface) return false;
    bool built = false;
    if (CatchEngineExceptions([&] { built = full ? Build(frame, this) : UpdateVertices(frame, this); }) != 0) {
        SetExceptionFailure(GFile(fileName));
        built = false;
    }
    if (!built) {
        MsgBox::PutInfo(errorText.str);
        return false;
    }
    // Normals, bounding box and display lists all depend on the vertices, so they are renewed
    // after a successful build and left alone after a failed one.
    free_normals();
    calculate_bounding_box();
    gl_invalidate_lists();
    return true;
}

// Each step runs only while the file is still missing: first the redirection, then the host's
// question, if one is installed. The question works on a copy, so a refusal leaves vorizFile
// unchanged; an accepted place is what later saves write.
bool KimbrelMesh::LocateFile() {
    if (vorizFile.empty()) return false;
    if (!vorizFile.exists()) vorizFile.redirect();
    if (!vorizFile.exists() && GObjectFilePlacement::s_AskFunction) {
        GFile placed(vorizFile);
        if (GObjectFilePlacement::s_AskFunction(placed)) {
            placed.expand();
            vorizFile = placed;
        }
    }
    return vorizFile.exists();
}

void KimbrelMesh::ClearMaterials() {
    // The map holds plain pointers to the listed materials, so it is emptied before any of them is
    // deleted.
    substitutes_.clear();
    // The entries go: the list's materials are only referred to there
    // (ReferFromNative); what an older project's native material owns goes
    // with its table.
    if (EmulatedMaterial3DS* native = native_material())
        if (GCollection* entries = native->get_entries_table()) entries->empty();
    // One pass: the kept materials close up in their order.
    long kept = 0;
    // With editable A, plain B and editable C, A stays in slot 0, B is deleted, C moves to slot 1
    // and the count becomes 2.
    for (long i = 0; i < materials.count; ++i) {
        VorizMaterial* material = materials.Material(i);
        if (material->editable)
            materials.items[kept++] = materials.items[i];
        else
            delete material;
    }
    materials.count = kept;
}

bool KimbrelMesh::ReadPreloadSetting() {
    CWinApp* app = AfxGetApp();
    if (!app) return true;
    // A missing key reads as 1, so preloading is on by default. A stored 0 or -1 means off.
    return static_cast<int32_t>(app->GetProfileInt(kVorizProfileSection, kVorizPreloadKey, 1)) > 0;
}

void KimbrelMesh::WritePreloadSetting(bool on) {
    if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kVorizProfileSection, kVorizPreloadKey, on ? 1 : 0);
}

EmulatedMaterial3DS* KimbrelMesh::PrepareNativeMaterial(Emulated3DSMesh* mesh) {
    EmulatedMaterial3DS* native = mesh->native_material();
    if (!native) {
        // The mesh owns the material once attached; until then this does.
        auto made = std::make_unique<VorizNativeMaterial>();
        mesh->attach_shader(made.get());
        native = made.release();
        AreaEditBehaviour::convert_into_areaeditable(mesh);
    }
    // This also runs for a mesh that already had a native material, so each build starts with an
    // empty entries table.
    ClearMaterials();
    // Only editable materials are left: the ones a build may reuse.
    for (long i = 0; i < materials.count; ++i) {
        VorizMaterial* material = materials.Material(i);
        substitutes_.emplace(SubstituteKey(material->vorizObjectName.str, material->vorizMaterialName.str), material);
    }
    return native;
}

// Returns what ReferFromNative answers for the chosen material. A reused material keeps its label
// and entries, and only its Voriz record is refreshed. New materials are not added to
// substitutes_, so a second call with the same names makes another one.
long KimbrelMesh::AddMaterial(EmulatedMaterial3DS* native, const CollectedMaterial& material) {
    const char* objectName = material.labelOwner.str;
    const char* materialName = material.materialName.str;
    VorizMaterial* chosen = nullptr;
    if (substituteMaterials) {
        const auto found = substitutes_.find(SubstituteKey(objectName, materialName));
        if (found != substitutes_.end() && found->second->editable) chosen = found->second;
    }
    if (!chosen) {
        const GString label = GString::Format("%s / %s", objectName, materialName);
        auto made = std::make_unique<VorizMaterial>(label.str, objectName, materialName);
        // Each object is released only once its new owner holds it, so an exception on the way
        // frees it. Objects "Box" and "Red" give the label "Box / Red".
        std::unique_ptr<MatEntry> entry(MakeMaterialEntry(label.str, material));
        made->items.v_insert(static_cast<GRTTIObject*>(entry.get()));
        static_cast<void>(entry.release());
        materials.Insert(made.get());
        chosen = made.release();
    }
    chosen->vorizRecord = material;
    chosen->hasVorizData = 1;
    return ReferFromNative(*native, chosen);
}

void KimbrelMesh::draw(GRenderer& renderer, RendererType type) {
    HostEntry([&] {
        // Without faces, types 0 to 2 show the box from (0,0,0) to (1,1,1), and other types draw
        // nothing.
        if (get_faces_count() > 0)
            Emulated3DSMesh::draw(renderer, type);
        else if (type >= 0 && type <= kLastBoxRenderer)
            renderer.draw_box(GBox(GBasicBox(Vector3D(0, 0, 0), Vector3D(1, 1, 1))));
        return 0;
    });
}

void KimbrelMesh::gl_init_material(GRenderer& renderer) {
    HostEntry([&] {
        auto* opengl = OfClass<OpenGLRenderer>(&renderer);
        if (!opengl) return 0;
        // The base's work is repeated only when the renderer asks for it or no longer knows one of
        // the texture names; the search ends at the first unknown name.
        bool needed = opengl->need_recalculate_list();
        for (size_t i = 0; !needed && i < textureNames.size(); ++i) needed = !opengl->is_texture(textureNames[i]);
        if (needed) Emulated3DSMesh::gl_init_material(renderer);
        return 0;
    });
}

void KimbrelMesh::go_to_frame(long frame, GAnimationTrack::Field field) {
    Emulated3DSMesh::go_to_frame(frame, field);
    vorizTrack.go_to_frame(frame, field);
}

// The order and widths here are the stored format, and ReadFields must match them. The materials
// and the substitution flag exist from version 1 on.
void KimbrelMesh::write(opstream& stream) {
    HostStreamEntry(stream, [&] {
        stream.writeByte(kKimbrelMeshVersion);
        RenderableObject::write(stream);
        const std::vector<uint32_t>& ids = collector.selection.Ids();
        stream.writeDWord(static_cast<uint32_t>(ids.size()));
        if (!ids.empty()) stream.writeBytes(ids.data(), sizeof(uint32_t), ids.size());
        stream << vorizFile << vorizFrame << vorizTrack;
        stream.writeDWord(rotateModel ? 1 : 0);
        stream << scale;
        stream.writeDWord(collector.excludeFlag ? 1 : 0);
        stream.writeStreamable(materials);
        stream.writeDWord(substituteMaterials ? 1 : 0);
    });
}

// The stored fields, read into locals and taken only when the whole stream
// reads.
bool KimbrelMesh::ReadFields(ipstream& stream) {
    const uint8_t version = stream.readByte();
    RenderableObject body;
    body.read(stream);
    std::vector<uint32_t> ids;
    const uint32_t idCount = stream.readDWord();
    // The count is used only if the stream is still good, so a failed read cannot set the number
    // of items.
    if (idCount != 0 && stream.good()) stream.ReadItems(ids, idCount);
    GFile file;
    float frame = 0.0f;
    // The track needs an owner, and this temporary one keeps the reading away from the live mesh
    // until the stream has proved good.
    GAnimatableObject trackOwner;
    GDoubleAnimationTrack track(trackOwner);
    stream >> file >> frame >> track;
    const bool rotate = stream.readDWord() != 0;
    double storedScale = 1.0;
    stream >> storedScale;
    const bool exclude = stream.readDWord() != 0;
    // A version 0 stream ends before this flag, so such a mesh gets substitution on and an empty
    // list.
    bool substitute = true;
    VorizMatList list;
    if (version >= 1) {
        stream.readStreamable(list);
        substitute = stream.readDWord() != 0;
    }
    if (!stream.good()) return false;

    set_label(body.label().str);
    areaEditable = body.areaEditable;
    // The read objects change owner one by one: a slot handed over is
    // cleared, so that whatever happens each object has one owner.
    shaders.empty();
    for (long i = 0; i < body.shaders.count; ++i) {
        shaders.v_insert(body.shaders.items[i]);
        body.shaders.items[i] = nullptr;
    }
    // The keys go over in their stream form, which the track has checked.
    opstream keys;
    keys << track;
    ipstream keysIn(keys.bytes().data(), keys.bytes().size());
    keysIn >> vorizTrack;
    for (long i = 0; i < list.count; ++i) {
        materials.Insert(list.Material(i));
        list.items[i] = nullptr;
    }
    collector.selection.Assign(std::move(ids));
    vorizFile = file;
    vorizFrame = frame;
    rotateModel = rotate;
    scale = storedScale;
    collector.excludeFlag = exclude ? 1 : 0;
    substituteMaterials = substitute ? 1 : 0;
    // The search goes through the mesh's shaders, so it must follow their handover above.
    if (version == 0) UpgradeNativeMaterial();
    return true;
}

void KimbrelMesh::read(ipstream& stream) {
    HostStreamEntry(stream, [&] {
        // Each condition guards the next, so with preloading off the user is not asked for a
        // missing file. Open is called directly because SetFile would clear the selection and
        // materials just read.
        if (ReadFields(stream) && ReadPreloadSetting() && LocateFile() && Open(vorizFile)) Rebuild(vorizFrame, true);
    });
}

// Replaces just the first native material in shader order, whether it stands in the list itself or
// inside a mesh shader. A mesh shader without one lets the search go on.
void KimbrelMesh::UpgradeNativeMaterial() {
    for (long i = 0; i < shaders.count; ++i) {
        if (OfClass<EmulatedMaterial3DS>(shaders.items[i])) {
            ReplaceWithVorizNative(shaders, i);
            return;
        }
        if (auto* meshShader = OfClass<MeshShader>(shaders.items[i]))
            if (UpgradeInside(*meshShader)) return;
    }
}

}  // namespace Voriz
