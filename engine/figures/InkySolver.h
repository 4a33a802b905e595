// The rotations the inverse-kinematics solver is built from (InkyChain::Solve
// is in InkySolver.cpp). Each takes unit vectors and writes a Matrix4 (row
// vectors, the rotation about the origin).
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"

// The rotation turning b toward a by the fraction t of the angle between
// them. t within 1e-5 of 0: the identity and 1. a and b the same way: the
// identity and 0. Nearly opposite vectors turn by at most about 179.82
// degrees times t. Otherwise RotateTowardByAngleMatrix's result.
int32_t RotateTowardMatrix(const Vec3& a, const Vec3& b, float t, Matrix4* out);

// The rotation by angle (radians) about b x a, which turns b toward a;
// an angle of pi turns about (0, 0, 1) when b has no y or z part, else about
// (0, b.z, -b.y). 1, or 0 when it wrote the identity: for an angle within
// 1e-5 of 0 and for a zero axis (b or a zero, or the two exactly opposite),
// which has no turn to offer.
int32_t RotateTowardByAngleMatrix(const Vec3& a, const Vec3& b, float angle, Matrix4* out);

// The rotation about the unit axis that best turns current toward target,
// found by a bracketing search in degrees (steps from 45 halved down below
// 0.5, at most 51 passes), scaled by t and clamped so that *accumulated plus
// the turn stays within minAngle .. maxAngle; *accumulated grows by the turn.
// Writes the identity and leaves *accumulated alone when t is within 1e-5
// of 0, when target or current lies along the axis (within 1e-6), or when
// any of the three vectors is zero. Always 0.
int32_t HingeTowardMatrix(const Vec3& target, const Vec3& current, const Vec3& axis, float t, float minAngle,
                          float maxAngle, Matrix4* out, float* accumulated);
