// ScreenBox: the screen bounds of a projected box, minimum (x, y, z) then
// maximum (x, y, z), where z is the reciprocal depth; and the helpers of
// the box projection.
#pragma once

#include "engine/math/Vec3.h"

struct ScreenBox {
    float min[3] = {};
    float max[3] = {};

    void Set(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
        min[0] = minX;
        min[1] = minY;
        min[2] = minZ;
        max[0] = maxX;
        max[1] = maxY;
        max[2] = maxZ;
    }
    void SetPoint(float x, float y, float z) { Set(x, y, z, x, y, z); }
};

inline float MinFloat(float a, float b) { return a < b ? a : b; }

// The eight corners of the box spanned by a and b, in the order the box
// projection's neighbour table assumes: the four corners at b.z
// ((b.x, b.y), (b.x, a.y), (a.x, a.y), (a.x, b.y)), then the same four at
// a.z.
inline void MakeBoxCorners(float out[8][3], const Vec3& a, const Vec3& b) {
    const float xs[4] = {b.x, b.x, a.x, a.x};
    const float ys[4] = {b.y, a.y, a.y, b.y};
    for (int i = 0; i < 8; ++i) {
        out[i][0] = xs[i & 3];
        out[i][1] = ys[i & 3];
        out[i][2] = i < 4 ? b.z : a.z;
    }
}
