// Transform34: a compact affine transform, a 3x3 part and a translation.
//
// m0 to m8 are the 3x3 part in row-major order (row r, column c is m[3r + c]);
// m9, m10, m11 are the translation. Points are row vectors:
//   p' = (x m0 + y m3 + z m6 + m9, x m1 + y m4 + z m7 + m10, x m2 + y m5 + z m8 + m11)
// and a product a x b applies a first, then b, as for Matrix4. A new
// transform is the identity.
#pragma once

#include <cstdint>

#include "engine/math/BoundingBox.h"
#include "engine/math/Vec3.h"

// A transform by parts: scales, shears (h01 adds row 0 to row 1, h12 row 1
// to row 2, h02 row 0 to row 2), rotation angles in radians about x, y, z
// (a point turns about x first) and the translation.
struct TransformComponents {
    float sx = 1.0f;
    float sy = 1.0f;
    float sz = 1.0f;
    float h01 = 0.0f;
    float h12 = 0.0f;
    float h02 = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float tx = 0.0f;
    float ty = 0.0f;
    float tz = 0.0f;
};

struct Transform34 {
    float m[12] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};

    // point = point x 3x3 part, plus the translation when withTranslation is
    // non-zero. Returns point.
    Vec3& Apply(Vec3& point, uint8_t withTranslation) const;
    // Multiplies by the transposed 3x3 part (the inverse rotation for a pure
    // rotation). Returns vector.
    Vec3& ApplyTransposed(Vec3& vector) const;
    // Transforms count points; strides count floats. An in stride of 2 reads
    // (x, y) points and treats the 3x3 part as a planar homogeneous transform
    // (out = (x m0 + y m3 + m6, x m1 + y m4 + m7, 1) plus the translation's x
    // and y); any other in stride reads (x, y, z). in and out may be one array
    // only with equal strides.
    void TransformPoints(float* out, int32_t outStride, const float* in, int32_t inStride, int32_t count,
                         uint8_t withTranslation) const;
    // Replaces box by the bounds of its transformed corners; a flat box uses
    // only the four corners of its minimum-z face.
    void TransformBox(BoundingBox& box, uint8_t flat) const;
    // T = T x diag(s[0], s[1], s[2]) (columns and translation scaled).
    void Scale(const float s[3]);
    // T = T followed by the translation t.
    void Translate(const float t[3]);
    // T = T followed by the turn (x, y) -> (x cos + y sin, y cos - x sin)
    // about z, clockwise seen from positive z.
    void RotateZ(float angle);
    // Builds T from its parts: rotation rows, then shear, then row scales.
    void Compose(const TransformComponents& components);
    // The parts of T by Gram-Schmidt on the rows (the inverse of Compose for
    // positive scales and |b| < pi/2; a mirroring transform gives negative
    // scales). Returns out.
    TransformComponents& Decompose(TransformComponents& out) const;
    // Determinant of the 3x3 part.
    double Determinant() const;
    // out's 3x3 part = the cofactor matrix of T's (det times the inverse
    // transpose: it carries normals), out's translation 0. Returns out; out
    // may be this.
    Transform34& Cofactors(Transform34& out) const;
    // T = T^-1 in place; a singular 3x3 part makes the whole transform zero.
    void Invert();
    // Transform34Multiply(out, T, other); returns out.
    Transform34& MultiplyRight(Transform34& out, const Transform34& other) const;
    // Transform34Multiply(out, other, T); returns out.
    Transform34& MultiplyLeft(Transform34& out, const Transform34& other) const;
};

// out = a x b (a applied first). out may be a or b.
void Transform34Multiply(Transform34& out, const Transform34& a, const Transform34& b);
// Determinant of the rows (a b c / d e f / g h i).
double Determinant3(float a, float b, float c, float d, float e, float f, float g, float h, float i);
