/*
 * Holds the triangles a tree works on, either owned or as a view into another mesh's array, and
 * computes their centroids. Adopt keeps a second array in creation order, because tree splits
 * reorder the first one. Views share triangles but have their own centroids, the one array they
 * release.
 */
#include "engine/math/CollisionMesh.h"

#include <algorithm>
#include <new>

#include "engine/math/CollisionRays.h"

CollisionMesh::CollisionMesh(int32_t meshId, const Vec3* base, const Vec3* world,
                             CollisionTriangle* parentTriangles, int32_t first, int32_t count)
    : id(meshId),
      baseVertices(base),
      worldVertices(world),
      triangles(parentTriangles ? parentTriangles + first : nullptr),
      triangleCount(parentTriangles ? count : 0) {}

CollisionMesh::~CollisionMesh() {
    delete[] centroids;
    if (owns) {
        delete[] triangles;
        delete[] triangleCopy;
        delete[] hitCache;
        delete edgeTable;
        delete vertexTriangleLists;
    }
}

bool CollisionMesh::Adopt(int32_t meshId, const Vec3* vertices, int32_t count, CollisionTriangle* owned,
                          int32_t ownedCount) {
    id = meshId;
    baseVertices = vertices;
    worldVertices = vertices;
    vertexCount = count;
    owns = 1;
    triangles = owned;
    triangleCount = owned ? ownedCount : 0;
    // Having no triangles counts as success, and no copy is made.
    if (triangleCount <= 0) return true;
    triangleCopy = new (std::nothrow) CollisionTriangle[static_cast<size_t>(triangleCount)];
    if (!triangleCopy) {
        delete[] triangles;
        triangles = nullptr;
        triangleCount = 0;
        return false;
    }
    std::copy(triangles, triangles + triangleCount, triangleCopy);
    return true;
}

int32_t CollisionMesh::ComputeCentroids(uint8_t vertexChoice) {
    const Vec3* p = Vertices(vertexChoice);
    if (triangleCount <= 0 || !triangles || !p) return 0;
    // The array is sized on the first call and refilled on each later one, so triangleCount must
    // not grow in between. Refilling matters because a split leaves the centroids out of step with
    // the triangles.
    if (!centroids) {
        centroids = new (std::nothrow) Vec3[static_cast<size_t>(triangleCount)];
        if (!centroids) return -1;
    }
    constexpr double kThird = 0.3333333333333333;
    for (int32_t i = 0; i < triangleCount; ++i) {
        const CollisionTriangle& t = triangles[i];
        const Vec3& a = p[t.a];
        const Vec3& b = p[t.b];
        const Vec3& c = p[t.c];
        centroids[i] = Vec3{static_cast<float>((a.x + b.x + c.x) * kThird),
                            static_cast<float>((a.y + b.y + c.y) * kThird),
                            static_cast<float>((a.z + b.z + c.z) * kThird)};
    }
    return 1;
}
