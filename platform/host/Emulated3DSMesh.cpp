#include "platform/host/Emulated3DSMesh.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "platform/host/GException.h"
#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"

namespace {

size_t Elements(long count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// A fresh array of count elements (null for none), each value-initialised.
template <typename T>
std::unique_ptr<T[]> MakeArray(long count) {
    if (count <= 0) return nullptr;
    CountDownToFailure(TheHostState().meshArraysBeforeFailure);
    return std::unique_ptr<T[]>(new T[Elements(count)]());
}

// Puts made in the place of array, which is freed.
template <typename T>
void Replace(T*& array, std::unique_ptr<T[]> made) {
    delete[] array;
    array = made.release();
}

}  // namespace

void HostFailMeshArrayForTesting(long succeeding) { TheHostState().meshArraysBeforeFailure = succeeding; }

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

// Every array is made before anything changes, so a setter that throws
// leaves the mesh as it was.
void Emulated3DSMesh::set_vertex_count(long count) {
    auto made = MakeArray<Vector3D>(count);
    vertexCount = std::max(count, 0L);
    Replace(vertices, std::move(made));
}

void Emulated3DSMesh::set_face_count(long count) {
    auto madeFaces = MakeArray<MeshFace>(count);
    auto madeTexFaces = MakeArray<MeshFace>(count);
    auto madeNormalFaces = MakeArray<MeshFace>(count);
    auto madeMaterials = MakeArray<long>(count);
    faceCount = std::max(count, 0L);
    Replace(faces, std::move(madeFaces));
    Replace(texFaces, std::move(madeTexFaces));
    Replace(normalFaces, std::move(madeNormalFaces));
    Replace(faceMaterials, std::move(madeMaterials));
    delete[] smoothGroups;
    smoothGroups = nullptr;
}

void Emulated3DSMesh::set_texvert_count(long count) {
    auto made = MakeArray<Vector3D>(count);
    texvertCount = std::max(count, 0L);
    Replace(texverts, std::move(made));
}

void Emulated3DSMesh::set_normals_count(long count) {
    auto made = MakeArray<Vector3D>(count);
    normalsCount = std::max(count, 0L);
    Replace(normals, std::move(made));
}

void Emulated3DSMesh::set_material_index(long face, long index) {
    if (face < 0 || face >= faceCount) throw TGVector_IndexOutOfRange_Exception(face, faceCount);
    faceMaterials[face] = index;
}

void Emulated3DSMesh::set_smooth_group(unsigned long* masks, bool keep) {
    if (!masks || !keep) {
        Replace(smoothGroups, std::unique_ptr<unsigned long[]>(masks));
        return;
    }
    auto made = MakeArray<unsigned long>(faceCount);
    if (made) std::copy(masks, masks + faceCount, made.get());
    Replace(smoothGroups, std::move(made));
}
