// Matrix4: the engine's 4x4 single-precision transform and its plain
// operations.
//
// Conventions (every transform of the engine follows them):
// - 16 floats in row-major order; element 4r + c is row r, column c.
// - Points are row vectors: (x, y, z, 1) times the matrix, so
//     x' = x*m0 + y*m4 + z*m8 + m12    y' = x*m1 + y*m5 + z*m9 + m13
//     z' = x*m2 + y*m6 + z*m10 + m14   w' = x*m3 + y*m7 + z*m11 + m15
// - The translation is in elements 12, 13, 14; an affine matrix has 0 in
//   elements 3, 7, 11 and 1 in element 15. Rows 0, 1, 2 of the 3x3 part are
//   the images of the unit x, y and z axes.
// - a*b applies a first, then b: p*(a*b) = (p*a)*b. A child's world matrix is
//   its local matrix times its parent's world matrix.
//
// The functions keep no state. Functions that take a source and a destination
// accept the same matrix for both.
#pragma once

#include <cstdint>

#include "engine/math/Vec3.h"

struct Matrix4 {
    float m[16] = {};

    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }
};

void MatCopy(const Matrix4& src, Matrix4& dst);
// All 16 elements 0.
void MatZero(Matrix4& m);
// The identity; returns m.
Matrix4& MatIdentity(Matrix4& m);
// Diagonal (sx, sy, sz, 1), every other element 0.
void MatScale(float sx, float sy, float sz, Matrix4& out);
// The identity with elements 12, 13, 14 = tx, ty, tz.
void MatTranslate(float tx, float ty, float tz, Matrix4& out);
// dst = src, then (tx, ty, tz) added to elements 12, 13, 14.
void MatPostTranslate(const Matrix4& src, float tx, float ty, float tz, Matrix4& dst);
// dst[4r + c] = src[4c + r].
void MatTranspose(const Matrix4& src, Matrix4& dst);
// Full product out = a*b.
void MatMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out);
// Product of two affine matrices: 3x3 product, translation = a's translation
// times b's 3x3 part plus b's translation; elements 3, 7, 11 are written 0 and
// element 15 is written 1 whatever a and b hold there.
void MatMultiplyAffine(const Matrix4& a, const Matrix4& b, Matrix4& out);
// Copies the n x n matrix src into dst and inverts dst in place by
// Gauss-Jordan elimination with column interchange. Returns kMatInvertDone,
// or kMatInvertSingular when a pivot is 0 (dst then holds the partly reduced
// matrix) or the scratch for a large n cannot be had. Callers pass n = 4
// with the .m of a Matrix4.
inline constexpr int32_t kMatInvertDone = 0;
inline constexpr int32_t kMatInvertSingular = -1;
int32_t MatInvert(int32_t n, const float* src, float* dst);
// Transforms count points with the homogeneous divide (x', y', z' over w'; no
// guard against w' = 0). src may equal dst. count <= 0 does nothing.
void MatTransformPoints(const Vec3* src, Vec3* dst, int32_t count, const Matrix4& m);
// The same without the divide: x', y', z' to dst and w' to wOut.
void MatTransformPointsW(const Vec3* src, Vec3* dst, float* wOut, int32_t count, const Matrix4& m);
// Projection matrix for a view of the given width. Returns 1, or 0 with out
// untouched when width <= 0. focal exactly 0 gives the parallel projection
// (elements 0 and 5 = 2/width and 2*aspect/width, 10 and 15 = 1); otherwise
// element 0 = -2/width, 5 = element 0 * aspect, 10 = 1, 11 = 1/focal,
// 14 = -1, 15 = 0, so that w' = z/focal and z' = z - 1.
int32_t MatProjection(float width, float aspect, float focal, Matrix4& out);
// The identity with element 0 = (right - left)/2, 5 = element 0 / -aspect,
// 12 = (left + right)/2, 13 = (top + bottom)/2.
void MatViewport(float left, float right, float top, float bottom, float aspect, Matrix4& out);
// Projection along z: elements 0, 5 = 1, 10 = 1/(d + 1), 11 = -d/(d + 1),
// 14 = -1, all others 0. d = -1 exactly is taken as -1.05.
void MatPerspective(float d, Matrix4& out);
