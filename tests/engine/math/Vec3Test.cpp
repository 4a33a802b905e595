/*
 * Checks the vector helpers and the affine point transform against values worked out by hand.
 * Several helpers are also run with the output on top of an input, which catches code that stores
 * a component before it has finished reading the old ones.
 */
#include "engine/math/Vec3.h"
#include "engine/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

TEST(Vec3Test, LengthAndNormalised) {
    struct Case {
        const char* label;
        Vec3 v;
        float length;
        Vec3 unit;
    };
    // In the last case 1e-30 squared is 1e-60, which a float rounds to 0, so the length is 0 and
    // the unit vector must come out as zero instead of a division by zero.
    const Case cases[] = {
        {"3-4-0", {3, 4, 0}, 5.0f, {0.6f, 0.8f, 0.0f}},
        {"negative axis", {0, 0, -2}, 2.0f, {0, 0, -1}},
        {"zero stays zero", {0, 0, 0}, 0.0f, {0, 0, 0}},
        {"squared length below the smallest float", {1e-30f, 0, 0}, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FLOAT_EQ(Vec3Length(c.v), c.length);
        const Vec3 u = Vec3Normalized(c.v);
        EXPECT_FLOAT_EQ(u.x, c.unit.x);
        EXPECT_FLOAT_EQ(u.y, c.unit.y);
        EXPECT_FLOAT_EQ(u.z, c.unit.z);
    }
    const Vec3 a{1, 2, 3}, b{-4, 5, 0.5f};
    // 1 * -4 + 2 * 5 + 3 * 0.5 = 7.5.
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 7.5f);
    EXPECT_FLOAT_EQ(Vec3Add(a, b).y, 7.0f);
    EXPECT_FLOAT_EQ(Vec3Sub(a, b).x, 5.0f);
}

TEST(Vec3Test, HelpersMayWriteOverTheirInputs) {
    Vec3 a{1, 2, 3};
    const Vec3 b{0.5f, -1, 4};
    EXPECT_EQ(&Vec3Add(a, a, b), &a);
    EXPECT_EQ(a.x, 1.5f);
    EXPECT_EQ(a.y, 1.0f);
    EXPECT_EQ(a.z, 7.0f);
    Vec3 c{2, 2, 2};
    Vec3Sub(c, b, c);  // out is the second operand
    EXPECT_EQ(c.x, -1.5f);
    EXPECT_EQ(c.y, -3.0f);
    EXPECT_EQ(c.z, 2.0f);
    const float zero = 0.0f;
    Vec3Scale(c, c, zero);
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    // The scale may be a component of out itself.
    Vec3 d{3, 2, 1};
    // x becomes 9 here; a scale read again after that store would make z 9 instead of 1 * 3 = 3.
    Vec3Scale(d, d, d.x);
    EXPECT_EQ(d.z, 3.0f);
}

TEST(Vec3Test, AffineTransformInPlaceIgnoresTheFourthColumn) {
    Matrix4 m;
    m[0] = 2.0f;  // x doubled
    m[4] = 1.0f;  // y added to x
    m[6] = 1.0f;  // y goes to z
    m[9] = 1.0f;  // z goes to y
    m[12] = 10.0f;
    m[13] = 20.0f;
    m[14] = 30.0f;
    m[3] = m[7] = m[11] = 5.0f;  // a projective column, not used
    m[15] = 9.0f;
    Vec3 points[2] = {{1, 2, 3}, {0, 0, 0}};
    TransformPointsAffine(points, points, 2, m);
    // For (1, 2, 3), x = 2 * 1 + 2 + 10, y = 3 + 20 and z = 2 + 30, which needs the entries not
    // set above to be zero. If y were stored before z is computed, z would be 23 + 30.
    EXPECT_EQ(points[0].x, 14.0f);
    EXPECT_EQ(points[0].y, 23.0f);
    EXPECT_EQ(points[0].z, 32.0f);
    EXPECT_EQ(points[1].x, 10.0f);
    EXPECT_EQ(points[1].z, 30.0f);
}

}  // namespace
