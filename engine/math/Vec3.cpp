/*
 * Out-of-line arithmetic on Vec3 values, with no state kept between calls. Division runs through
 * Vec3Scale, while length and normalizing both start from the single-precision dot product. The
 * sum, the difference and the point transform work in double and round to float once, when the
 * result is stored.
 */
#include "engine/math/Vec3.h"

#include "engine/math/MathTables.h"
#include "engine/math/Matrix4.h"

Vec3& Vec3::Cross(Vec3& out, const Vec3& other) const {
    // Locals keep the inputs intact until all three components exist; (1, 0, 0) x (0, 1, 0) gives
    // (0, 0, 1).
    const float cx = y * other.z - z * other.y;
    const float cy = z * other.x - x * other.z;
    const float cz = x * other.y - y * other.x;
    out.x = cx;
    out.y = cy;
    out.z = cz;
    return out;
}

Vec3& Vec3Scale(Vec3& out, const Vec3& v, const float& s) {
    const float factor = s;  // s may alias a component of out
    out.x = v.x * factor;
    out.y = v.y * factor;
    out.z = v.z * factor;
    return out;
}

Vec3& Vec3Divide(Vec3& out, const Vec3& v, const float& s) {
    // No test for zero: s = 0 makes the reciprocal infinite, and a zero component then becomes
    // NaN. Rounding twice can differ in the last bit from dividing each component.
    const float reciprocal = 1.0f / s;
    return Vec3Scale(out, v, reciprocal);
}

float Vec3Length(const Vec3& v) { return static_cast<float>(FastSqrt(Vec3Dot(v, v))); }

Vec3 Vec3Normalized(const Vec3& v) {
    const double f = InvSqrt(Vec3Dot(v, v));
    return Vec3{static_cast<float>(v.x * f), static_cast<float>(v.y * f), static_cast<float>(v.z * f)};
}

Vec3& Vec3Add(Vec3& out, const Vec3& a, const Vec3& b) {
    const double x = static_cast<double>(a.x) + b.x;
    const double y = static_cast<double>(a.y) + b.y;
    const double z = static_cast<double>(a.z) + b.z;
    out = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return out;
}

Vec3& Vec3Sub(Vec3& out, const Vec3& a, const Vec3& b) {
    const double x = static_cast<double>(a.x) - b.x;
    const double y = static_cast<double>(a.y) - b.y;
    const double z = static_cast<double>(a.z) - b.z;
    out = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    return out;
}

void TransformPointsAffine(const Vec3* src, Vec3* dst, int32_t count, const Matrix4& m) {
    if (!src || !dst) return;
    for (int32_t i = 0; i < count; ++i) {
        // Reading the whole point before writing dst[i] allows dst == src; a dst starting partway
        // into src would overwrite points not yet read.
        const double px = src[i].x;
        const double py = src[i].y;
        const double pz = src[i].z;
        // Points act as row vectors, so m[12] to m[14] are the translation: an identity matrix
        // with m[12] = 5 takes (1, 2, 3) to (6, 2, 3).
        const double x = px * m[0] + py * m[4] + pz * m[8] + m[12];
        const double y = px * m[1] + py * m[5] + pz * m[9] + m[13];
        const double z = px * m[2] + py * m[6] + pz * m[10] + m[14];
        dst[i] = Vec3{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
}
