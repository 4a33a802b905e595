/*
 * Grows axis-aligned boxes around points and lists their corners; a box starts out empty through
 * InitBox, and repeated ExtendBoxByPoints calls accumulate into it.
 */
#include "engine/math/BoundingBox.h"

void InitBox(BoundingBox& box) { box = BoundingBox{}; }

void ExtendBoxByPoints(const Vec3* points, int32_t count, BoundingBox& box) {
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        // The min and max tests are independent, not else-if, because the first point put into an
        // empty box has to set both.
        if (p.x < box.minX) box.minX = p.x;
        if (p.y < box.minY) box.minY = p.y;
        if (p.z < box.minZ) box.minZ = p.z;
        if (p.x > box.maxX) box.maxX = p.x;
        if (p.y > box.maxY) box.maxY = p.y;
        if (p.z > box.maxZ) box.maxZ = p.z;
    }
}

void BoxCorners(Vec3 out[8], const BoundingBox& box) {
    out[0] = Vec3{box.minX, box.minY, box.minZ};
    out[1] = Vec3{box.maxX, box.minY, box.minZ};
    out[2] = Vec3{box.maxX, box.maxY, box.minZ};
    out[3] = Vec3{box.minX, box.maxY, box.minZ};
    out[4] = Vec3{box.minX, box.minY, box.maxZ};
    out[5] = Vec3{box.maxX, box.minY, box.maxZ};
    out[6] = Vec3{box.maxX, box.maxY, box.maxZ};
    out[7] = Vec3{box.minX, box.maxY, box.maxZ};
}
