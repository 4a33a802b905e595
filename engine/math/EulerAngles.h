// Euler angles: composing three axis rotations in a given order and going
// back from a matrix to the three angles, and the decomposition of a matrix
// into scale, rotation and translation.
//
// A rotation order is three axis numbers (0 x, 1 y, 2 z), all different; the
// composed matrix is R(order[0]) * R(order[1]) * R(order[2]), so a point is
// turned about order[0] first. Angles passed in to compose are radians by
// axis; every Euler result and every reference angle is in degrees, and a
// result array is indexed by position in the order (element i is the angle
// about axis order[i]).
#pragma once

#include <cstdint>

#include "engine/math/Matrix4.h"

// out = R(order[0]) * R(order[1]) * R(order[2]) with the angles (radians) of
// those axes. An order entry outside 0 to 2 contributes no rotation. Returns
// out.
Matrix4& MatRotateEulerOrder(double ax, double ay, double az, const int32_t order[3], Matrix4& out);

// For i = 0, 1, 2: values[i] goes to position index of the array of axis
// codes[i] (0 x, 1 y, 2 z) when that array is given; other codes store
// nothing. With an order as codes it turns values by order position into
// values by axis.
void ScatterByAxisCode(int32_t index, const int32_t codes[3], const uint32_t values[3], uint32_t* x,
                       uint32_t* y, uint32_t* z);
void ScatterByAxisCode(int32_t index, const int32_t codes[3], const float values[3], float* x, float* y,
                       float* z);

// Plain inverse of MatRotateEulerOrder: out (degrees, by order position)
// rebuilds the rotation of m. Returns 0.
int32_t MatToEulerAngles(const Matrix4& m, float out[3], const int32_t order[3]);

// Inverse that stays continuous: each angle is kept nearest its reference
// (refX, refY, refZ in degrees, by axis; whole turns of the reference carry
// over) and the one of the two solutions that follows the references is
// chosen. Writes nothing when order[0] and order[1] are not two different
// axes. Returns 0.
int32_t MatToEulerOrder(const Matrix4& m, float out[3], const int32_t order[3], double refX, double refY,
                        double refZ);

// Picks solution a or b (three angles each, radians, by axis) against the
// reference angles and copies it to the outputs.
void ChooseEulerSolution(const double a[3], const double b[3], const double ref[3], double* outX, double* outY,
                         double* outZ, const int32_t order[3]);

// Lengths of the images of the unit axes; sz negated for a mirroring matrix.
void MatExtractScale(const Matrix4& m, float* sx, float* sy, float* sz);

// Scale (lengths of the axis images), rotation (degrees, order x, y, z) and
// translation of m. A zero scale divides out as the inverse scale 100000.
void MatDecompose(const Matrix4& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz, float* tx,
                  float* ty, float* tz);
// As MatDecompose, with the signed scales of MatExtractScale.
void MatDecomposeSigned(const Matrix4& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz,
                        float* tx, float* ty, float* tz);
