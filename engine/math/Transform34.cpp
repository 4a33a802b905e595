/*
 * Applies, edits, builds, takes apart, inverts and multiplies affine transforms of twelve floats.
 * Scale, Translate and RotateZ act after what the transform already does, so the order of calls
 * matters. Box bounds go through TransformPoints, and both member products go through
 * Transform34Multiply. Compose and Decompose share one layout, sheared rotation rows times row
 * scales, and must change together. The longer calculations run in double and round to float when
 * stored.
 */
#include "engine/math/Transform34.h"

#include <algorithm>
#include <cmath>

Vec3& Transform34::Apply(Vec3& point, uint8_t withTranslation) const {
    // Copied first, because each result needs all three old coordinates.
    const float px = point.x, py = point.y, pz = point.z;
    point.x = px * m[0] + py * m[3] + pz * m[6];
    point.y = px * m[1] + py * m[4] + pz * m[7];
    point.z = px * m[2] + py * m[5] + pz * m[8];
    if (withTranslation) {
        point.x += m[9];
        point.y += m[10];
        point.z += m[11];
    }
    return point;
}

// Each result is the dot product of the vector with one row, and the translation plays no part.
// With scale or shear present this is not the inverse.
Vec3& Transform34::ApplyTransposed(Vec3& vector) const {
    const float vx = vector.x, vy = vector.y, vz = vector.z;
    vector.x = vx * m[0] + vy * m[1] + vz * m[2];
    vector.y = vx * m[3] + vy * m[4] + vz * m[5];
    vector.z = vx * m[6] + vy * m[7] + vz * m[8];
    return vector;
}

