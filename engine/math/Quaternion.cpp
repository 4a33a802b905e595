/*
 * Represents rotations as quaternions and converts them to and from axis-angle form and Matrix4,
 * with the algebra and interpolation between. Angles are in radians and use the standard library's
 * sine and cosine, not the sine table. The formulas mostly assume unit length, which only
 * Normalize restores. Slerp is the base of interpolation, and CatmullRom is six Slerp calls in
 * three layers. Outputs may be the same object as an input.
 */
#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTinyNorm = 1e-6f;
constexpr float kLinearSlerp = 1e-6f;
constexpr float kPiFloat = 3.1415927f;
constexpr float kApproxBound = 1e-6f * 3.0f;

}  // namespace

void Quaternion::SetIdentity() { *this = Quaternion{}; }

Quaternion& Quaternion::Set(float nw, float nx, float ny, float nz) {
    w = nw;
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

void Quaternion::Assign(const Quaternion& other) { *this = other; }

// The product of the quaternion with itself; for a unit quaternion this is the same rotation
// applied twice.
Quaternion& Quaternion::Square(Quaternion& out) const {
    const Quaternion q = *this;
    out.w = q.w * q.w - q.x * q.x - q.y * q.y - q.z * q.z;
    out.x = 2.0f * q.w * q.x;
    out.y = 2.0f * q.w * q.y;
    out.z = 2.0f * q.w * q.z;
    return out;
}

// This is the inverse rotation only for a unit quaternion, since the length is not divided out.
Quaternion& Quaternion::Conjugate(Quaternion& out) const {
    out.w = w;
    out.x = -x;
    out.y = -y;
    out.z = -z;
    return out;
}

void Quaternion::Normalize() {
    const float n = std::sqrt(w * w + x * x + y * y + z * z);
    // A length this small gives no reliable direction, so the identity replaces the division.
    if (n <= kTinyNorm) {
        SetIdentity();
        return;
    }
    w /= n;
    x /= n;
    y /= n;
    z /= n;
}

void Quaternion::FromAxisAngle(const Vec3& axis, float angle) {
    // The axis must be a unit vector for a unit result. A quarter turn about z gives w = z =
    // 0.7071 and x = y = 0.
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    w = std::cos(half);
    x = s * axis.x;
    y = s * axis.y;
    z = s * axis.z;
}

Vec3& Quaternion::GetAxis(Vec3& out) const {
    // This is the raw vector part; for a unit quaternion its length is the sine of half the angle,
    // not 1.
    out = Vec3{x, y, z};
    return out;
}

float Quaternion::Angle() const { return 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f)); }

void Quaternion::FromMatrix(const Matrix4& m) {
    auto at = [&m](int r, int c) { return m[4 * r + c]; };
    const float trace = m[0] + m[5] + m[10];
    // Expects a pure rotation in the 3x3 part. A positive trace keeps s above 1, so the division
    // by s is well conditioned.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float f = 0.5f / s;
        w = 0.5f * s;
        x = (m[6] - m[9]) * f;
        y = (m[8] - m[2]) * f;
        z = (m[1] - m[4]) * f;
        return;
    }
    static constexpr int kNext[3] = {1, 2, 0};
    int i = 0;
    // Starts from the largest diagonal element to keep s away from 0. For a half turn about z the
    // diagonal is (-1, -1, 1), so i = 2, s = 2, z = 1 and w = 0.
    if (m[5] > m[0]) i = 1;
    if (m[10] > at(i, i)) i = 2;
    const int j = kNext[i];
    const int k = kNext[j];
    const float s = std::sqrt(at(i, i) - (at(k, k) + at(j, j)) + 1.0f);
    const float f = 0.5f / s;
    float v[3];
    v[i] = 0.5f * s;
    w = (at(j, k) - at(k, j)) * f;
    v[j] = (at(j, i) + at(i, j)) * f;
    v[k] = (at(k, i) + at(i, k)) * f;
    x = v[0];
    y = v[1];
    z = v[2];
}

