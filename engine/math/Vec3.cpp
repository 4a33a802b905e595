#include "engine/math/Vec3.h"

#include "engine/math/MathTables.h"

Vec3& Vec3::Cross(Vec3& out, const Vec3& other) const {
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
    const float reciprocal = 1.0f / s;
    return Vec3Scale(out, v, reciprocal);
}

float Vec3Length(const Vec3& v) { return static_cast<float>(FastSqrt(Vec3Dot(v, v))); }

Vec3 Vec3Normalized(const Vec3& v) {
    const double f = InvSqrt(Vec3Dot(v, v));
    return Vec3{static_cast<float>(v.x * f), static_cast<float>(v.y * f), static_cast<float>(v.z * f)};
}