void Transform34::TransformPoints(float* out, int32_t outStride, const float* in, int32_t inStride,
                                  int32_t count, uint8_t withTranslation) const {
    const float tx = withTranslation ? m[9] : 0.0f;
    const float ty = withTranslation ? m[10] : 0.0f;
    const float tz = withTranslation ? m[11] : 0.0f;
    if (count <= 0) return;
    // Here the third row acts as a planar offset, and m[2], m[5], m[8] and tz are not used. With
    // the identity, (2, 3) gives (2, 3, 1).
    if (inStride == 2) {
        for (int32_t i = 0; i < count; ++i, in += 2, out += outStride) {
            const float x = in[0], y = in[1];
            out[0] = x * m[0] + y * m[3] + m[6] + tx;
            out[1] = x * m[1] + y * m[4] + m[7] + ty;
            out[2] = 1.0f;
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        const float x = in[0], y = in[1], z = in[2];
        out[0] = x * m[0] + y * m[3] + z * m[6] + tx;
        out[1] = x * m[1] + y * m[4] + z * m[7] + ty;
        out[2] = x * m[2] + y * m[5] + z * m[8] + tz;
    }
}

void Transform34::TransformBox(BoundingBox& box, uint8_t flat) const {
    // The four minimum-z corners must stay first, since a flat box transforms just the leading
    // four.
    const float corners[8][3] = {
        {box.minX, box.minY, box.minZ}, {box.maxX, box.minY, box.minZ}, {box.minX, box.maxY, box.minZ},
        {box.maxX, box.maxY, box.minZ}, {box.minX, box.minY, box.maxZ}, {box.minX, box.maxY, box.maxZ},
        {box.maxX, box.minY, box.maxZ}, {box.maxX, box.maxY, box.maxZ}};
    const int32_t count = flat ? 4 : 8;
    float moved[8][3];
    TransformPoints(&moved[0][0], 3, &corners[0][0], 3, count, 1);
    // Starts from a real corner rather than zero, so a box away from the origin is not stretched
    // to include it.
    BoundingBox result{moved[0][0], moved[0][1], moved[0][2], moved[0][0], moved[0][1], moved[0][2]};
    for (int32_t i = 1; i < count; ++i) {
        result.minX = std::min(result.minX, moved[i][0]);
        result.minY = std::min(result.minY, moved[i][1]);
        result.minZ = std::min(result.minZ, moved[i][2]);
        result.maxX = std::max(result.maxX, moved[i][0]);
        result.maxY = std::max(result.maxY, moved[i][1]);
        result.maxZ = std::max(result.maxZ, moved[i][2]);
    }
    box = result;
}

// Column j includes m[9 + j], so an earlier translation is scaled as well: a translation of 5 in x
// with s[0] = 2 becomes 10.
void Transform34::Scale(const float s[3]) {
    for (int j = 0; j < 3; ++j) {
        m[j] *= s[j];
        m[j + 3] *= s[j];
        m[j + 6] *= s[j];
        m[j + 9] *= s[j];
    }
}

void Transform34::Translate(const float t[3]) {
    m[9] += t[0];
    m[10] += t[1];
    m[11] += t[2];
}

void Transform34::RotateZ(float angle) {
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    // The fourth row is the translation, which turns with the rest. Both old values are read
    // before either is written. A quarter turn takes (1, 0) to (0, -1).
    for (int row = 0; row < 4; ++row) {
        const double a = m[3 * row], b = m[3 * row + 1];
        m[3 * row] = static_cast<float>(a * c + b * s);
        m[3 * row + 1] = static_cast<float>(b * c - a * s);
    }
}

void Transform34::Compose(const TransformComponents& k) {
    const double sa = std::sin(static_cast<double>(k.a)), ca = std::cos(static_cast<double>(k.a));
    const double sb = std::sin(static_cast<double>(k.b)), cb = std::cos(static_cast<double>(k.b));
    const double sc = std::sin(static_cast<double>(k.c)), cc = std::cos(static_cast<double>(k.c));
    // Rows of the pure rotation. With a = b = 0 the first is (cos c, sin c, 0), so a positive c
    // turns x towards y, opposite to a positive angle in RotateZ.
    const double r0[3] = {cc * cb, cb * sc, -sb};
    const double r1[3] = {cc * sb * sa - ca * sc, sc * sb * sa + ca * cc, cb * sa};
    const double r2[3] = {ca * cc * sb + sc * sa, ca * sc * sb - cc * sa, cb * ca};
    for (int j = 0; j < 3; ++j) {
        const double row1 = r1[j] + k.h01 * r0[j];
        // Uses r1, not the sheared row1, so h12 brings in no part of h01. Decompose relies on this
        // when it measures each shear against unit rows.
        const double row2 = r2[j] + k.h12 * r1[j] + k.h02 * r0[j];
        m[j] = static_cast<float>(k.sx * r0[j]);
        m[3 + j] = static_cast<float>(k.sy * row1);
        m[6 + j] = static_cast<float>(k.sz * row2);
    }
    m[9] = k.tx;
    m[10] = k.ty;
    m[11] = k.tz;
}

// Strips from each row its part along the earlier unit rows; the length left is the scale. The
// rows must be linearly independent, because those lengths are divisors.
TransformComponents& Transform34::Decompose(TransformComponents& out) const {
    auto dot = [](const double* p, const double* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const double row0[3] = {m[0], m[1], m[2]};
    const double row1[3] = {m[3], m[4], m[5]};
    const double row2[3] = {m[6], m[7], m[8]};

    double sx = std::sqrt(dot(row0, row0));
    double u0[3] = {row0[0] / sx, row0[1] / sx, row0[2] / sx};

    const double d01 = dot(row1, u0);
    double r1[3] = {row1[0] - d01 * u0[0], row1[1] - d01 * u0[1], row1[2] - d01 * u0[2]};
    double sy = std::sqrt(dot(r1, r1));
    double u1[3] = {r1[0] / sy, r1[1] / sy, r1[2] / sy};
    // Compose scales after shearing, so d01 holds sy * h01. For row1 = (1, 2, 0) and u0 = (1, 0,
    // 0), d01 is 1, sy is 2 and h01 is 0.5.
    const double h01 = d01 / sy;

    const double d02 = dot(row2, u0);
    double r2[3] = {row2[0] - d02 * u0[0], row2[1] - d02 * u0[1], row2[2] - d02 * u0[2]};
    const double d12 = dot(r2, u1);
    for (int j = 0; j < 3; ++j) r2[j] -= d12 * u1[j];
    double sz = std::sqrt(dot(r2, r2));
    double u2[3] = {r2[0] / sz, r2[1] / sz, r2[2] / sz};
    const double h02 = d02 / sz;
    const double h12 = d12 / sz;

    // The rows are now orthonormal, so this is 1 for a rotation and -1 for a mirroring, up to
    // rounding.
    const double det = u0[0] * (u1[1] * u2[2] - u1[2] * u2[1]) - u0[1] * (u1[0] * u2[2] - u1[2] * u2[0]) +
                       u0[2] * (u1[0] * u2[1] - u1[1] * u2[0]);
    // Negating all three rows turns a mirroring into a rotation that has angles. Negating the
    // scales too keeps each scale times row unchanged, and the shears stay valid because d01, d02
    // and d12 would change sign along with their divisors.
    if (det < 0.0) {
        sx = -sx;
        sy = -sy;
        sz = -sz;
        for (int j = 0; j < 3; ++j) {
            u0[j] = -u0[j];
            u1[j] = -u1[j];
            u2[j] = -u2[j];
        }
    }

    // Rounding can leave |u0.z| a hair above 1, where arcsin has no value.
    const double b = std::asin(std::clamp(-u0[2], -1.0, 1.0));
    double a, c;
    if (std::cos(b) == 0.0) {
        a = std::atan2(u1[0], u1[1]);
        c = 0.0;
    } else {
        // Compose gives u1.z = cos b sin a and u2.z = cos b cos a, and likewise cos b times sin c
        // and cos c in u0. Arcsin keeps cos b from being negative, so the common factor does not
        // change the quadrant.
        a = std::atan2(u1[2], u2[2]);
        c = std::atan2(u0[1], u0[0]);
    }
    out.sx = static_cast<float>(sx);
    out.sy = static_cast<float>(sy);
    out.sz = static_cast<float>(sz);
    out.h01 = static_cast<float>(h01);
    out.h12 = static_cast<float>(h12);
    out.h02 = static_cast<float>(h02);
    out.a = static_cast<float>(a);
    out.b = static_cast<float>(b);
    out.c = static_cast<float>(c);
    out.tx = m[9];
    out.ty = m[10];
    out.tz = m[11];
    return out;
}

double Transform34::Determinant() const {
    return static_cast<double>(m[0]) * (static_cast<double>(m[4]) * m[8] - static_cast<double>(m[7]) * m[5]) -
           static_cast<double>(m[1]) * (static_cast<double>(m[3]) * m[8] - static_cast<double>(m[6]) * m[5]) +
           static_cast<double>(m[2]) * (static_cast<double>(m[7]) * m[3] - static_cast<double>(m[6]) * m[4]);
}

// Sums the three wrapped diagonals one way and subtracts the three the other way, in double to
// limit cancellation error.
double Determinant3(float a, float b, float c, float d, float e, float f, float g, float h, float i) {
    const double A = a, B = b, C = c, D = d, E = e, F = f, G = g, H = h, I = i;
    return A * E * I + B * F * G + C * D * H - C * E * G - B * D * I - A * F * H;
}

Transform34& Transform34::Cofactors(Transform34& out) const {
    const float* t = m;
    // Collected apart from out, because out may be this and later minors still need the old
    // elements.
    float c[9];
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // For r = 0, col = 1 this takes rows 1, 2 and columns 2, 0, giving m5 m6 - m3 m8,
            // already with its sign.
            const int r0 = (r + 1) % 3, r1 = (r + 2) % 3;
            const int c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            // The cyclic choice of rows and columns folds the sign (-1)^(r+c)
            // into the minor.
            const double minor = static_cast<double>(t[3 * r0 + c0]) * t[3 * r1 + c1] -
                                 static_cast<double>(t[3 * r0 + c1]) * t[3 * r1 + c0];
            c[3 * r + col] = static_cast<float>(minor);
        }
    }
    for (int k = 0; k < 9; ++k) out.m[k] = c[k];
    out.m[9] = out.m[10] = out.m[11] = 0.0f;
    return out;
}