void Quaternion::ToMatrix(Matrix4& out) const {
    // Dividing by the squared length lets a quaternion that is not of unit length still give a
    // matrix without scale; for unit length s is 2.
    const float s = 2.0f / (w * w + x * x + y * y + z * z);
    MatZero(out);
    out[0] = 1.0f - s * (y * y + z * z);
    out[1] = s * (x * y + w * z);
    out[2] = s * (x * z - w * y);
    out[4] = s * (x * y - w * z);
    out[5] = 1.0f - s * (x * x + z * z);
    out[6] = s * (y * z + w * x);
    out[8] = s * (x * z + w * y);
    out[9] = s * (y * z - w * x);
    out[10] = 1.0f - s * (x * x + y * y);
    out[15] = 1.0f;
}

void Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t, int32_t spins) {
    const Quaternion qa = a, qb = b;  // this may be a or b
    float dot = qa.w * qb.w + qa.x * qb.x + qa.y * qb.y + qa.z * qb.z;
    bool flip = false;
    // q and -q are the same rotation, so a negative dot product means the other sign of b is
    // nearer. The sign is applied to wb at the end.
    if (dot < 0.0f) {
        dot = -dot;
        flip = true;
    }
    float wa, wb;
    // Near 1 the sine below approaches 0, so plain linear weights are used and spins has no
    // effect. A dot product rounded past 1 also lands there and never reaches acos.
    if (1.0f - dot >= kLinearSlerp) {
        const float angle = std::acos(dot);
        // Each spin adds pi on the quaternion arc, which is a whole turn of the rotation. With
        // spins = 1 and t = 1, wa is 0 and wb is -1, so the path still ends at b's rotation.
        const float phase = t * (static_cast<float>(spins) * kPiFloat + angle);
        const float sinAngle = std::sin(angle);
        wa = std::sin(angle - phase) / sinAngle;
        wb = std::sin(phase) / sinAngle;
    } else {
        wa = 1.0f - t;
        wb = t;
    }
    if (flip) wb = -wb;
    w = wa * qa.w + wb * qb.w;
    x = wa * qa.x + wb * qb.x;
    y = wa * qa.y + wb * qb.y;
    z = wa * qa.z + wb * qb.z;
}

void Quaternion::CatmullRom(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                            const Quaternion& q3, float t, int32_t spins) {
    const float tPlusOne = t + 1.0f;
    Quaternion a, b, c, d, e;
    // For t from 0 to 1 the curve runs from q1 to q2, with q0 and q3 shaping it. Here the
    // parameter is 1 to 2, past q1, and for c it is -1 to 0, before q2. At t = 0, a, b, d and e
    // are all q1.
    a.Slerp(q0, q1, tPlusOne, spins);
    b.Slerp(q1, q2, t, spins);
    c.Slerp(q2, q3, t - 1.0f, spins);
    d.Slerp(a, b, tPlusOne * 0.5f, spins);
    e.Slerp(b, c, t * 0.5f, spins);
    Slerp(d, e, t, spins);
}

bool Quaternion::ApproxEquals(const Quaternion& other) const {
    // Compares components, so q and -q count as different although they rotate alike.
    const float sum =
        std::fabs(w - other.w) + std::fabs(x - other.x) + std::fabs(y - other.y) + std::fabs(z - other.z);
    return sum < kApproxBound;
}

Quaternion& QuatScale(Quaternion& out, float s, const Quaternion& a) {
    out.w = s * a.w;
    out.x = s * a.x;
    out.y = s * a.y;
    out.z = s * a.z;
    return out;
}

Quaternion& QuatScaleBy(Quaternion& out, const Quaternion& a, float s) { return QuatScale(out, s, a); }

Quaternion& QuatAdd(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    out.w = a.w + b.w;
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    out.z = a.z + b.z;
    return out;
}

Quaternion& QuatSubtract(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    out.w = a.w - b.w;
    out.x = a.x - b.x;
    out.y = a.y - b.y;
    out.z = a.z - b.z;
    return out;
}

Quaternion& QuatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    // For rotations the product applies b first and then a, the reverse of MatMultiply. The copies
    // allow out to be a or b.
    const Quaternion p = a, q = b;
    out.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
    out.x = p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y;
    out.y = p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x;
    out.z = p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w;
    return out;
}
