// Vec3: the point and vector record of the math and geometry code (three
// floats). Point arrays are plain Vec3 arrays, often DynArrays.
#pragma once

#include <cstdint>

struct Matrix4;

struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // out = this x other; returns out. out may be this or other.
    Vec3& Cross(Vec3& out, const Vec3& other) const;

    // Stores the three values; returns this.
    Vec3& Set(float nx, float ny, float nz) {
        x = nx;
        y = ny;
        z = nz;
        return *this;
    }
    Vec3& Assign(const Vec3& v) { return Set(v.x, v.y, v.z); }
    // out[i] = min(this[i], s); returns out. out may be this.
    Vec3& MinScalar(Vec3& out, float s) const {
        return out.Set(x < s ? x : s, y < s ? y : s, z < s ? z : s);
    }
    // (1/256, 1/256, 1/256): the darkest colour a line still shows.
    Vec3& SetNearBlack() { return Set(1.0f / 256.0f, 1.0f / 256.0f, 1.0f / 256.0f); }
};

// out = (v.x * s, v.y * s, v.z * s); returns out. out may be v.
Vec3& Vec3Scale(Vec3& out, const Vec3& v, const float& s);
// out = v * (1 / s): the reciprocal is taken once, then Vec3Scale; returns
// out. out may be v.
Vec3& Vec3Divide(Vec3& out, const Vec3& v, const float& s);

// Component-wise sum and difference, and the dot product, in single
// precision.
inline Vec3 Vec3Add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
// out = v + (s, s, s) in single precision; returns out. out may be v.
inline Vec3& Vec3AddScalar(Vec3& out, float s, const Vec3& v) {
    out = Vec3{v.x + s, v.y + s, v.z + s};
    return out;
}
inline Vec3 Vec3Sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
// out = a x b component by component; returns out. out may be a or b.
inline Vec3& Vec3MulComponents(Vec3& out, const Vec3& a, const Vec3& b) { return out.Set(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// out = a + b and out = a - b, computed in double precision and stored as
// floats; all three components are computed before out is written, so out
// may be a or b. Return out.
Vec3& Vec3Add(Vec3& out, const Vec3& a, const Vec3& b);
Vec3& Vec3Sub(Vec3& out, const Vec3& a, const Vec3& b);
// For each point p: (p.x m[0] + p.y m[4] + p.z m[8] + m[12], ... m[13],
// ... m[14]) in double precision; the fourth column is not used. dst may be
// src.
void TransformPointsAffine(const Vec3* src, Vec3* dst, int32_t count, const Matrix4& m);
// Length as the single-precision square root of Vec3Dot(v, v).
float Vec3Length(const Vec3& v);
// v times InvSqrt of its single-precision squared length: a zero vector (or
// one whose squared length underflows to 0) stays the zero vector.
Vec3 Vec3Normalized(const Vec3& v);

// Component by axis: 0 x, 1 y, anything else z.
inline float& Vec3Component(Vec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
inline float Vec3Component(const Vec3& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
