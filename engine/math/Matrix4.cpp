/*
 * Builds, combines, inverts and applies 4x4 row-vector matrices in storage that the caller owns.
 * The builders start from MatZero or MatIdentity and then set the few elements that differ. Where
 * an output may be one of the inputs, the code works from a copy, a temporary or locals read
 * before the first write. MatInvert differs from the rest: it takes raw float arrays of any order
 * and reports failure through its return value.
 */
#include "engine/math/Matrix4.h"

#include <cmath>
#include <optional>
#include <utility>

#include "engine/math/GeometryScratch.h"

void MatCopy(const Matrix4& src, Matrix4& dst) {
    if (&src != &dst) dst = src;
}

void MatZero(Matrix4& m) {
    for (float& e : m.m) e = 0.0f;
}

Matrix4& MatIdentity(Matrix4& m) {
    MatZero(m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

void MatScale(float sx, float sy, float sz, Matrix4& out) {
    MatZero(out);
    out[0] = sx;
    out[5] = sy;
    out[10] = sz;
    out[15] = 1.0f;
}

void MatTranslate(float tx, float ty, float tz, Matrix4& out) {
    MatIdentity(out);
    out[12] = tx;
    out[13] = ty;
    out[14] = tz;
}

// Adds the offsets straight into the translation row. This equals src times a translation matrix
// only while elements 3, 7 and 11 are 0 and element 15 is 1; with other values there, the full
// product would change rows 0 to 2 as well.
void MatPostTranslate(const Matrix4& src, float tx, float ty, float tz, Matrix4& dst) {
    MatCopy(src, dst);
    dst[12] += tx;
    dst[13] += ty;
    dst[14] += tz;
}

void MatTranspose(const Matrix4& src, Matrix4& dst) {
    const Matrix4 s = src;  // also safe when src and dst are one matrix
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dst[4 * r + c] = s[4 * c + r];
}

namespace {

// out = a*b into out, which must alias neither input.
inline void MultiplyInto(const float* a, const float* b, float* out) {
    for (int r = 0; r < 4; ++r) {
        const float a0 = a[4 * r], a1 = a[4 * r + 1], a2 = a[4 * r + 2], a3 = a[4 * r + 3];
        out[4 * r + 0] = a0 * b[0] + a1 * b[4] + a2 * b[8] + a3 * b[12];
        out[4 * r + 1] = a0 * b[1] + a1 * b[5] + a2 * b[9] + a3 * b[13];
        out[4 * r + 2] = a0 * b[2] + a1 * b[6] + a2 * b[10] + a3 * b[14];
        out[4 * r + 3] = a0 * b[3] + a1 * b[7] + a2 * b[11] + a3 * b[15];
    }
}

}  // namespace

void MatMultiply(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    // Each output row needs all of b and one row of a, so writing straight into an input would
    // spoil values still to be read. The temporary is used only in that case.
    if (&out == &a || &out == &b) {
        Matrix4 t;
        MultiplyInto(a.m, b.m, t.m);
        out = t;
    } else {
        MultiplyInto(a.m, b.m, out.m);
    }
}

void MatMultiplyAffine(const Matrix4& a, const Matrix4& b, Matrix4& out) {
    Matrix4 t;
    for (int r = 0; r < 3; ++r) {
        const float a0 = a[4 * r], a1 = a[4 * r + 1], a2 = a[4 * r + 2];
        t[4 * r + 0] = a0 * b[0] + a1 * b[4] + a2 * b[8];
        t[4 * r + 1] = a0 * b[1] + a1 * b[5] + a2 * b[9];
        t[4 * r + 2] = a0 * b[2] + a1 * b[6] + a2 * b[10];
        t[4 * r + 3] = 0.0f;
    }
    const float tx = a[12], ty = a[13], tz = a[14];
    t[12] = tx * b[0] + ty * b[4] + tz * b[8] + b[12];
    t[13] = tx * b[1] + ty * b[5] + tz * b[9] + b[13];
    t[14] = tx * b[2] + ty * b[6] + tz * b[10] + b[14];
    t[15] = 1.0f;
    out = t;
}

int32_t MatInvert(int32_t n, const float* src, float* dst) {
    // An order of 0 or less counts as done, and dst is not touched.
    if (n <= 0) return kMatInvertDone;
    const size_t count = static_cast<size_t>(n);
    if (src != dst)
        for (size_t i = 0; i < count * count; ++i) dst[i] = src[i];

    // The column permutation: a small stack buffer covers every caller (n = 4).
    constexpr int32_t kStackOrder = 16;
    int32_t stackPerm[kStackOrder];
    std::optional<GeometryScratch<int32_t>> heapPerm;
    int32_t* perm = stackPerm;
    // This failure shares the singular code, and by now dst already holds the copy of src.
    if (n > kStackOrder) {
        heapPerm.emplace(n);
        if (!heapPerm->Ok()) return kMatInvertSingular;
        perm = heapPerm->get();
    }
    // perm[k] names the original column that now stands at position k.
    for (int32_t i = 0; i < n; ++i) perm[i] = i;

    auto at = [dst, n](int32_t r, int32_t c) -> float& { return dst[r * n + c]; };

    for (int32_t k = 0; k < n; ++k) {
        // Pivot: largest magnitude in row k from column k on; the first of
        // equal values wins, and an all-zero remainder keeps column k.
        float pivot = 0.0f;
        int32_t j = k;
        for (int32_t c = k; c < n; ++c) {
            if (std::fabs(at(k, c)) > std::fabs(pivot)) {
                pivot = at(k, c);
                j = c;
            }
        }
        // Whole columns are exchanged, reduced rows included, because the columns before k already
        // hold parts of the inverse.
        if (j != k) {
            std::swap(perm[k], perm[j]);
            for (int32_t r = 0; r < n; ++r) std::swap(at(r, k), at(r, j));
        }
        // The pivot was saved above, so its cell can take the 1 of the identity; the row division
        // then leaves 1/pivot there. For n = 1 and the matrix [4] the result is 0.25. This is how
        // the inverse grows in place without a second matrix.
        at(k, k) = 1.0f;
        if (pivot == 0.0f) return kMatInvertSingular;
        for (int32_t c = 0; c < n; ++c) at(k, c) /= pivot;
        for (int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const float f = at(i, k);
            if (f == 0.0f) continue;
            // Clearing the cell first makes the subtraction leave -f/pivot in it, which is the
            // inverse's entry. The factor must be read into f before this.
            at(i, k) = 0.0f;
            for (int32_t c = 0; c < n; ++c) at(i, c) -= f * at(k, c);
        }
    }

    // Undo the column interchanges by swapping rows.
    for (int32_t i = 0; i < n; ++i) {
        // Row j belongs at position perm[j], so the row wanted at i is the one with perm[j] equal
        // to i; rows before i are settled. With perm = {2, 0, 1}, rows 0 and 1 swap, giving {0, 2,
        // 1}, then rows 1 and 2 swap.
        if (perm[i] == i) continue;
        int32_t j = i + 1;
        while (j < n && perm[j] != i) ++j;
        if (j == n) break;  // cannot happen for a permutation
        perm[j] = perm[i];
        for (int32_t c = 0; c < n; ++c) std::swap(at(i, c), at(j, c));
        perm[i] = i;
    }
    return kMatInvertDone;
}

void MatTransformPoints(const Vec3* src, Vec3* dst, int32_t count, const Matrix4& m) {
    for (int32_t i = 0; i < count; ++i) {
        // The coordinates are read before any write, which is what lets src and dst be one array.
        const float x = src[i].x, y = src[i].y, z = src[i].z;
        const float tx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float ty = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float tz = x * m[2] + y * m[6] + z * m[10] + m[14];
        const float w = x * m[3] + y * m[7] + z * m[11] + m[15];
        dst[i].x = tx / w;
        dst[i].y = ty / w;
        dst[i].z = tz / w;
    }
}

void MatTransformPointsW(const Vec3* src, Vec3* dst, float* wOut, int32_t count, const Matrix4& m) {
    for (int32_t i = 0; i < count; ++i) {
        const float x = src[i].x, y = src[i].y, z = src[i].z;
        const float tx = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float ty = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float tz = x * m[2] + y * m[6] + z * m[10] + m[14];
        wOut[i] = x * m[3] + y * m[7] + z * m[11] + m[15];
        dst[i].x = tx;
        dst[i].y = ty;
        dst[i].z = tz;
    }
}

int32_t MatProjection(float width, float aspect, float focal, Matrix4& out) {
    // Written as a negated test so that a NaN width is refused too.
    if (!(width > 0.0f)) return 0;
    MatZero(out);
    // The minus sign cancels against w'. At z = -focal, w' is -1, so the divided x is 2x/width,
    // the same scale as the parallel case below, which has w' = 1 and flips the signs back.
    out[0] = -2.0f / width;
    out[5] = out[0] * aspect;
    if (focal == 0.0f) {
        out[0] = -out[0];
        out[5] = -out[5];
        out[10] = 1.0f;
        out[15] = 1.0f;
        return 1;
    }
    out[10] = 1.0f;
    out[11] = 1.0f / focal;
    out[14] = -1.0f;
    return 1;
}

void MatViewport(float left, float right, float top, float bottom, float aspect, Matrix4& out) {
    MatIdentity(out);
    // Maps x from -1..1 onto left..right: for 0 and 640 the scale and centre are both 320. The y
    // scale comes from aspect, not from top and bottom, which set only the centre; aspect 2 gives
    // -160, so y is flipped.
    out[0] = (right - left) / 2.0f;
    out[5] = out[0] / -aspect;
    out[12] = (left + right) / 2.0f;
    out[13] = (top + bottom) / 2.0f;
}

void MatPerspective(float d, Matrix4& out) {
    constexpr float kReplacedDepth = -1.05f;
    // d = -1 would make the divisor d + 1 zero. For other d except 0, the divided depth is 0 at z
    // = d + 1 and 1 at z = 1: d = -0.5 gives elements 10 and 11 as 2 and 1, so z = 0.5 yields 0.
    if (d == -1.0f) d = kReplacedDepth;
    MatZero(out);
    out[0] = 1.0f;
    out[5] = 1.0f;
    out[10] = 1.0f / (d + 1.0f);
    out[11] = -d / (d + 1.0f);
    out[14] = -1.0f;
}
