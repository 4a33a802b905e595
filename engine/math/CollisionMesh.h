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

    // Ray queries and adjacency. Own indices, neighbours and edge lookups
    // address the triangle copy (creation order); the hit cache holds own
    // indices, one entry per light slot, and lives in the owning mesh (a
    // view reads and writes its owner's). A slot outside the cache neither
    // reads nor stores a hit.

    // n entries, all -1 (none for n <= 0). False when they cannot be had
    // (the mesh then has no cache).
    bool ResizeHitCache(int32_t n);
    // The first triangle of this mesh hit at t >= 0.01 over the base
    // vertices: its own index goes to cache entry slot; true. False when
    // none is hit.
    bool FindHitTriangle(const Vec3& o, const Vec3& d, int32_t slot);
    // Tests the cached triangle of slot and its neighbours on (a, b), (a, c)
    // and (b, c), over the base vertices. The cache is not changed. False
    // without a cached triangle.
    bool CachedRayHit(const Vec3& o, const Vec3& d, int32_t slot) const;
    // Own index of the triangle with the smallest t > 0.0001 over the world
    // vertices (the first of equals), with t; -1 and t = -1.0 when none.
    int32_t NearestRayHit(const Vec3& o, const Vec3& d, double& t) const;
    // Box of the world vertices (1e24 and -1e24 when there are none).
    void WorldBox(float& minX, float& minY, float& minZ, float& maxX, float& maxY, float& maxZ) const;
    // The edge table and every triangle's neighbours across (a, b), (b, c)
    // and (c, a); an edge with equal vertices has none. 0, or -1 when the
    // table cannot be made (the mesh then has none).
    int32_t BuildNeighbours();
    // The other triangle on edge 1 (a, b), 2 (b, c) or any other (c, a) of
    // triangle t; -1 when there is none or no edge table.
    int32_t NeighbourAcross(int32_t edge, int32_t t) const;
    // The other triangles on (a, b), (a, c) and (b, c) of t.
    void Neighbours(int32_t t, int32_t& first, int32_t& second, int32_t& third) const;
    // One list of triangles per vertex index up to the highest used; once.
    // 0, or -1 when the lists cannot be made.
    int32_t BuildVertexTriangleLists();
    // list[0] = start, then ring after ring of neighbours not yet listed,
    // while the count is below limit before a ring; never more than
    // capacity entries. Returns the count.
    int32_t CollectNeighbourRings(int32_t start, int32_t* list, int32_t capacity, int32_t rings,
                                  int32_t limit) const;

    // The mesh that owns the triangle copy, adjacency and hit cache.
    CollisionMesh* Owner() { return owner ? owner : this; }
    const CollisionMesh* Owner() const { return owner ? owner : this; }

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
    int32_t* hitCache = nullptr;  // last triangle hit per light; null in views
    int32_t hitCacheSize = 0;
    CollisionMesh* owner = nullptr;  // views: the mesh whose triangles they share
};
