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
// 0-based. A key holds copies of the
// vertices and normals.
//
// go_to_frame shows the key at or before the frame (the first key before
// it); nothing happens without keys, or when the mesh's vertex or normal
// count differs from the key's.
#pragma once

#include <vector>

#include "platform/host/Emulated3DSMesh.h"
#include "platform/host/HostExport.h"

namespace Voriz {

class VorizMesh;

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

    const std::vector<Key>& keys() const { return keys_; }
    // The key shown at frame, or null without keys.
    const Key* key_at(long frame) const;

private:
    int Store(long frame, bool first);

    VorizMesh& mesh_;
    std::vector<Key> keys_;
};

class HOST_EXPORT VorizMesh : public Emulated3DSMesh {
    G_RTTI_DECLARE(VorizMesh);

public:
    VorizMesh();
    ~VorizMesh() override;

    VertexKeyTrack& vertex_track() { return track_; }
    void go_to_frame(long frame, GAnimationTrack::Field field) override;

private:
    VertexKeyTrack track_;
};

}  // namespace Voriz
