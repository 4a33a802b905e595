// CollisionMesh: the triangles of one collision object, or a view over a
// contiguous run of another mesh's triangles (a tree node's share).
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

// One triangle of a collision mesh.
struct CollisionTriangle {
    int32_t reserved = 0;
    int32_t a = 0;  // vertex indices into the mesh's vertex arrays
    int32_t b = 0;
    int32_t c = 0;
    int32_t polygon = 0;   // source polygon in the geometry
    int32_t ownIndex = 0;  // position in the array as the builder made it
    int32_t neighbourAB = -1;  // triangles across the edges; -1: none
    int32_t neighbourBC = -1;
    int32_t neighbourCA = -1;
};

// Triangle adjacency, made and released by the ray-query code.
struct TriangleEdgeHash;
struct VertexTriangleLists;

inline constexpr uint8_t kVerticesWorld = 0;  // vertex choice: world-space vertices
inline constexpr uint8_t kVerticesBase = 1;   // vertex choice: the geometry's own vertices

class CollisionMesh {
public:
    // Everything 0 or null; highest vertex index -1.
    CollisionMesh() = default;
    // A view of count triangles from parentTriangles[first]: not owning, no
    // copy, vertex count 0.
    CollisionMesh(int32_t id, const Vec3* base, const Vec3* world, CollisionTriangle* parentTriangles,
                  int32_t first, int32_t count);
    // Releases the centroids and, when the mesh owns its data, the triangles,
    // the copy and the hit cache.
    ~CollisionMesh();
    CollisionMesh(const CollisionMesh&) = delete;
    CollisionMesh& operator=(const CollisionMesh&) = delete;

    // Makes this (empty) mesh the owner of count triangles made with new[]
    // (taken over even on failure) over the vertices, with a copy of them in
    // creation order. False when the copy cannot be had (the mesh stays
    // without triangles).
    bool Adopt(int32_t meshId, const Vec3* vertices, int32_t count, CollisionTriangle* owned,
               int32_t ownedCount);

    // Centroids of the triangles over the base vertices (choice 1) or the
    // world vertices (otherwise): 1; 0 without triangles (or without those
    // vertices); -1 when the array cannot be had.
    int32_t ComputeCentroids(uint8_t vertexChoice);
    const Vec3* Vertices(uint8_t vertexChoice) const {
        return vertexChoice == kVerticesBase ? baseVertices : worldVertices;
    }

    int32_t id = 0;
    const Vec3* baseVertices = nullptr;   // not owned
    const Vec3* worldVertices = nullptr;  // not owned: the vertices of the current pass
    int32_t vertexCount = 0;
    CollisionTriangle* triangles = nullptr;
    CollisionTriangle* triangleCopy = nullptr;  // creation order, addressed by own index; null in views
    Vec3* centroids = nullptr;                  // one per triangle, made on first use
    int32_t triangleCount = 0;
    uint8_t owns = 0;
    int32_t highestVertexIndex = -1;
    TriangleEdgeHash* edgeTable = nullptr;
    VertexTriangleLists* vertexTriangleLists = nullptr;
    int32_t* hitCache = nullptr;  // last triangle hit per light; views share the parent's
    int32_t hitCacheSize = 0;
};
