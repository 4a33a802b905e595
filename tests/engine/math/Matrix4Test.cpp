/*
 * Checks the 4x4 matrix builders, products, inversion, point transforms and projections. Points
 * are row vectors, so a translation sits in elements 12 to 14 and the left factor of a product
 * acts first. Inputs are often small whole numbers or powers of two, so that results can be
 * compared with zero tolerance. Several tests also pass the same object as input and output, which
 * has to give the same result as separate objects.
 */
#include "engine/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MatrixRotation.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

// Element i becomes start + step * i, so Filled(1, 1) holds 1 to 16 and a step of 0 gives a
// constant matrix.
Matrix4 Filled(float start, float step) {
    Matrix4 m;
    for (int i = 0; i < 16; ++i) m[i] = start + step * static_cast<float>(i);
    return m;
}

// An affine matrix: rotation about an oblique axis, scale and translation.
Matrix4 SampleAffine() {
    Matrix4 r, s, t, rs, out;
    // The axis has length 1 (0.2304 + 0.36 + 0.4096), so the rotation adds no scale of its own.
    MatRotateAxisAngleDeg(Vec3{0.48f, 0.6f, 0.64f}, 37.0f, r);
    MatScale(2.0f, 0.5f, 3.0f, s);
    MatTranslate(4.0f, -5.0f, 6.0f, t);
    // Scale goes on the left and translation last, so the offset (4, -5, 6) is neither scaled nor
    // turned and ends up unchanged in the last row.
    MatMultiply(s, r, rs);
    MatMultiply(rs, t, out);
    return out;
}

using MatrixTest = MathTest;

TEST_F(MatrixTest, BuildersLayOutRowVectorMatrices) {
    Matrix4 m;
    MatTranslate(1.0f, 2.0f, 3.0f, m);
    EXPECT_TRUE(VecNear(Transformed(Vec3{1.0f, 1.0f, 1.0f}, m), Vec3{2.0f, 3.0f, 4.0f}, 0.0f));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[14], 3.0f);

    MatScale(2.0f, 3.0f, 4.0f, m);
    EXPECT_TRUE(VecNear(Transformed(Vec3{1.0f, 1.0f, 1.0f}, m), Vec3{2.0f, 3.0f, 4.0f}, 0.0f));
    EXPECT_EQ(m[1], 0.0f);
    EXPECT_EQ(m[15], 1.0f);

    Matrix4 src = Filled(1.0f, 1.0f), dst;
    // src holds 1 to 16, so elements 12 to 14 are 13, 14 and 15, and the offsets make them 23, 34
    // and 45.
    MatPostTranslate(src, 10.0f, 20.0f, 30.0f, dst);
    EXPECT_EQ(dst[12], 23.0f);
    EXPECT_EQ(dst[13], 34.0f);
    EXPECT_EQ(dst[14], 45.0f);
    EXPECT_EQ(dst[0], 1.0f);
    MatPostTranslate(src, 1.0f, 1.0f, 1.0f, src);  // in place
    EXPECT_EQ(src[12], 14.0f);

    // Element i holds i, so each result names its source: dst[11] is row 2, column 3 and comes
    // from row 3, column 2, which is 14.
    MatTranspose(Filled(0.0f, 1.0f), dst);
    EXPECT_EQ(dst[1], 4.0f);
    EXPECT_EQ(dst[4], 1.0f);
    EXPECT_EQ(dst[11], 14.0f);
}

TEST_F(MatrixTest, ProductAppliesTheLeftMatrixFirst) {
    Matrix4 scale, move, both;
    MatScale(2.0f, 2.0f, 2.0f, scale);
    MatTranslate(1.0f, 0.0f, 0.0f, move);
    // x = 1 goes to 1 * 2 + 1 = 3 in this order and to (1 + 1) * 2 = 4 in the other, so swapped
    // factors would show.
    MatMultiply(scale, move, both);  // scale, then move
    EXPECT_TRUE(VecNear(Transformed(Vec3{1.0f, 0.0f, 0.0f}, both), Vec3{3.0f, 0.0f, 0.0f}, 0.0f));
    MatMultiply(move, scale, both);  // move, then scale
    EXPECT_TRUE(VecNear(Transformed(Vec3{1.0f, 0.0f, 0.0f}, both), Vec3{4.0f, 0.0f, 0.0f}, 0.0f));
}

