// Helpers shared by the actor's mesh, deformation and geometry-source code:
// DynArray sizing, the actor's slots in a working copy, the scoped vertex
// array of a mesh, and the saved geometry-source fields.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"
#include "engine/math/Geometry.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"

// Slots of GeometryWorkingCopy::actorArrays the actor fills: one w value
// per vertex (float) and the projected points (Vec3).
inline constexpr int32_t kCopyWValues = 0;
inline constexpr int32_t kCopyProjectedPoints = 1;

// Makes array hold exactly count elements (made when null); false, leaving
// array valid, when it cannot.
template <typename T>
bool SizeDynArray(T*& array, int32_t count) {
    if (count < 0) return false;
    if (!array) {
        array = DynArray::CreateOf<T>(count, 0);
        return array != nullptr;
    }
    void* resized = DynArray::Resize(array, count);
    if (!resized) return false;
    array = static_cast<T*>(resized);
    return DynArray::Count(array) == count;
}

// The copy and its mesh agree: the arrays of the copy serve the mesh.
inline bool CopyFits(const Geometry* g, const GeometryWorkingCopy* copy) {
    return g && copy && copy->vertexCount == g->vertexCount && copy->positions && copy->secondPositions &&
           (g->vertexCount == 0 || g->vertices) && copy->polygonNormals &&
           DynArray::Count(copy->polygonNormals) >= g->polygonCount;
}

// Every channel of the actor (those accept takes, when given) deforms
// vertices (count of them) about the actor's pivot, in list order.
void DeformVertices(const Actor& actor, Vec3* vertices, int32_t count, bool (*accept)(const Channel*) = nullptr);

// Closes a seam: every vertex v of own whose map entry names a vertex of
// theirs takes that vertex's working position and w value, its vertex
// normal when normals is set and its second position when secondPositions
// is set. Entries past either mesh or either array are passed over (the
// map is read through ForEachWeldedVertex).
void CopyWeldedVertices(GeometryWorkingCopy* own, const GeometryWorkingCopy* theirs, const int32_t* map,
                        bool normals, bool secondPositions);

// Lends a mesh another vertex array for the scope; the mesh's own comes
// back on every exit.
class ScopedMeshVertices {
public:
    ScopedMeshVertices(Geometry* mesh, Vec3* vertices) : mesh_(mesh), own_(mesh ? mesh->vertices : nullptr) {
        if (mesh_) mesh_->vertices = vertices;
    }
    ~ScopedMeshVertices() {
        if (mesh_) mesh_->vertices = own_;
    }
    ScopedMeshVertices(const ScopedMeshVertices&) = delete;
    ScopedMeshVertices& operator=(const ScopedMeshVertices&) = delete;

private:
    Geometry* mesh_;
    Vec3* own_;
};

// Frees a mesh unless the current geometry cache holds it (it then loses
// one reference).
void ReleaseActorMesh(Geometry* mesh);
// The animation of the current movie settings is playing.
bool AnimationPlaying();
// How loading an alternate's mesh ended.
enum class AlternateLoad {
    Loaded,
    Unread,  // the file did not open, or there is no cache: the caller says so
    Said,    // the OBJ reader refused the file, or its path is too long: said
};
// The mesh of an alternate's OBJ file (engine ':' path, taken in the engine
// current folder) through the current geometry cache, with a reference
// taken; null without a cache or when the file cannot be read, result
// saying why.
Geometry* LoadAlternateMesh(const char* path, AlternateLoad* result);

struct GeometrySourceFields {
    int32_t kind = 1;
    int32_t id = 0;
    char name[kGeometrySourceNameBytes] = {};
    char path[kGeometrySourcePathBytes] = {};
    int32_t volume = 0;
    int32_t folder = 0;
    Vec3 storageOffset;
};
GeometrySourceFields SaveGeometrySource(const Actor& actor);
void RestoreGeometrySource(Actor& actor, const GeometrySourceFields& fields);
