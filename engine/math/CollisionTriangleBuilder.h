// CollisionTriangleBuilder: the collision triangles of a Geometry, one fan
// per face polygon.
#pragma once

#include <cstdint>

#include "engine/math/CollisionMesh.h"
#include "engine/math/Geometry.h"

// Polygons of this group never collide; the builder hides them.
inline constexpr char kBackfaceGroup[] = "backface";

class CollisionTriangleBuilder {
public:
    explicit CollisionTriangleBuilder(Geometry* source) : geometry(source) {}

    // Takes every visible face polygon (kind face outline or face) of at
    // least 3 corners: a triangle gives (c0, c1, c2), a polygon of n corners
    // the fan (c0, c1, c2), (c0, c2, c3), ... (c0, cn-2, cn-1). Each
    // triangle records its polygon and its position in the array (own
    // index); the neighbour fields are -1. A polygon of the "backface" group
    // gives none and is hidden in the geometry. A polygon whose corners lie
    // outside the corner array or name a vertex outside the vertex array
    // gives none either.
    // The array (new[], the caller's) and its count go to out and outCount;
    // no triangles give null and 0. False, with null and 0, when the array
    // cannot be had.
    bool Build(CollisionTriangle*& out, int32_t& outCount);

    Geometry* geometry = nullptr;
    CollisionTriangle* triangles = nullptr;
    int32_t triangleCount = 0;
};