TEST_F(MatrixTest, MultiplyGivesTheSameResultWhenOutAliasesAnInput) {
    const Matrix4 a = Filled(0.5f, 0.25f), b = Filled(-2.0f, 0.5f);
    Matrix4 expected;
    MatMultiply(a, b, expected);
    struct Case {
        const char* label;
        bool outIsA;
    } cases[] = {{"out is a", true}, {"out is b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh copies for each case, since the product overwrites one of them. Writing elements
        // before all inputs are read would change the result.
        Matrix4 x = a, y = b;
        MatMultiply(x, y, c.outIsA ? x : y);
        EXPECT_TRUE(MatricesNear(c.outIsA ? x : y, expected, 0.0f));
    }
    Matrix4 square = a, squareExpected;
    MatMultiply(a, a, squareExpected);
    // Both factors and the output are one object here.
    MatMultiply(square, square, square);
    EXPECT_TRUE(MatricesNear(square, squareExpected, 0.0f));
}

TEST_F(MatrixTest, MultiplyAffineForcesTheLastColumn) {
    Matrix4 a = SampleAffine(), b = SampleAffine();
    // These values spoil the last columns of both factors. A full product would carry them into
    // the result, while the affine one must still write 0, 0, 0, 1.
    a[3] = 5.0f;
    a[7] = -1.0f;
    a[15] = 9.0f;
    b[11] = 2.0f;
    b[15] = 0.0f;
    Matrix4 out;
    MatMultiplyAffine(a, b, out);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[7], 0.0f);
    EXPECT_EQ(out[11], 0.0f);
    EXPECT_EQ(out[15], 1.0f);

    // With clean affine inputs it agrees with the full product, also in place.
    const Matrix4 c = SampleAffine();
    Matrix4 d;
    MatRotateAxis('y', 0.7, d);
    // Adds a translation to the rotation, so the comparison also covers how the last row is
    // combined.
    d[12] = 1.0f;
    Matrix4 full, affine = c;
    MatMultiply(c, d, full);
    MatMultiplyAffine(affine, d, affine);
    EXPECT_TRUE(MatricesNear(affine, full, 1e-5f));
}

