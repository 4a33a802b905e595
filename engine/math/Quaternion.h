// Quaternion: rotations that must be interpolated (the resampling of rotation
// keys). Four floats w, x, y, z, w the scalar part; a rotation by angle a
// about the unit axis u is (cos(a/2), sin(a/2) u). A new quaternion is the
// identity (1, 0, 0, 0). Matrices follow the Matrix4 conventions (row
// vectors), so ToMatrix of a rotation about z by a puts sin a in element 1.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"

struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    // (1, 0, 0, 0).
    void SetIdentity();
    // Stores the four values; returns this.
    Quaternion& Set(float w, float x, float y, float z);
    void Assign(const Quaternion& other);
    // out = this * this; returns out.
    Quaternion& Square(Quaternion& out) const;
    // out = (w, -x, -y, -z); returns out.
    Quaternion& Conjugate(Quaternion& out) const;
    // Divides by the norm; a norm <= 1e-6 gives the identity.
    void Normalize();
    // w = cos(angle / 2), (x, y, z) = sin(angle / 2) * axis; the axis is not
    // normalised here.
    void FromAxisAngle(const Vec3& axis, float angle);
    // out = (x, y, z) as stored; returns out.
    Vec3& GetAxis(Vec3& out) const;
    // The rotation angle 2 arccos(w) in radians, w clamped to [-1, 1].
    float Angle() const;
    // The rotation of the upper 3x3 part of m. Inverts ToMatrix up to the sign
    // of the whole quaternion; w may come out negative.
    void FromMatrix(const Matrix4& m);
    // The rotation matrix; a quaternion of any non-zero length gives the
    // rotation of its normalised form.
    void ToMatrix(Matrix4& out) const;
    // this = spherical linear interpolation from a (t = 0) to b (t = 1) along
    // the shorter arc, with spins extra half-turns of quaternion angle. The
    // result is not normalised. this may be a or b.
    void Slerp(const Quaternion& a, const Quaternion& b, float t, int32_t spins);
    // this = spherical Catmull-Rom spline value between q1 (t = 0) and q2
    // (t = 1), by repeated Slerp with the same spins.
    void CatmullRom(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, const Quaternion& q3,
                    float t, int32_t spins);
    // True when the four absolute differences sum below 3e-6.
    bool ApproxEquals(const Quaternion& other) const;
};

// out = s * a componentwise; returns out.
Quaternion& QuatScale(Quaternion& out, float s, const Quaternion& a);
// Same as QuatScale(out, s, a).
Quaternion& QuatScaleBy(Quaternion& out, const Quaternion& a, float s);
Quaternion& QuatAdd(Quaternion& out, const Quaternion& a, const Quaternion& b);
Quaternion& QuatSubtract(Quaternion& out, const Quaternion& a, const Quaternion& b);
// Hamilton product a * b; returns out. out may be a or b.
Quaternion& QuatMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