void Transform34::Invert() {
    const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5], m6 = m[6], m7 = m[7],
                 m8 = m[8];
    // The first-row cofactors serve twice: they give the determinant, and times f they form the
    // first column of the inverse.
    const double c00 = m4 * m8 - m7 * m5;
    const double c01 = -(m3 * m8 - m6 * m5);
    const double c02 = m7 * m3 - m6 * m4;
    const double det = m0 * c00 + m1 * c01 + m2 * c02;
    // Only an exact zero counts as singular; a tiny determinant still gives very large elements.
    const double f = det != 0.0 ? 1.0 / det : 0.0;
    double n[9];
    n[0] = c00 * f;
    n[1] = -(m1 * m8 - m7 * m2) * f;
    n[2] = (m1 * m5 - m2 * m4) * f;
    n[3] = c01 * f;
    n[4] = (m0 * m8 - m2 * m6) * f;
    n[5] = -(m0 * m5 - m2 * m3) * f;
    n[6] = c02 * f;
    n[7] = -(m7 * m0 - m1 * m6) * f;
    n[8] = (m4 * m0 - m1 * m3) * f;
    const double tx = m[9], ty = m[10], tz = m[11];
    for (int k = 0; k < 9; ++k) m[k] = static_cast<float>(n[k]);
    // Undoing p' = p R + t gives p = p' R^-1 - t R^-1, so the new translation is the old one
    // through the inverse, negated. A uniform scale of 2 with tx = 6 gives -3. The unrounded n is
    // used.
    m[9] = static_cast<float>(-(tx * n[0] + ty * n[3] + tz * n[6]));
    m[10] = static_cast<float>(-(tx * n[1] + ty * n[4] + tz * n[7]));
    m[11] = static_cast<float>(-(tx * n[2] + ty * n[5] + tz * n[8]));
}

void Transform34Multiply(Transform34& out, const Transform34& a, const Transform34& b) {
    // Built in a local so that out may be a or b.
    Transform34 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r.m[3 * row + col] =
                a.m[3 * row] * b.m[col] + a.m[3 * row + 1] * b.m[3 + col] + a.m[3 * row + 2] * b.m[6 + col];
        }
    }
    // The translation of a passes through the 3x3 part of b before b adds its own: a shift of 1
    // followed by a scale of 2 and a shift of 3 gives 5.
    for (int col = 0; col < 3; ++col)
        r.m[9 + col] = a.m[9] * b.m[col] + a.m[10] * b.m[3 + col] + a.m[11] * b.m[6 + col] + b.m[9 + col];
    out = r;
}

Transform34& Transform34::MultiplyRight(Transform34& out, const Transform34& other) const {
    Transform34Multiply(out, *this, other);
    return out;
}

// Here other acts on a point before this transform does; MultiplyRight is the reverse.
Transform34& Transform34::MultiplyLeft(Transform34& out, const Transform34& other) const {
    Transform34Multiply(out, other, *this);
    return out;
}
