// BoundingBox: an axis-aligned box of six floats, minimum x, y, z then
// maximum x, y, z. The empty box has min (1e24, 1e24, 1e24) and max
// (-1e24, -1e24, -1e24), so the first point that extends it becomes both
// corners.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

inline constexpr float kEmptyBoxBound = 1e24f;

struct BoundingBox {
    float minX = kEmptyBoxBound;
    float minY = kEmptyBoxBound;
    float minZ = kEmptyBoxBound;
    float maxX = -kEmptyBoxBound;
    float maxY = -kEmptyBoxBound;
    float maxZ = -kEmptyBoxBound;
};

// Sets the empty box.
void InitBox(BoundingBox& box);
// Grows box to contain the count points (count <= 0 changes nothing).
void ExtendBoxByPoints(const Vec3* points, int32_t count, BoundingBox& box);
// The eight corners in the order (min x, min y, min z), (max x, min y, min z),
// (max x, max y, min z), (min x, max y, min z), then the same four at max z.
void BoxCorners(Vec3 out[8], const BoundingBox& box);
