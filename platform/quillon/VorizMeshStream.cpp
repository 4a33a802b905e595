// The stream body of Voriz::VorizMesh (VorizMesh.h).
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "platform/quillon/VorizMesh.h"

namespace {

// Written first; read fails the stream on any other value.
constexpr uint8_t kMeshVersion = 0;
// Per face: three vertex, three texture-vertex and three normal indices and
// the material index.
constexpr size_t kFaceWords = 10;

// The stream holds counts as 32-bit words while long may be 64 bits wide, so a larger count would
// be cut off unnoticed.
bool FitsDWord(long count) { return count >= 0 && count <= std::numeric_limits<int32_t>::max(); }

// Keeps the low 32 bits in two's complement, so -1 becomes 0xFFFFFFFF.
uint32_t Word(long value) { return static_cast<uint32_t>(static_cast<int32_t>(value)); }

// Undoes Word. The step through int32_t restores the sign: without it 0xFFFFFFFF would become
// 4294967295 where long has 64 bits.
long Index(uint32_t word) { return static_cast<long>(static_cast<int32_t>(word)); }

// With a count of 0 only the count is written, and points may then be null.
void WritePoints(opstream& stream, const Vector3D* points, long count) {
    stream.writeDWord(Word(count));
    if (count > 0) stream.writeBytes(points, sizeof(Vector3D), static_cast<size_t>(count));
}

bool ReadPoints(ipstream& stream, std::vector<Vector3D>& points) {
    const uint32_t count = stream.readDWord();
    // Such a count could not have come from write. Once the stream has failed, zero items are
    // asked for, so a bad count is never used as a size.
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) stream.fail();
    return stream.ReadItems(points, stream.good() ? count : 0);
}

// An index of a face: inside count, or unset where that is allowed.
bool IndexValid(long index, size_t count, bool unsetAllowed) {
    if (index == kUnsetIndex) return unsetAllowed;
    return index >= 0 && static_cast<size_t>(index) < count;
}

// Holds everything read until it has been checked, so that bad data does not reach the mesh's
// arrays or its track.
struct ReadMesh {
    std::vector<Vector3D> vertices, texverts, normals;
    std::vector<uint32_t> faces;  // kFaceWords per face
    bool hasMasks = false;
    std::vector<uint32_t> masks;
    std::vector<Voriz::VertexKeyTrack::Key> keys;

    size_t FaceCount() const { return faces.size() / kFaceWords; }

    bool Valid() const {
        for (size_t f = 0; f < FaceCount(); ++f) {
            // Words 0 to 2 are the vertex indices, 3 to 5 the texture-vertex ones, 6 to 8 the
            // normal ones and 9 the material index, in the order write puts them.
            const uint32_t* face = &faces[f * kFaceWords];
            for (size_t k = 0; k < 3; ++k) {
                if (!IndexValid(Index(face[k]), vertices.size(), true)) return false;
                if (!IndexValid(Index(face[3 + k]), texverts.size(), true)) return false;
                if (!IndexValid(Index(face[6 + k]), normals.size(), true)) return false;
            }
            // Only the sign can be checked here, as the number of materials is not part of
            // ReadMesh.
            if (Index(face[9]) < 0) return false;
        }
        // Starting at -1 lets the first key be at frame 0 but not below. The frames must rise
        // strictly because key_at searches them by halves.
        long previous = -1;
        for (const auto& key : keys) {
            if (key.frame <= previous) return false;
            previous = key.frame;
        }
        return true;
    }
};

}  // namespace

