// Voriz::VorizMesh: the sibling module's mesh, an Emulated3DSMesh with a
// vertex key-frame track.
//
// The track's operations, in the order an import uses them:
//   prepare()            before a first key at a frame other than 0: drops
//                        every key (a track starts empty as well);
//   insert_first_key(F)  drops every key and stores the mesh's vertices and
//                        normals as the key at frame F;
//   insert_key(F)        stores a further key at frame F.
// Both key operations answer non-zero on success; a key is refused (0) at a
// negative frame, and a further key without a first one or at a frame not
// above the last key's; a refused key leaves the track as it was. Frames are
// 0-based. A key holds copies of the vertices and normals.
//
// A host that writes its frames out as they come installs a
// VertexKeyReceiver: every key a track stores is first offered to it, as the
// mesh's current vertices and normals. A key the receiver takes is not kept
// (the track remembers only its frame, for the order of further keys), so
// the track's memory no longer grows with the frame count; a key it refuses
// is refused by the track as well.
//
// gl_init_material releases the textures the mesh recorded before that the
// OpenGL renderer still holds, then loads the materials' textures as the
// host mesh does; with any other renderer nothing is done. Initialising
// again, as a view does whenever its lists go stale, so does not pile up
// textures in the renderer.
//
// go_to_frame shows the key at or before the frame (the first key before
// it); nothing happens without keys, or when the mesh's vertex or normal
// count differs from the key's.
//
// Stream body of a VorizMesh (write, read), all counts and indices as
// DWords (indices two's complement, kUnsetIndex as 0xFFFFFFFF):
//   version byte 0; the RenderableObject body;
//   vertex count, vertices (three doubles each); texture-vertex count,
//   texture vertices; normal count, normals;
//   face count, then per face three vertex, three texture-vertex and three
//   normal indices and the material index; a byte 1 and one smoothing mask
//   per face, or a byte 0 without masks;
//   key count, then per kept key its frame, vertex count and vertices,
//   normal count and normals.
// Reading checks every index against its array (an unset texture or normal
// index is allowed) and key frames rising from 0; arrays are read in pieces
// so that memory follows the data. A failed read fails the stream and
// leaves the mesh's geometry and keys as they were (its host body may have
// been read); when the arrays cannot be had, the geometry is freed.
#pragma once

#include <vector>

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/HostExport.h"

namespace Voriz {

class VorizMesh;

// A key as its receiver sees it: the frame (0-based) and the mesh's arrays
// at the time it was stored. Valid during the call only.
struct VertexKeyView {
    long frame = 0;
    bool first = false;  // insert_first_key: a new run of keys begins
    const Vector3D* vertices = nullptr;
    long vertexCount = 0;
    const Vector3D* normals = nullptr;
    long normalCount = 0;
};

class HOST_EXPORT VertexKeyReceiver {
public:
    enum class Answer {
        Keep,     // not this receiver's: the track keeps the key
        Taken,    // the receiver has it: the track keeps only its frame
        Refused,  // the key operation answers 0
    };
    virtual ~VertexKeyReceiver();
    virtual Answer ReceiveKey(VorizMesh& mesh, const VertexKeyView& key) = 0;
};

// Installs receiver (null: none) for every vertex track of the process;
// returns the previous one. The caller keeps ownership.
HOST_EXPORT VertexKeyReceiver* InstallVertexKeyReceiver(VertexKeyReceiver* receiver);

class HOST_EXPORT VertexKeyTrack {
public:
    struct Key {
        long frame = 0;
        std::vector<Vector3D> vertices;
        std::vector<Vector3D> normals;
    };

    explicit VertexKeyTrack(VorizMesh& mesh) : mesh_(mesh) {}
    VertexKeyTrack(const VertexKeyTrack&) = delete;
    VertexKeyTrack& operator=(const VertexKeyTrack&) = delete;

    void prepare();
    int insert_first_key(long frame);
    int insert_key(long frame);

    // The keys the track keeps (none that a receiver took).
    const std::vector<Key>& keys() const { return keys_; }
    // The frame of the last key stored, kept or taken; -1 without one.
    long last_frame() const { return lastFrame_; }
    // The key shown at frame, or null without keys.
    const Key* key_at(long frame) const;

private:
    int Store(long frame, bool first);

    friend class VorizMesh;

    VorizMesh& mesh_;
    std::vector<Key> keys_;
    long lastFrame_ = -1;
};

class HOST_EXPORT VorizMesh : public Emulated3DSMesh {
    G_RTTI_DECLARE(VorizMesh);

public:
    VorizMesh();
    ~VorizMesh() override;

    VertexKeyTrack& vertex_track() { return track_; }
    void go_to_frame(long frame, GAnimationTrack::Field field) override;
    void gl_init_material(GRenderer& renderer) override;
    void write(opstream& stream) override;
    void read(ipstream& stream) override;

private:
    VertexKeyTrack track_;
};

}  // namespace Voriz
