/*
 * Checks the 3x4 transform and the vector and box helpers around it. Points are row vectors: m[0]
 * to m[8] hold the 3x3 part row by row, and m[9] to m[11] the translation. Most transforms are
 * composed from scales, shears, angles and a translation, then checked by moving points through
 * them or by comparing elements. Zero tolerances mark results that must match exactly, such as
 * in-place calls against separate outputs.
 */
#include "engine/math/Transform34.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/math/MathTestSupport.h"

namespace {

::testing::AssertionResult TransformsNear(const Transform34& a, const Transform34& b, float tolerance) {
    // The negated comparison makes a NaN element fail; a plain "greater than" test would let it
    // pass.
    for (int i = 0; i < 12; ++i)
        if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a.m[i] << " vs " << b.m[i];
    return ::testing::AssertionSuccess();
}

Transform34 Composed(const TransformComponents& k) {
    Transform34 t;
    t.Compose(k);
    return t;
}

// In order: three scales, three shears, three angles, then the translation. Uneven scales and
// nonzero shears keep the 3x3 part from being a plain rotation, whose inverse would be just its
// transpose.
const TransformComponents kSample{2.0f, 0.5f, 3.0f, 0.2f, -0.1f, 0.3f, 0.4f, -0.7f, 1.9f, 1.0f, -2.0f, 3.0f};

TEST(Transform34, ApplyAndTranspose) {
    Transform34 t = Composed(TransformComponents{1, 1, 1, 0, 0, 0, 0, 0, 1.5707963f, 5, 6, 7});  // quarter turn about z
    Vec3 p{1, 0, 0};
    // The last argument chooses whether the translation is added. With 0 only the turn acts, and
    // (1, 0, 0) becomes (0, 1, 0). With 1 that point turns to (-1, 0, 0) and then moves by (5, 6,
    // 7) to (4, 6, 7).
    t.Apply(p, 0);
    EXPECT_TRUE(VecNear(p, Vec3{0, 1, 0}, 1e-6f));
    t.Apply(p, 1);
    EXPECT_TRUE(VecNear(p, Vec3{4, 6, 7}, 1e-6f));
    Vec3 v{0, 1, 0};
    t.ApplyTransposed(v);  // the inverse rotation
    EXPECT_TRUE(VecNear(v, Vec3{1, 0, 0}, 1e-6f));
}

// The order shows in where y ends: turning about z first would send it to (-1, 0, 0), which the
// later turn about x leaves there.
TEST(Transform34, ComposeTurnsAboutXThenYThenZ) {
    // About x by 90 degrees, then about z by 90: y goes to z, x goes to y.
    const Transform34 t = Composed(TransformComponents{1, 1, 1, 0, 0, 0, 1.5707963f, 0, 1.5707963f, 0, 0, 0});
    Vec3 y{0, 1, 0}, x{1, 0, 0};
    t.Apply(y, 0);
    t.Apply(x, 0);
    EXPECT_TRUE(VecNear(y, Vec3{0, 0, 1}, 1e-6f));
    EXPECT_TRUE(VecNear(x, Vec3{0, 1, 0}, 1e-6f));
}

TEST(Transform34, DecomposeInvertsCompose) {
    struct Case {
        const char* label;
        TransformComponents k;
    } cases[] = {
        {"identity", TransformComponents{}},
        {"sample", kSample},
        {"rotation only", {1, 1, 1, 0, 0, 0, -2.5f, 1.2f, 0.3f, 0, 0, 0}},
        {"shears only", {1, 1, 1, 0.5f, 0.25f, -0.75f, 0, 0, 0, 0, 0, 0}},
        {"small scales", {0.01f, 0.02f, 0.03f, 0, 0, 0, 0.1f, 0.2f, 0.3f, 9, 8, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TransformComponents out;
        EXPECT_EQ(&Composed(c.k).Decompose(out), &out);
        // Walks the components as twelve floats starting at sx, so their declared order and tight
        // packing matter here. The tolerance grows with the wanted value: 2e-5 at 0, 2e-4 at 9.
        const float* want = &c.k.sx;
        const float* got = &out.sx;
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(got[i], want[i], 2e-5f * (1.0f + std::fabs(want[i]))) << i;
    }

    // A mirroring transform: negative scales that compose back to it.
    Transform34 mirrored = Composed(kSample);
    // Negating the third row turns the determinant from 3 to -3. Rotations and shears cannot
    // produce that sign, so it must come out in the scales. The original components cannot be
    // expected back, hence the comparison of recomposed matrices.
    for (int j = 0; j < 3; ++j) mirrored.m[6 + j] = -mirrored.m[6 + j];
    TransformComponents parts;
    mirrored.Decompose(parts);
    EXPECT_LT(parts.sx, 0.0f);
    EXPECT_TRUE(TransformsNear(Composed(parts), mirrored, 1e-5f));
}

TEST(Transform34, InvertAndMultiply) {
    const Transform34 t = Composed(kSample);
    Transform34 inverse = t, product;
    inverse.Invert();
    Transform34Multiply(product, t, inverse);
    EXPECT_TRUE(TransformsNear(product, Transform34{}, 1e-5f));
    Transform34Multiply(product, inverse, t);
    EXPECT_TRUE(TransformsNear(product, Transform34{}, 1e-5f));

    // A default transform is the identity, so the 3x3 part is cleared by hand. Inverting this
    // singular matrix must give twelve zeros, including the translation that starts at 4.
    Transform34 zero;
    for (int i = 0; i < 9; ++i) zero.m[i] = 0.0f;
    zero.m[9] = 4.0f;
    zero.Invert();
    for (float e : zero.m) EXPECT_EQ(e, 0.0f);

    // a x b applies a first; out may alias an input.
    Transform34 a = Composed(TransformComponents{2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 0, 0});
    // a doubles and then moves x by 1; b moves y by 5. With a first, (1, 1, 1) goes to (3, 2, 2)
    // and then (3, 7, 2). With b first it goes to (1, 6, 1) and then (3, 12, 2).
    const Transform34 b = Composed(TransformComponents{1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0});
    Transform34 ab;
    a.MultiplyRight(ab, b);
    Vec3 p{1, 1, 1};
    ab.Apply(p, 1);
    EXPECT_TRUE(VecNear(p, Vec3{3, 7, 2}, 0.0f));
    Transform34 ba;
    a.MultiplyLeft(ba, b);
    p = Vec3{1, 1, 1};
    ba.Apply(p, 1);
    EXPECT_TRUE(VecNear(p, Vec3{3, 12, 2}, 0.0f));
    Transform34Multiply(a, a, b);
    EXPECT_TRUE(TransformsNear(a, ab, 0.0f));
}

// The cofactor matrix is the determinant times the transposed inverse, which keeps normals
// perpendicular to transformed surfaces under uneven scales and shears. The indices 3 * r + c and
// 3 * c + r below express that transpose.
TEST(Transform34, CofactorsCarryNormals) {
    const Transform34 t = Composed(kSample);
    const double det = t.Determinant();
    EXPECT_NEAR(det, Determinant3(t.m[0], t.m[1], t.m[2], t.m[3], t.m[4], t.m[5], t.m[6], t.m[7], t.m[8]), 1e-5);
    EXPECT_NEAR(det, 2.0 * 0.5 * 3.0, 1e-5);  // shears keep the volume
    Transform34 cof;
    t.Cofactors(cof);
    Transform34 inverse = t;
    inverse.Invert();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(cof.m[3 * r + c], det * inverse.m[3 * c + r], 1e-5) << r << c;
    EXPECT_EQ(cof.m[9], 0.0f);
    Transform34 self = t;
    self.Cofactors(self);  // in place
    EXPECT_TRUE(TransformsNear(self, cof, 0.0f));
}

TEST(Transform34, TransformPointsByStride) {
    const Transform34 t = Composed(kSample);
    const float in3[6] = {1, 2, 3, -1, 0.5f, 2};
    float out4[8] = {};
    // Strides count floats, so the output points start at out4[0] and out4[4] while the inputs lie
    // three apart. The last argument acts as it does in Apply.
    t.TransformPoints(out4, 4, in3, 3, 2, 1);
    for (int i = 0; i < 2; ++i) {
        Vec3 p{in3[3 * i], in3[3 * i + 1], in3[3 * i + 2]};
        t.Apply(p, 1);
        EXPECT_TRUE(VecNear(Vec3{out4[4 * i], out4[4 * i + 1], out4[4 * i + 2]}, p, 0.0f));
    }
    // Two-float points: the 3x3 part acts as a planar homogeneous transform.
    const float in2[2] = {3, 4};
    float out3[3];
    // With an input stride of 2 the missing third coordinate counts as 1, so m[6] and m[7] serve
    // as the planar translation even though the last argument is 0.
    t.TransformPoints(out3, 3, in2, 2, 1, 0);
    EXPECT_FLOAT_EQ(out3[0], 3 * t.m[0] + 4 * t.m[3] + t.m[6]);
    EXPECT_FLOAT_EQ(out3[1], 3 * t.m[1] + 4 * t.m[4] + t.m[7]);
    EXPECT_EQ(out3[2], 1.0f);
    // A count of zero must leave the output alone.
    float untouched[3] = {9, 9, 9};
    t.TransformPoints(untouched, 3, in3, 3, 0, 1);
    EXPECT_EQ(untouched[0], 9.0f);
}

TEST(Transform34, TransformBox) {
    const Transform34 quarter =
        Composed(TransformComponents{1, 1, 1, 0, 0, 0, 0, 0, 1.5707963f, 10, 0, 0});  // quarter turn about z
    BoundingBox box{0, 0, 0, 2, 1, 3};
    // The turn maps x to 10 - y and y to x, so y from 0 to 1 gives x from 9 to 10, and x from 0 to
    // 2 becomes the y range.
    quarter.TransformBox(box, 0);
    EXPECT_NEAR(box.minX, 9.0f, 1e-5f);
    EXPECT_NEAR(box.maxX, 10.0f, 1e-5f);
    EXPECT_NEAR(box.minY, 0.0f, 1e-5f);
    EXPECT_NEAR(box.maxY, 2.0f, 1e-5f);
    EXPECT_NEAR(box.maxZ, 3.0f, 1e-5f);

    // A flat box ignores its maximum z entirely.
    const Transform34 t = Composed(kSample);
    BoundingBox a{0, 0, 0, 1, 1, 5}, b{0, 0, 0, 1, 1, -7};
    t.TransformBox(a, 1);
    t.TransformBox(b, 1);
    EXPECT_EQ(a.minX, b.minX);
    EXPECT_EQ(a.maxY, b.maxY);
    EXPECT_EQ(a.maxZ, b.maxZ);
}

TEST(Transform34, ScaleTranslateAndRotateZ) {
    Transform34 t;
    const float s[3] = {2, 3, 4}, d[3] = {1, 1, 1};
    t.Translate(d);
    // Per axis this gives (1 + 1) * 2 = 4, 6 and 8; scaling before translating would give 3, 4 and
    // 5.
    t.Scale(s);  // T then diag(s): the translation is scaled too
    Vec3 p{1, 1, 1};
    t.Apply(p, 1);
    EXPECT_TRUE(VecNear(p, Vec3{4, 6, 8}, 0.0f));

    Transform34 r;
    // The opposite sense to the z angle of Compose, which takes x to +y.
    r.RotateZ(1.5707963f);  // clockwise seen from +z
    Vec3 x{1, 0, 0};
    r.Apply(x, 0);
    EXPECT_TRUE(VecNear(x, Vec3{0, -1, 0}, 1e-6f));
}

TEST(Vec3, CrossAndDivide) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0};
    Vec3 out;
    EXPECT_TRUE(VecNear(x.Cross(out, y), Vec3{0, 0, 1}, 0.0f));
    Vec3 a{1, 2, 3};
    // All components must be computed before any is stored: with x already overwritten by -3, y
    // would come out as 30 instead of 6.
    a.Cross(a, Vec3{4, 5, 6});  // out aliases this
    EXPECT_TRUE(VecNear(a, Vec3{-3, 6, -3}, 0.0f));
    Vec3 v{2, 4, 8};
    const float four = 4.0f;
    EXPECT_TRUE(VecNear(Vec3Divide(v, v, four), Vec3{0.5f, 1, 2}, 0.0f));
    EXPECT_TRUE(VecNear(Vec3Scale(out, Vec3{1, 2, 3}, four), Vec3{4, 8, 12}, 0.0f));
}

TEST(BoundingBox, EmptyBoxAndCorners) {
    BoundingBox box{1, 2, 3, 4, 5, 6};
    // The empty box is inside out, minimum 1e24 and maximum -1e24, so the first point added sets
    // both ends of each axis. Extending by zero points keeps it that way.
    InitBox(box);
    EXPECT_EQ(box.minX, 1e24f);
    EXPECT_EQ(box.maxZ, -1e24f);
    const Vec3 points[2] = {{1, -2, 3}, {-1, 5, 0}};
    ExtendBoxByPoints(points, 0, box);
    EXPECT_EQ(box.minY, 1e24f);
    ExtendBoxByPoints(points, 2, box);
    EXPECT_EQ(box.minX, -1.0f);
    EXPECT_EQ(box.maxY, 5.0f);
    EXPECT_EQ(box.minZ, 0.0f);
    Vec3 corners[8];
    // Corners 0 to 3 lie at minimum z, with 2 at maximum x and y and 3 back at minimum x. Corner 6
    // is corner 2 raised to maximum z.
    BoxCorners(corners, box);
    EXPECT_TRUE(VecNear(corners[0], Vec3{-1, -2, 0}, 0.0f));
    EXPECT_TRUE(VecNear(corners[2], Vec3{1, 5, 0}, 0.0f));
    EXPECT_TRUE(VecNear(corners[3], Vec3{-1, 5, 0}, 0.0f));
    EXPECT_TRUE(VecNear(corners[6], Vec3{1, 5, 3}, 0.0f));
}

}  // namespace