namespace Voriz {

void VorizMesh::write(opstream& stream) {
    // Checked before the first byte goes out, so a mesh that does not fit leaves no partial body
    // behind.
    if (!FitsDWord(vertexCount) || !FitsDWord(texvertCount) || !FitsDWord(normalsCount) || !FitsDWord(faceCount)) {
        stream.fail();
        return;
    }
    stream.writeByte(kMeshVersion);
    RenderableObject::write(stream);
    WritePoints(stream, vertices, vertices ? vertexCount : 0);
    WritePoints(stream, texverts, texverts ? texvertCount : 0);
    WritePoints(stream, normals, normals ? normalsCount : 0);
    // Without a face array the total is 0, which also keeps the loop away from the arrays that run
    // parallel to it.
    const long faceTotal = faces ? faceCount : 0;
    stream.writeDWord(Word(faceTotal));
    for (long f = 0; f < faceTotal; ++f) {
        for (long index : faces[f].index) stream.writeDWord(Word(index));
        for (long index : texFaces[f].index) stream.writeDWord(Word(index));
        for (long index : normalFaces[f].index) stream.writeDWord(Word(index));
        stream.writeDWord(Word(faceMaterials[f]));
    }
    // The byte is 0 for a mesh without faces even if it has a mask array; the loop below then
    // writes nothing, so the byte and the data agree.
    stream.writeByte(smoothGroups && faceTotal ? 1 : 0);
    if (smoothGroups)
        for (long f = 0; f < faceTotal; ++f) stream.writeDWord(static_cast<uint32_t>(smoothGroups[f]));
    // Only keys the track kept are here; those a receiver took leave no trace in the stream.
    const auto& keys = track_.keys();
    stream.writeDWord(static_cast<uint32_t>(keys.size()));
    for (const VertexKeyTrack::Key& key : keys) {
        stream.writeDWord(Word(key.frame));
        WritePoints(stream, key.vertices.data(), static_cast<long>(key.vertices.size()));
        WritePoints(stream, key.normals.data(), static_cast<long>(key.normals.size()));
    }
}

void VorizMesh::read(ipstream& stream) {
    if (stream.readByte() != kMeshVersion) stream.fail();
    if (!stream.good()) return;
    RenderableObject::read(stream);
    ReadMesh read;
    ReadPoints(stream, read.vertices);
    ReadPoints(stream, read.texverts);
    ReadPoints(stream, read.normals);
    const uint32_t faceTotal = stream.readDWord();
    if (faceTotal > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) stream.fail();
    // Three faces, for example, are read as 30 words in one run.
    stream.ReadItems(read.faces, stream.good() ? faceTotal * kFaceWords : 0);
    read.hasMasks = stream.readByte() != 0;
    if (read.hasMasks) stream.ReadItems(read.masks, read.FaceCount());
    const uint32_t keyCount = stream.readDWord();
    // One key at a time: the count says nothing about the data there.
    for (uint32_t k = 0; k < keyCount && stream.good(); ++k) {
        VertexKeyTrack::Key key;
        key.frame = Index(stream.readDWord());
        ReadPoints(stream, key.vertices);
        ReadPoints(stream, key.normals);
        // A key cut off by the end of the data is dropped, and the loop ends on the failed stream.
        if (stream.good()) read.keys.push_back(std::move(key));
    }
    // Up to here only the RenderableObject part of the mesh has changed; geometry and keys are
    // still the old ones.
    if (!stream.good()) return;
    if (!read.Valid()) {
        stream.fail();
        return;
    }
    const long faceCountRead = static_cast<long>(read.FaceCount());
    try {
        std::unique_ptr<unsigned long[]> masks;
        if (read.hasMasks && faceCountRead > 0) {
            // The stream's 32-bit masks are widened into an array of the type the mesh uses. The
            // unique_ptr frees it if one of the calls below throws.
            masks.reset(new unsigned long[read.FaceCount()]);
            for (size_t f = 0; f < read.FaceCount(); ++f) masks[f] = read.masks[f];
        }
        set_vertex_count(static_cast<long>(read.vertices.size()));
        set_texvert_count(static_cast<long>(read.texverts.size()));
        set_normals_count(static_cast<long>(read.normals.size()));
        set_face_count(faceCountRead);
        // release() gives the array away, so the mesh owns it from here on; the pointer is null
        // when there are no masks or no faces.
        set_smooth_group(masks.release(), false);
    } catch (const std::bad_alloc&) {
        Free();  // no half-replaced geometry
        stream.fail();
        return;
    }
    // The arrays were sized from these same vectors just above, so the copies fit exactly.
    std::copy(read.vertices.begin(), read.vertices.end(), vertices);
    std::copy(read.texverts.begin(), read.texverts.end(), texverts);
    std::copy(read.normals.begin(), read.normals.end(), normals);
    for (long f = 0; f < faceCountRead; ++f) {
        const uint32_t* face = &read.faces[static_cast<size_t>(f) * kFaceWords];
        for (size_t k = 0; k < 3; ++k) {
            faces[f].index[k] = Index(face[k]);
            texFaces[f].index[k] = Index(face[3 + k]);
            normalFaces[f].index[k] = Index(face[6 + k]);
        }
        faceMaterials[f] = Index(face[9]);
    }
    free_normals();
    calculate_bounding_box();
    gl_invalidate_lists();
    // Put in place last, when nothing after it can fail the read.
    track_.keys_ = std::move(read.keys);
    // Lets insert_key carry on from the data read: with keys at 0, 5 and 9, a further key at 9 is
    // refused and one at 10 is accepted.
    track_.lastFrame_ = track_.keys_.empty() ? -1 : track_.keys_.back().frame;
}

}  // namespace Voriz
