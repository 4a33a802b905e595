// Reads arbitrary bytes as a stored host object: byte 0 picks the kind (a
// Voriz::VorizMesh, a RenderableObject, a double animation track), the rest
// is the stream. Invariants: a read that succeeds gives an object whose
// written form reads back into an object that writes the same bytes (the
// forms are symmetric); a mesh that was read has every face index inside
// its arrays or unset.
#include <cstdint>
#include <vector>

#include "base/ProcessState.h"
#include "fuzz/FuzzSupport.h"
#include "platform/host/GAnimationTrack.h"
#include "platform/host/GStream.h"
#include "platform/quillon/VorizMesh.h"

namespace {

using fuzz_support::Check;

class Owner : public GAnimatableObject {};

bool IndexFits(long index, long count) { return index == kUnsetIndex || (index >= 0 && index < count); }

void CheckMesh(const Voriz::VorizMesh& mesh) {
    for (long f = 0; f < mesh.faceCount; ++f) {
        for (long k = 0; k < 3; ++k) {
            Check(IndexFits(mesh.faces[f].index[k], mesh.vertexCount));
            Check(IndexFits(mesh.texFaces[f].index[k], mesh.texvertCount));
            Check(IndexFits(mesh.normalFaces[f].index[k], mesh.normalsCount));
        }
    }
}

// Reads bytes into a fresh object of the kind and writes it out again;
// false when the read fails.
bool ReadAndWrite(uint8_t kind, const uint8_t* data, size_t size, std::vector<uint8_t>& written) {
    ipstream in(data, size);
    opstream out;
    if (kind == 0) {
        Voriz::VorizMesh mesh;
        mesh.read(in);
        if (!in.good()) return false;
        CheckMesh(mesh);
        mesh.write(out);
    } else if (kind == 1) {
        RenderableObject object;
        object.read(in);
        if (!in.good()) return false;
        object.write(out);
    } else {
        Owner owner;
        GDoubleAnimationTrack track(owner);
        in >> track;
        if (!in.good()) return false;
        out << track;
    }
    Check(out.good());
    written = out.bytes();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ResetAllProcessState();
    const uint8_t kind = data[0] % 3;
    std::vector<uint8_t> first;
    if (!ReadAndWrite(kind, data + 1, size - 1, first)) return 0;
    std::vector<uint8_t> second;
    Check(ReadAndWrite(kind, first.data(), first.size(), second));
    Check(first == second);
    return 0;
}
