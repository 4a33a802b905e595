// Rotation builders for Matrix4 (row vectors, translation in 12 to 14).
//
// Every builder makes the matrix that turns a point counter-clockwise by the
// angle about the axis as seen from the positive end of the axis; for z:
// x' = x cos a - y sin a, y' = x sin a + y cos a. Sines and cosines come
// from the sine table (TableSin, TableCos), reciprocal lengths from InvSqrt.
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"
#include "engine/math/Vec3.h"

inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

// Principal rotation about 'x', 'y' or 'z' by angle (radians); the whole
// matrix is written. Any other character leaves out untouched. Returns out.
Matrix4& MatRotateAxis(char axis, double angle, Matrix4& out);

// Rotation about the unit axis (not normalised here) through the origin by
// angle degrees. An angle strictly between -1e-5 and 1e-5 (compared in double
// precision) gives the identity.
void MatRotateAxisAngleDeg(const Vec3& axis, float angle, Matrix4& out);

// Rotation by angle (radians) about the direction p1 - p0, normalised when its
// length is not 0; the axis passes through the origin (translation 0).
void MatRotateAboutLine(const Vec3& p0, const Vec3& p1, double angle, Matrix4& out);

// Rotation turning from onto to; both are normalised in place. Parallel
// vectors give the identity; opposite ones a half turn about the part of
// (from.y, from.z, from.x) perpendicular to from (that vector itself for an
// axis-aligned from).
void MatRotateVectorToVector(Vec3& from, Vec3& to, Matrix4& out);

// The same turn by fraction of the angle, with coarser tolerances (0.001):
// near-zero input vectors and parallel vectors give the identity; opposite
// ones the half turn (fraction not applied) about the part of
// (from.y + 0.1, from.z, from.x) perpendicular to from.
void MatRotateVectorToVectorScaled(Vec3& from, Vec3& to, Matrix4& out, float fraction);

// Trackball rotation for a drag from screen point a to screen point b in a
// view of width x height pixels, about the view centre or about centre when
// given (two floats). A ray that misses the trackball sphere gives the
// identity.
void MatTrackballRotate(const float a[2], const float b[2], int32_t width, int32_t height, Matrix4& out,
                        const float* centre);

// value moved by a whole period to lie nearest reference (radians): the best
// of value, value - period, value + period against the reference reduced
// modulo a turn, plus the whole turns of the reference.
double WrapAngleNear(double value, double reference, double period);
