#include "platform/host/Emulated3DSMesh.h"

#include <algorithm>

#include "platform/host/GException.h"

namespace {

size_t Elements(long count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// Replaces array by a fresh one of count elements (null for none).
template <typename T>
void Remake(T*& array, long count) {
    delete[] array;
    array = count > 0 ? new T[Elements(count)]() : nullptr;
}

}  // namespace

Abs3Mesh::Abs3Mesh() = default;

Abs3Mesh::~Abs3Mesh() {
    delete[] vertices;
    delete[] texverts;
    delete[] normals;
    delete[] faces;
    delete[] texFaces;
    delete[] normalFaces;
    delete[] faceMaterials;
    delete[] smoothGroups;
}

G_RTTI_DEFINE(Emulated3DSMesh, "Emulated3DSMesh", nullptr, RenderableObject)

Emulated3DSMesh::Emulated3DSMesh() = default;

Emulated3DSMesh::~Emulated3DSMesh() = default;

EmulatedMaterial3DS* Emulated3DSMesh::native_material() {
    for (long i = 0; i < shaders.count; ++i) {
        auto* object = static_cast<GRTTIObject*>(shaders.items[i]);
        if (void* material = object->cast_to_(EmulatedMaterial3DS::gTypeInfo_))
            return static_cast<EmulatedMaterial3DS*>(material);
    }
    return nullptr;
}

void Emulated3DSMesh::set_vertex_count(long count) {
    vertexCount = std::max(count, 0L);
    Remake(vertices, vertexCount);
}

void Emulated3DSMesh::set_face_count(long count) {
    faceCount = std::max(count, 0L);
    Remake(faces, faceCount);
    Remake(texFaces, faceCount);
    Remake(normalFaces, faceCount);
    Remake(faceMaterials, faceCount);
    delete[] smoothGroups;
    smoothGroups = nullptr;
}

void Emulated3DSMesh::set_texvert_count(long count) {
    texvertCount = std::max(count, 0L);
    Remake(texverts, texvertCount);
}

void Emulated3DSMesh::set_normals_count(long count) {
    normalsCount = std::max(count, 0L);
    Remake(normals, normalsCount);
}

void Emulated3DSMesh::set_material_index(long face, long index) {
    if (face < 0 || face >= faceCount) throw TGVector_IndexOutOfRange_Exception(face, faceCount);
    faceMaterials[face] = index;
}

void Emulated3DSMesh::set_smooth_group(unsigned long* masks, bool keep) {
    delete[] smoothGroups;
    smoothGroups = nullptr;
    if (!masks) return;
    if (!keep) {
        smoothGroups = masks;
        return;
    }
    if (faceCount > 0) {
        smoothGroups = new unsigned long[Elements(faceCount)];
        std::copy(masks, masks + faceCount, smoothGroups);
    }
}
