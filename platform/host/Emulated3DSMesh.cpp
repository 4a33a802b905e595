/*
 * Holds a triangle mesh in plain owned arrays and prepares it for a renderer. The count setters
 * make fresh zeroed arrays, other code fills them, and draw passes the mesh to the renderer along
 * with one cached normal per face. Each count must match the length of its arrays, because loops
 * and range checks here rely on the count alone. Face normals and list validity are derived state,
 * dropped by free_normals and gl_invalidate_lists.
 */
#include "platform/host/Emulated3DSMesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <utility>

#include "platform/host/GException.h"
#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"

namespace {

// Turns a negative count into 0, which would otherwise become a huge unsigned size.
size_t Elements(long count) { return count > 0 ? static_cast<size_t>(count) : 0; }

// A fresh array of count elements (null for none), each value-initialised.
template <typename T>
std::unique_ptr<T[]> MakeArray(long count) {
    if (count <= 0) return nullptr;
    // Reached only for arrays that are really allocated, so a count of 0 does not use up one of
    // the successes a test has asked for.
    CountDownToFailure(TheHostState().meshArraysBeforeFailure);
    return std::unique_ptr<T[]>(new T[Elements(count)]());
}

// Puts made in the place of array, which is freed.
template <typename T>
void Replace(T*& array, std::unique_ptr<T[]> made) {
    // Takes ownership from made without allocating, so nothing can throw between freeing the old
    // array and storing the new one.
    delete[] array;
    array = made.release();
}

}  // namespace

void HostFailMeshArrayForTesting(long succeeding) { TheHostState().meshArraysBeforeFailure = succeeding; }

Abs3Mesh::Abs3Mesh() = default;

// Arrays are released with delete[], so any pointer stored in these members must come from new[]
// or be null.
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

// Returns the first shader in list order that casts to EmulatedMaterial3DS, or null when none
// does. The mesh's shader list is left as it is.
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

// Makes the four per-face arrays equally long, so that one face number indexes them all. Earlier
// contents are not carried over.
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
    // The smoothing masks had one entry per old face and no longer fit, so they are dropped until
    // set_smooth_group supplies new ones.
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
    // With 12 faces the accepted numbers are 0 to 11. On an empty mesh every face is refused, so
    // the null array is never touched.
    if (face < 0 || face >= faceCount) throw TGVector_IndexOutOfRange_Exception(face, faceCount);
    faceMaterials[face] = index;
}

// With keep false the mesh takes over the array itself, which must come from new[] and must not be
// freed by the caller. With keep true it copies faceCount masks and the caller keeps its own. Null
// masks remove the smoothing either way.
void Emulated3DSMesh::set_smooth_group(unsigned long* masks, bool keep) {
    if (!masks || !keep) {
        Replace(smoothGroups, std::unique_ptr<unsigned long[]>(masks));
        return;
    }
    auto made = MakeArray<unsigned long>(faceCount);
    if (made) std::copy(masks, masks + faceCount, made.get());
    Replace(smoothGroups, std::move(made));
}

// Nulling the pointers and zeroing the counts leaves an empty mesh that the setters can fill again
// and the destructor can still destroy without freeing twice.
void Emulated3DSMesh::Free() {
    const auto release = [](auto*& array) {
        delete[] array;
        array = nullptr;
    };
    release(vertices);
    release(texverts);
    release(normals);
    release(faces);
    release(texFaces);
    release(normalFaces);
    release(faceMaterials);
    release(smoothGroups);
    vertexCount = texvertCount = normalsCount = faceCount = 0;
    free_normals();
}

// Swapping with an empty vector gives the memory back, where clear would keep the capacity. The
// next draw finds the vector empty and works the normals out again.
void Emulated3DSMesh::free_normals() { std::vector<Vector3D>().swap(displayNormals_); }

void Emulated3DSMesh::calculate_bounding_box() {
    if (!vertices || vertexCount <= 0) {
        boundingBox = GBasicBox();
        return;
    }
    // Both corners start at a real vertex and not at the origin: x values 5 and 8 give a box from
    // 5 to 8, not from 0 to 8.
    Vector3D low = vertices[0];
    Vector3D high = vertices[0];
    for (long i = 1; i < vertexCount; ++i) {
        const Vector3D& v = vertices[i];
        low = Vector3D(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = Vector3D(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    boundingBox = GBasicBox(low, high);
}

namespace {

bool VertexIndex(long index, long count) { return index >= 0 && index < count; }

// The unit normal of a face (zero for a degenerate face or bad indices).
Vector3D FaceNormal(const Emulated3DSMesh& mesh, const MeshFace& face) {
    for (long index : face.index)
        if (!VertexIndex(index, mesh.vertexCount)) return Vector3D();
    const Vector3D& a = mesh.vertices[face.index[0]];
    const Vector3D& b = mesh.vertices[face.index[1]];
    const Vector3D& c = mesh.vertices[face.index[2]];
    const Vector3D u(b.x - a.x, b.y - a.y, b.z - a.z);
    const Vector3D v(c.x - a.x, c.y - a.y, c.z - a.z);
    // The cross product of two edges follows the order of the corners: (0,0,0), (1,0,0), (0,1,0)
    // give (0,0,1), and swapping the last two turns it to (0,0,-1).
    const Vector3D n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negation so that a length that is not a number is caught as well as zero,
    // before the division.
    if (!(length > 0.0)) return Vector3D();
    return Vector3D(n.x / length, n.y / length, n.z / length);
}

}  // namespace

// Normals are computed on the first draw and reused later, one for each face even when a face is
// degenerate, so that face numbers and normals stay aligned.
void Emulated3DSMesh::draw(GRenderer& renderer, RendererType) {
    if (displayNormals_.empty() && faceCount > 0 && faces) {
        displayNormals_.reserve(Elements(faceCount));
        for (long i = 0; i < faceCount; ++i) displayNormals_.push_back(FaceNormal(*this, faces[i]));
    }
    listsValid = true;
    renderer.draw_mesh(*this);
}

void Emulated3DSMesh::gl_init_material(GRenderer& renderer) {
    auto* opengl = OfClass<OpenGLRenderer>(&renderer);
    if (!opengl) return;
    // Emptied first so that a repeated call does not append to the earlier names. The loop then
    // asks for one texture per material entry, and without a material the list stays empty.
    textureNames.clear();
    EmulatedMaterial3DS* material = native_material();
    const long entries = material ? material->entryCount() : 0;
    for (long i = 0; i < entries; ++i) textureNames.push_back(opengl->make_texture());
}

// Only lowers the flag; the next draw raises it again.
void Emulated3DSMesh::gl_invalidate_lists() { listsValid = false; }