TEST_F(MatrixTest, InvertGivesTheInverse) {
    Matrix4 permutation;  // rows need column interchanges: zero diagonal
    MatZero(permutation);
    permutation[1] = 1.0f;
    permutation[6] = 1.0f;
    permutation[8] = 1.0f;
    permutation[15] = 1.0f;
    Matrix4 general = Filled(1.0f, 0.0f);
    const float values[16] = {2, -1, 0, 3, 1, 4, 2, -2, 0, 1, 5, 1, -3, 2, 1, 6};
    for (int i = 0; i < 16; ++i) general[i] = values[i];

    struct Case {
        const char* label;
        Matrix4 m;
        float tolerance;
    } cases[] = {{"identity", Identity(), 0.0f},
                 {"permutation", permutation, 0.0f},
                 {"affine", SampleAffine(), 2e-5f},
                 {"general", general, 2e-5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Matrix4 inverse, product;
        // The status is 0 on success and -1 for a singular matrix; the product checks mean nothing
        // unless it is 0.
        ASSERT_EQ(MatInvert(4, c.m.m, inverse.m), 0);
        // Rounding can leave an inverse closer on one side than on the other, so both products are
        // held to the tolerance.
        MatMultiply(c.m, inverse, product);
        EXPECT_TRUE(MatricesNear(product, Identity(), c.tolerance));
        MatMultiply(inverse, c.m, product);
        EXPECT_TRUE(MatricesNear(product, Identity(), c.tolerance));
    }

    Matrix4 identity = Identity(), inverse;
    MatInvert(4, identity.m, inverse.m);
    EXPECT_TRUE(MatricesNear(inverse, Identity(), 0.0f));

    Matrix4 inPlace = SampleAffine(), separate;
    MatInvert(4, inPlace.m, separate.m);
    // Inverting onto the input must match the separate result exactly, so no element may be
    // overwritten while it is still needed.
    EXPECT_EQ(MatInvert(4, inPlace.m, inPlace.m), 0);
    EXPECT_TRUE(MatricesNear(inPlace, separate, 0.0f));
}

TEST_F(MatrixTest, InvertReportsASingularMatrix) {
    Matrix4 zero, out;
    MatZero(zero);
    EXPECT_EQ(MatInvert(4, zero.m, out.m), -1);
    // Two equal rows; powers of two keep the elimination exact.
    Matrix4 twoEqualRows = Identity();
    const float row[4] = {4.0f, 2.0f, 1.0f, 8.0f};
    // Puts the same values in rows 0 and 1; rows 2 and 3 stay those of the identity.
    for (int c = 0; c < 4; ++c) twoEqualRows[c] = twoEqualRows[4 + c] = row[c];
    EXPECT_EQ(MatInvert(4, twoEqualRows.m, out.m), -1);
    Matrix4 scaledAway;
    // A y scale of 0 leaves a row of zeros, so no pivot can be found for it.
    MatScale(1.0f, 0.0f, 1.0f, scaledAway);
    EXPECT_EQ(MatInvert(4, scaledAway.m, out.m), -1);
}

TEST_F(MatrixTest, TransformPointsDividesByW) {
    const Vec3 src[3] = {{1.0f, 2.0f, 3.0f}, {-1.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    const Matrix4 m = SampleAffine();
    Vec3 separate[3];
    MatTransformPoints(src, separate, 3, m);
    Vec3 inPlace[3] = {src[0], src[1], src[2]};
    MatTransformPoints(inPlace, inPlace, 3, m);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(VecNear(inPlace[i], separate[i], 0.0f));
    // The third point is the origin, which picks out the translation row alone.
    EXPECT_TRUE(VecNear(separate[2], Vec3{m[12], m[13], m[14]}, 0.0f));

    Matrix4 halve = Identity();
    halve[15] = 2.0f;  // w' = 2
    EXPECT_TRUE(VecNear(Transformed(Vec3{2.0f, 4.0f, 6.0f}, halve), Vec3{1.0f, 2.0f, 3.0f}, 0.0f));

    // The sevens are markers: a count of zero or below must write nothing.
    Vec3 untouched[1] = {{7.0f, 7.0f, 7.0f}};
    MatTransformPoints(src, untouched, 0, m);
    MatTransformPoints(src, untouched, -3, m);
    EXPECT_TRUE(VecNear(untouched[0], Vec3{7.0f, 7.0f, 7.0f}, 0.0f));

    Vec3 noDivide[1];
    float w[1];
    // This variant leaves the coordinates undivided and hands w back separately, so the point is
    // unchanged although w is 2.
    MatTransformPointsW(src, noDivide, w, 1, halve);
    EXPECT_TRUE(VecNear(noDivide[0], src[0], 0.0f));
    EXPECT_EQ(w[0], 2.0f);
}

TEST_F(MatrixTest, ProjectionBuilders) {
    // The nines show that a zero or negative first argument returns 0 and leaves the output as it
    // was.
    Matrix4 out = Filled(9.0f, 0.0f);
    EXPECT_EQ(MatProjection(0.0f, 1.0f, 2.0f, out), 0);
    EXPECT_EQ(MatProjection(-4.0f, 1.0f, 2.0f, out), 0);
    EXPECT_TRUE(MatricesNear(out, Filled(9.0f, 0.0f), 0.0f));

    // A last argument of 0 selects the parallel form. The scales are 2 / 4 = 0.5 and 2 / 2 = 1,
    // and w stays 1 because element 11 is 0.
    ASSERT_EQ(MatProjection(4.0f, 2.0f, 0.0f, out), 1);  // parallel
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[5], 1.0f);
    EXPECT_EQ(out[10], 1.0f);
    EXPECT_EQ(out[15], 1.0f);
    EXPECT_EQ(out[11], 0.0f);

    // With 8 the two scales change sign and element 11 becomes 1 / 8, so w grows with z.
    ASSERT_EQ(MatProjection(4.0f, 2.0f, 8.0f, out), 1);  // perspective
    EXPECT_EQ(out[0], -0.5f);
    EXPECT_EQ(out[5], -1.0f);
    EXPECT_EQ(out[11], 0.125f);
    EXPECT_EQ(out[14], -1.0f);
    EXPECT_EQ(out[15], 0.0f);
    float w[1];
    Vec3 p[1] = {{0.0f, 0.0f, 16.0f}}, q[1];
    // For z = 16, w is 16 * 0.125 = 2 and z is 16 - 1 = 15, before any divide.
    MatTransformPointsW(p, q, w, 1, out);
    EXPECT_EQ(w[0], 2.0f);    // z / focal
    EXPECT_EQ(q[0].z, 15.0f);  // z - 1

    MatPerspective(-1.0f, out);  // -1 would divide by zero: -1.05 stands in
    // The denominator is about -0.05, giving roughly -20 here and -21 below. It is not exact in
    // float, hence the tolerant comparison.
    EXPECT_FLOAT_EQ(out[10], 1.0f / (-1.05f + 1.0f));
    EXPECT_FLOAT_EQ(out[11], 1.05f / (-1.05f + 1.0f));
    EXPECT_EQ(out[14], -1.0f);
    EXPECT_EQ(out[15], 0.0f);
    MatPerspective(1.0f, out);
    EXPECT_EQ(out[10], 0.5f);
    EXPECT_EQ(out[11], -0.5f);

    // The offsets are the midpoints of the two ranges: (-2 + 6) / 2 = 2 and (1 + 3) / 2 = 2.
    // Element 0 is half the width of 8, and the negative element 5 flips y.
    MatViewport(-2.0f, 6.0f, 1.0f, 3.0f, 2.0f, out);
    EXPECT_EQ(out[0], 4.0f);
    EXPECT_EQ(out[5], -2.0f);
    EXPECT_EQ(out[12], 2.0f);
    EXPECT_EQ(out[13], 2.0f);
    EXPECT_EQ(out[15], 1.0f);
}

}  // namespace
