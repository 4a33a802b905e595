// Ray queries over collision meshes and trees, triangle adjacency (an edge
// hash, per-vertex triangle lists, neighbour rings) and an exact
// triangle-triangle test in double precision.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

// True when the ray from o along d meets the box or starts inside it (the
// slab method; a zero direction component never picks its axis).
bool RayHitsBox(const float boxMin[3], const float boxMax[3], const Vec3& o, const Vec3& d);
// Ray parameter t of the hit with triangle p0 p1 p2 (barycentric test,
// edges and corners included), whatever its sign; -1.0 when there is none,
// including for a ray in the triangle's plane (|det| < 1e-5).
double RayTriangleDistance(const Vec3& o, const Vec3& d, const Vec3& p0, const Vec3& p1, const Vec3& p2);
// True when the ray meets the triangle at t >= 0.01.
bool SegmentTriangleHit(const Vec3& o, const Vec3& d, const Vec3& p0, const Vec3& p1, const Vec3& p2);

// True when the triangles p and q (three doubles per point) intersect or
// touch: the interval-overlap test with 1e-6 as the plane tolerance.
bool TriTriIntersect(const double p1[3], const double p2[3], const double p3[3], const double q1[3],
                     const double q2[3], const double q3[3]);
// The coplanar case: the triangles projected onto the coordinate plane that
// drops the largest component of normal.
bool CoplanarTriTri(const double normal[3], const double p1[3], const double p2[3], const double p3[3],
                    const double q1[3], const double q2[3], const double q3[3]);
bool TriTriIntersectFloat(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& q1, const Vec3& q2,
                          const Vec3& q3);

struct EdgeEntry {
    int32_t a = -1;  // a < b
    int32_t b = -1;
    int32_t triangle1 = -1;
    int32_t triangle2 = -1;
};

// Open-addressing hash of undirected vertex pairs with the (up to) two
// triangles on each. It doubles when half full, so probes stay short.
struct TriangleEdgeHash {
    // size empty entries (at least 1); size 0 when they cannot be had.
    explicit TriangleEdgeHash(int32_t initialSize);
    ~TriangleEdgeHash();
    TriangleEdgeHash(const TriangleEdgeHash&) = delete;
    TriangleEdgeHash& operator=(const TriangleEdgeHash&) = delete;

    // |(a x 1400627 + b x 79823) mod size| of the ordered pair, in wrapping
    // 32-bit arithmetic.
    int32_t Hash(int32_t a, int32_t b) const;
    EdgeEntry* Find(int32_t a, int32_t b) const;
    // Null when the table cannot grow.
    EdgeEntry* FindOrInsert(int32_t a, int32_t b);
    // False when the new array cannot be had (the table is kept).
    bool Rehash(int32_t newSize);
    // Records t on the edge: as triangle 1, else as triangle 2; a third is
    // ignored. -1 for a = b or when the table cannot grow, else 0.
    int32_t SetEdgeTriangle(int32_t t, int32_t a, int32_t b);

    EdgeEntry* entries = nullptr;
    int32_t size = 0;
    int32_t count = 0;
};

// One growable int32 list (grow step 4, capacity 8).
struct TriangleIndexList {
    int16_t growStep = 4;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t* data = nullptr;
};

struct VertexTriangleLists {
    int32_t count = 0;  // highest vertex index + 1
    TriangleIndexList* lists = nullptr;
    ~VertexTriangleLists();
};
