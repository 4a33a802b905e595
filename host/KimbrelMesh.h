// Voriz::KimbrelMesh: a host mesh bound to one Voriz scene file, which it
// rebuilds itself from whenever the file, the import options or its Voriz
// frame change. It is its own scene reader (open, close, listing, building)
// and keeps its materials in a sorted list of Voriz materials
// (VorizMaterial.h). Only the binding is stored in projects, never the
// geometry.
//
// States: unbound (no file name; drawn as the unit box), bound (a name but
// no open scene: rebuilds do nothing), loaded (a scene open in the reader).
//
// Time: the Voriz-frame track animates the frame over host time. Moving the
// mesh to a host frame moves the track; a track with keys applies its value
// there, a vertex update at that Voriz frame. Without keys, or without a
// scene, nothing happens.
//
// Stream form, in order: version byte 1; the RenderableObject body (no mesh
// data); the selection count n (DWord) and, only when n is not 0, n ids of
// 4 bytes; the file name (GFile form); the Voriz frame (float); the track;
// rotate model, import scale (double) and the exclude flag, each flag a
// DWord 0 or 1; the material list as a streamable; the substitute flag
// (DWord). A version 0 stream ends before the list: the mesh then gets no
// list, substitutes, and its first native material (also one inside a mesh
// shader's flora contents) becomes a Voriz::VorizNativeMaterial.
// The stored selection count is never trusted: the ids are read in pieces
// as they come, a count beyond the data fails the read, and the ids read are
// sorted and de-duplicated (the list is searched by halving). A read that
// fails leaves the mesh unbound and empty. After a good read, with the
// profile's "VorizPreload" on (Advanced; missing counts as on), the file is
// located, opened and built at the stored frame; each failure on that road
// leaves the mesh bound but empty.
//
// Every operation the host calls (read, write, draw, gl_init_material, the
// track's apply) runs inside the engine boundary: an exception becomes a
// failed stream or a failure text, and never leaves the module.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/VorizMaterial.h"
#include "host/VorizSceneReader.h"
#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/GAnimationTrack.h"
#include "platform/host/GFile.h"

namespace Voriz {

class KimbrelMesh;

inline constexpr char kVorizPreloadKey[] = "VorizPreload";
inline constexpr uint8_t kKimbrelMeshVersion = 1;

// The mesh's Voriz frame over host time: its value is the mesh's frame, and
// applying a value rebuilds the mesh's vertices at that frame.
class KimbrelMesh_m_voriz_track : public GDoubleAnimationTrack {
public:
    static constexpr char kTrackName[] = "KimbrelMesh_m_voriz_track";

    explicit KimbrelMesh_m_voriz_track(KimbrelMesh& mesh);
    ~KimbrelMesh_m_voriz_track() override;

    const char* track_name() const { return kTrackName; }
    double current_value() const override;
    // A vertex update at value as a Voriz frame; a failure is told through
    // MsgBox::PutInfo.
    void apply_value(double value) override;

private:
    KimbrelMesh& mesh_;
};

class KimbrelMesh : public Emulated3DSMesh, public VorizSceneReader {
    G_RTTI_DECLARE(KimbrelMesh);

public:
    KimbrelMesh();
    ~KimbrelMesh() override;

    // Binds the mesh to name: the old scene is closed, the geometry, the
    // selection and the non-editable materials go; with load the new file
    // is opened (its result; an empty name opens nothing and succeeds),
    // without it the result is false. Frame, options and track stay.
    bool SetFile(const char* name, bool load);
    // Sets the Voriz frame, then builds at it: fully (geometry, materials)
    // or as a vertex update. False without a scene (silently) or when the
    // build fails (the error text told through MsgBox::PutInfo).
    bool Rebuild(float frame, bool full);
    // Whether the bound file exists, after the host's search for a moved
    // file and its question to the user; false for no file.
    bool LocateFile();
    // Empties the native material's entries and drops the materials that
    // are not editable; editable ones stay in order.
    void ClearMaterials();

    // The "VorizPreload" profile value: on when above 0 or missing.
    static bool ReadPreloadSetting();
    static void WritePreloadSetting(bool on);

    void write(opstream& stream) override;
    void read(ipstream& stream) override;
    // The mesh, or with no faces the unit box for renderer types 0 to 2.
    void draw(GRenderer& renderer, RendererType type) override;
    // The host's material set-up, for an OpenGL renderer whose lists need
    // recalculating or which lost one of the mesh's textures; else nothing.
    void gl_init_material(GRenderer& renderer) override;
    // Moves the Voriz-frame track.
    void go_to_frame(long frame, GAnimationTrack::Field field) override;

    // The mesh builder's hooks: a Voriz native material, and the kept or a
    // new Voriz material for each collected one.
    EmulatedMaterial3DS* PrepareNativeMaterial(Emulated3DSMesh* mesh) override;
    long AddMaterial(EmulatedMaterial3DS* native, const CollectedMaterial& material) override;

    KimbrelMesh_m_voriz_track vorizTrack;
    GFile vorizFile;
    float vorizFrame = 0.0f;
    VorizMatList materials;
    uint8_t substituteMaterials = 1;

private:
    bool ReadFields(ipstream& stream);
    // A version 0 mesh's first native material becomes a Voriz one.
    void UpgradeNativeMaterial();

    // The editable materials a build may reuse, by object and material
    // name (joined by a zero byte), the first in list order; made by
    // PrepareNativeMaterial, emptied by ClearMaterials.
    std::unordered_map<std::string, VorizMaterial*> substitutes_;
};

}  // namespace Voriz
