/*
 * Checks rotation matrices made from a principal axis, an axis and angle, a line, a pair of
 * vectors and a trackball drag, and the wrapping of angles. Results are mostly judged by what they
 * do to a point, and builders that should agree are compared with each other. Much of the work
 * goes to inputs that define no axis, such as parallel, opposite, tiny or zero vectors, where the
 * result must stay finite. The vector-to-vector builder normalises its arguments in place, so the
 * tests hand it copies when they loop over cases.
 */
#include "engine/math/MatrixRotation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MathTables.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using RotationTest = MathTest;

constexpr double kPi = 3.141592653589793;
// The sine table is exact to one step (about 1.7e-4).
constexpr float kTableTolerance = 4e-4f;

// Needed beside MatricesNear, because a NaN makes that comparison fail and would therefore satisfy
// an EXPECT_FALSE on it.
bool AllFinite(const Matrix4& m) {
    for (float e : m.m)
        if (!std::isfinite(e)) return false;
    return true;
}

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST_F(RotationTest, PrincipalRotationsTurnCounterClockwise) {
    // A quarter turn moves each axis to the next in the cycle x, y, z: y to z about x, z to x
    // about y, x to y about z.
    struct Case {
        char axis;
        Vec3 from, to;
    } cases[] = {
        {'x', {0, 1, 0}, {0, 0, 1}},
        {'y', {0, 0, 1}, {1, 0, 0}},
        {'z', {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        Matrix4 m;
        // The call returns its output argument, which the address comparison confirms.
        EXPECT_EQ(&MatRotateAxis(c.axis, kPi / 2, m), &m);
        EXPECT_TRUE(VecNear(Transformed(c.from, m), c.to, kTableTolerance));
        EXPECT_EQ(m[15], 1.0f);
        EXPECT_EQ(m[12], 0.0f);
    }
    Matrix4 untouched = Identity();
    // The 5 is a marker: an unknown axis letter must leave the matrix untouched.
    untouched[3] = 5.0f;
    MatRotateAxis('w', 1.0, untouched);
    EXPECT_EQ(untouched[3], 5.0f);
}

TEST_F(RotationTest, AxisAngleMatchesThePrincipalRotations) {
    struct Case {
        Vec3 axis;
        char name;
    } cases[] = {{{1, 0, 0}, 'x'}, {{0, 1, 0}, 'y'}, {{0, 0, 1}, 'z'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 a, b;
        MatRotateAxisAngleDeg(c.axis, 30.0f, a);
        MatRotateAxis(c.name, 30.0 * kDegToRad, b);
        // 1e-6 is far below one table step, so both builders have to arrive at practically the
        // same sine and cosine.
        EXPECT_TRUE(MatricesNear(a, b, 1e-6f));
        // The second point is the first plus twice the axis, so the direction has length 2 and
        // would distort the matrix if it were not normalised.
        MatRotateAboutLine(Vec3{1, 2, 3}, Vec3{1 + 2 * c.axis.x, 2 + 2 * c.axis.y, 3 + 2 * c.axis.z},
                           30.0 * kDegToRad, a);
        EXPECT_TRUE(MatricesNear(a, b, 1e-6f));  // through the origin, normalised direction
    }
    // An oblique axis keeps its own direction and preserves lengths.
    Matrix4 m;
    // The squares add up to 1, so this axis needs no normalising.
    const Vec3 axis{0.48f, 0.6f, 0.64f};
    MatRotateAxisAngleDeg(axis, 123.0f, m);
    EXPECT_TRUE(VecNear(Transformed(axis, m), axis, 1e-5f));
    EXPECT_NEAR(Length(Transformed(Vec3{1, 2, 3}, m)), Length(Vec3{1, 2, 3}), 1e-3f);
}

TEST_F(RotationTest, TinyAnglesGiveTheIdentity) {
    const float angles[] = {5e-6f, -5e-6f, 1e-5f, -1e-5f};  // the float nearest 1e-5 is below it
    for (float a : angles) {
        SCOPED_TRACE(a);
        Matrix4 m;
        // Starting from zeros proves that the identity is written and not left over.
        MatZero(m);
        MatRotateAxisAngleDeg(Vec3{3, 0, 0}, a, m);  // a non-unit axis would show in a real rotation
        EXPECT_TRUE(MatricesNear(m, Identity(), 0.0f));
    }
    Matrix4 m;
    // The same axis at one degree gives a real rotation, so the identities above come from the
    // small angle alone.
    MatRotateAxisAngleDeg(Vec3{3, 0, 0}, 1.0f, m);
    EXPECT_FALSE(MatricesNear(m, Identity(), 1e-3f));
}

TEST_F(RotationTest, ZeroDirectionIsUsedUnnormalised) {
    Matrix4 m;
    // Both points are equal, so the direction between them is zero and cannot be normalised.
    MatRotateAboutLine(Vec3{1, 1, 1}, Vec3{1, 1, 1}, kPi / 3, m);
    // Taking the cosine from the table, and not from std::cos, is what allows the zero tolerance
    // below.
    const float c = TableCos(kPi / 3);
    Matrix4 expected;
    MatScale(c, c, c, expected);  // axis (0, 0, 0): only the cosine terms remain
    EXPECT_TRUE(MatricesNear(m, expected, 0.0f));
}

TEST_F(RotationTest, VectorToVectorTurnsFromOntoTo) {
    // The cases gather where the cross product of the two vectors shrinks or vanishes and so gives
    // no usable axis. For (1, 1, 1) against its opposite, the shifted axis (y, z, x) is the vector
    // itself, and a half turn about it would not move the vector, so a different axis is required.
    struct Case {
        const char* label;
        Vec3 from, to;
    } cases[] = {
        {"x to y", {1, 0, 0}, {0, 1, 0}},
        {"unnormalised", {0, 0, 5}, {3, 0, 0}},
        {"oblique", {1, 2, 3}, {-2, 0.5f, 1}},
        {"nearly opposite", {1, 0, 0}, {-1, 0.01f, 0}},
        {"nearly parallel", {1, 0, 0}, {1, 2e-5f, 0}},
        {"opposite oblique", {1, 1, 0}, {-1, -1, 0}},
        {"opposite diagonal", {1, 1, 1}, {-1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Vec3 from = c.from, to = c.to;
        Matrix4 m;
        MatRotateVectorToVector(from, to, m);
        ASSERT_TRUE(AllFinite(m));
        EXPECT_NEAR(Length(from), 1.0f, 1e-6f);  // normalised in place
        EXPECT_NEAR(Length(to), 1.0f, 1e-6f);
        // Both vectors have length 1 by now, so the turned one can be compared with the target
        // directly.
        EXPECT_TRUE(VecNear(Transformed(from, m), to, 2e-3f));
    }
}

TEST_F(RotationTest, VectorToVectorSpecialCases) {
    // Same direction but different lengths: after normalising they coincide and the identity is
    // expected exactly.
    Vec3 from{0, 2, 0}, to{0, 3, 0};
    Matrix4 m;
    MatRotateVectorToVector(from, to, m);
    EXPECT_TRUE(MatricesNear(m, Identity(), 0.0f));

    // Opposite axis-aligned vectors: the half turn about (from.y, from.z, from.x).
    struct Case {
        Vec3 from, axis;
    } cases[] = {{{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}}};
    for (const Case& c : cases) {
        // For (1, 0, 0) the shifted axis (y, z, x) is (0, 0, 1), at right angles to the vector, so
        // a half turn about it reverses the vector.
        Vec3 f = c.from, t{-c.from.x, -c.from.y, -c.from.z};
        Matrix4 expected;
        MatRotateAboutLine(Vec3{}, c.axis, kPi, expected);
        MatRotateVectorToVector(f, t, m);
        EXPECT_TRUE(MatricesNear(m, expected, 0.0f));
    }
}

TEST_F(RotationTest, ScaledTurnsByAFraction) {
    Vec3 from{1, 0, 0}, to{0, 1, 0};
    Matrix4 m;
    // Half of the quarter turn from x to y is 45 degrees, which takes x to (0.7071, 0.7071, 0).
    MatRotateVectorToVectorScaled(from, to, m, 0.5f);
    const float h = std::sqrt(0.5f);
    EXPECT_TRUE(VecNear(Transformed(Vec3{1, 0, 0}, m), Vec3{h, h, 0}, 1e-3f));

    // The tiny target has components of 0.0009 but a length of about 0.00127, and it must still
    // count as too short to give a direction.
    struct Case {
        const char* label;
        Vec3 from, to;
        bool identity;
    } cases[] = {
        {"tiny from", {0.0005f, 0, 0}, {0, 1, 0}, true},
        {"tiny to", {1, 0, 0}, {0, -0.0009f, 0.0009f}, true},
        {"nearly parallel", {1, 0, 0}, {1, 0.0005f, 0}, true},
        {"just beyond the tolerance", {1, 0, 0}, {1, 0.002f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Vec3 f = c.from, t = c.to;
        MatRotateVectorToVectorScaled(f, t, m, 1.0f);
        ASSERT_TRUE(AllFinite(m));
        // The last case is only required to be finite; its turn of about 0.002 radians is not
        // measured.
        if (c.identity) {
            EXPECT_TRUE(MatricesNear(m, Identity(), 0.0f));
        }
    }

    // Opposite vectors: a half turn whatever the fraction.
    Vec3 f{1, 0, 0}, t{-1, 0, 0};
    // A quarter of the half turn would be 45 degrees, yet x must arrive at -x.
    MatRotateVectorToVectorScaled(f, t, m, 0.25f);
    EXPECT_TRUE(VecNear(Transformed(Vec3{1, 0, 0}, m), Vec3{-1, 0, 0}, 1e-3f));
}

TEST_F(RotationTest, TrackballStaysFinite) {
    const float a[2] = {100.0f, 80.0f};
    Matrix4 m;
    // A drag that does not move gives no rotation (and never NaN).
    MatTrackballRotate(a, a, 320, 240, m, nullptr);
    EXPECT_TRUE(MatricesNear(m, Identity(), 1e-6f));

    const float b[2] = {140.0f, 60.0f};
    const float centre[2] = {200.0f, 100.0f};
    // The cast gives both list elements the same pointer type, without which the loop's list could
    // not be deduced.
    for (const float* c : {static_cast<const float*>(nullptr), centre}) {
        MatTrackballRotate(a, b, 320, 240, m, c);
        // Must come before the next check, which a matrix full of NaN would pass.
        ASSERT_TRUE(AllFinite(m));
        EXPECT_FALSE(MatricesNear(m, Identity(), 1e-4f));
        // A rotation keeps lengths.
        EXPECT_NEAR(Length(Transformed(Vec3{0.3f, -0.4f, 1.2f}, m)), Length(Vec3{0.3f, -0.4f, 1.2f}), 1e-3f);
    }
}

TEST_F(RotationTest, WrapAngleNear) {
    const double turn = 2 * kPi;
    // Whole turns are added until the value lies nearest the reference: -3 against 3 becomes
    // 3.283, only 0.283 away, and 0.2 against -12.5 loses two turns to become -12.366.
    struct Case {
        const char* label;
        double value, reference, expected;
    } cases[] = {
        {"already nearest", 0.5, 0.4, 0.5},
        {"one turn below", -3.0, 3.0, -3.0 + turn},
        {"one turn above", 3.0, -3.0, 3.0 - turn},
        {"reference a turn up", 0.1, 6.3, 0.1 + 6.283185307},
        {"reference two turns down", 0.2, -12.5, 0.2 - 2 * 6.283185307},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(WrapAngleNear(c.value, c.reference, turn), c.expected, 1e-6);
    }
}

}  // namespace
