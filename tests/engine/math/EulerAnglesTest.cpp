/*
 * Builds rotation matrices from known angles, recovers the angles with the plain inverse or the
 * one steered by reference angles, and compares the two. Where the angles are not unique, as at
 * gimbal lock, it rebuilds the matrix from the answer and compares matrices instead. Two layouts
 * meet here: angle sets and results run by position in the rotation order, while the composing
 * call and the references run by axis x, y, z. The remaining tests cover the choice between two
 * solutions, the scatter by axis code, and splitting a matrix into scale, rotation and
 * translation.
 */
#include "engine/math/EulerAngles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/math/MatrixRotation.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using EulerTest = MathTest;

// Angles come back to the precision of the sine table (one step is about
// 0.01 degrees).
constexpr float kDegreeTolerance = 0.05f;

// axes[i] is the axis turned about at position i, with 0 for x, 1 for y and 2 for z.
struct Order {
    const char* name;
    int32_t axes[3];
};
constexpr Order kOrders[] = {
    {"xyz", {0, 1, 2}}, {"xzy", {0, 2, 1}}, {"yxz", {1, 0, 2}},
    {"yzx", {1, 2, 0}}, {"zxy", {2, 0, 1}}, {"zyx", {2, 1, 0}},
};

// Angle sets by order position, degrees: the middle one within (-90, 90),
// the others within (-180, 180).
constexpr float kPositionAngles[][3] = {
    {30.0f, 45.0f, 60.0f}, {-170.0f, 80.0f, 120.0f}, {10.0f, -85.0f, -175.0f},
    {0.0f, 0.0f, 0.0f},    {90.0f, 10.0f, -90.0f},   {-45.0f, -30.0f, 160.0f},
};

// The rotation with the given angles (degrees, by order position).
Matrix4 Compose(const Order& order, const float byPosition[3]) {
    double byAxis[3] = {0, 0, 0};
    // The composing call takes x, y, z whatever the order, so each angle moves from its position
    // to its axis. For "zxy" and 30, 45, 60 the slots become x 45, y 60, z 30, then radians.
    for (int i = 0; i < 3; ++i) byAxis[order.axes[i]] = byPosition[i] * kDegToRad;
    Matrix4 m;
    MatRotateEulerOrder(byAxis[0], byAxis[1], byAxis[2], order.axes, m);
    return m;
}

std::string Label(const Order& order, const float a[3]) {
    return std::string(order.name) + " " + std::to_string(a[0]) + " " + std::to_string(a[1]) + " " +
           std::to_string(a[2]);
}

TEST_F(EulerTest, ComposeTurnsAboutTheFirstAxisFirst) {
    // About x by 90 degrees, then about z by 90: y goes to z, and z stays.
    const int32_t xz[3] = {0, 2, 1};
    Matrix4 m;
    // The y turn comes last in this order and is zero, so only x and z act. Turning about z first
    // would send y to -x and x to z, so both expectations tell the two orders apart.
    MatRotateEulerOrder(M_PI / 2, 0.0, M_PI / 2, xz, m);
    EXPECT_TRUE(VecNear(Transformed(Vec3{0, 1, 0}, m), Vec3{0, 0, 1}, 1e-3f));
    EXPECT_TRUE(VecNear(Transformed(Vec3{1, 0, 0}, m), Vec3{0, 1, 0}, 1e-3f));
}

TEST_F(EulerTest, PlainInverseRoundTripsInEveryOrder) {
    for (const Order& order : kOrders) {
        for (const auto& angles : kPositionAngles) {
            SCOPED_TRACE(Label(order, angles));
            float out[3];
            // With the middle angle inside 90 degrees and the outer ones inside 180, one solution
            // exists, so the angles can be compared directly. They come back in degrees and by
            // position, like the input.
            EXPECT_EQ(MatToEulerAngles(Compose(order, angles), out, order.axes), 0);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], angles[i], kDegreeTolerance);
        }
    }
}

TEST_F(EulerTest, PlainInverseRebuildsGimbalLockedRotations) {
    // At a middle angle of 90 or -90 the first and last turns share one line, and only their sum
    // or difference is fixed. Many angle pairs then give the same matrix, so the matrix is what
    // gets compared.
    const float gimbal[][3] = {{30.0f, 90.0f, 20.0f}, {-60.0f, -90.0f, 45.0f}, {0.0f, 90.0f, 0.0f}};
    for (const Order& order : kOrders) {
        for (const auto& angles : gimbal) {
            SCOPED_TRACE(Label(order, angles));
            const Matrix4 m = Compose(order, angles);
            float out[3];
            MatToEulerAngles(m, out, order.axes);
            for (float a : out) ASSERT_TRUE(std::isfinite(a));
            EXPECT_TRUE(MatricesNear(Compose(order, out), m, 2e-3f));
        }
    }
}

TEST_F(EulerTest, ContinuousInverseFollowsTheReferences) {
    // Angle sets by order position, the middle one beyond 90 degrees too:
    // there the plain inverse answers the other solution.
    const float sets[][3] = {
        {30.0f, 45.0f, 60.0f}, {-170.0f, 80.0f, 120.0f}, {30.0f, 120.0f, 40.0f}, {178.0f, -100.0f, -150.0f},
    };
    for (const Order& order : kOrders) {
        for (const auto& angles : sets) {
            const Matrix4 m = Compose(order, angles);
            double byAxis[3] = {0, 0, 0};
            // The references stay in degrees, unlike the radians in Compose, and are stored by
            // axis, unlike the result.
            for (int i = 0; i < 3; ++i) byAxis[order.axes[i]] = angles[i];
            for (double turns : {0.0, 1.0, -1.0}) {
                SCOPED_TRACE(Label(order, angles) + " turns " + std::to_string(turns));
                // Whole turns leave the matrix alone but move the references, and the answer has
                // to move with them: 30 with one turn comes back as 390. For 30, 120, 40 the plain
                // solution would be -150, 60, -140.
                const double shift = 360.0 * turns;
                float out[3];
                EXPECT_EQ(MatToEulerOrder(m, out, order.axes, byAxis[0] + shift, byAxis[1] + shift,
                                          byAxis[2] + shift),
                          0);
                for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], angles[i] + shift, kDegreeTolerance);
            }
        }
    }
}

TEST_F(EulerTest, ContinuousInverseRebuildsGimbalLockedRotations) {
    const float gimbal[][3] = {{30.0f, 90.0f, 20.0f}, {-60.0f, -90.0f, 45.0f}};
    for (const Order& order : kOrders) {
        for (const auto& angles : gimbal) {
            SCOPED_TRACE(Label(order, angles));
            const Matrix4 m = Compose(order, angles);
            double byAxis[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i) byAxis[order.axes[i]] = angles[i];
            float out[3];
            MatToEulerOrder(m, out, order.axes, byAxis[0], byAxis[1], byAxis[2]);
            for (float a : out) ASSERT_TRUE(std::isfinite(a));
            EXPECT_TRUE(MatricesNear(Compose(order, out), m, 2e-3f));
            // The middle angle is still determined at gimbal lock, including its sign, so it can
            // be checked on its own.
            EXPECT_NEAR(out[1], angles[1], kDegreeTolerance);
        }
    }
}

TEST_F(EulerTest, ContinuousInverseStaysNearReferencesAcrossTheHalfTurn) {
    // 179 and -179 degrees are the same turn: the reference decides.
    const Order& xyz = kOrders[0];
    const float angles[3] = {10.0f, 20.0f, -179.0f};
    float out[3];
    // From the reference 178, the angle -179 is 357 degrees away, but -179 + 360 = 181 is only 3
    // away.
    MatToEulerOrder(Compose(xyz, angles), out, xyz.axes, 10.0, 20.0, 178.0);
    EXPECT_NEAR(out[2], 181.0f, kDegreeTolerance);
    EXPECT_NEAR(out[0], 10.0f, kDegreeTolerance);
    EXPECT_NEAR(out[1], 20.0f, kDegreeTolerance);
}

TEST_F(EulerTest, ContinuousInverseIgnoresAnOrderThatIsNotAPermutation) {
    // Two orders repeat an axis and one names axis 3, which does not exist. The preset values show
    // that the output is left alone; the return value is 0, the same as for a solved matrix.
    const int32_t bad[][3] = {{0, 0, 1}, {2, 2, 0}, {3, 1, 0}};
    for (const auto& order : bad) {
        float out[3] = {7.0f, 8.0f, 9.0f};
        EXPECT_EQ(MatToEulerOrder(Identity(), out, order, 0, 0, 0), 0);
        EXPECT_EQ(out[0], 7.0f);
        EXPECT_EQ(out[1], 8.0f);
        EXPECT_EQ(out[2], 9.0f);
    }
}

TEST_F(EulerTest, ChoiceTakesTheNearerSolutionAfterAJump) {
    const int32_t xyz[3] = {0, 1, 2};
    const double ref[3] = {0.0, 0.0, 0.0};
    const double a[3] = {3.5, 0.0, 0.0};  // 3.5 from the reference along the first axis
    const double b[3] = {0.1, 0.2, 0.3};
    double x, y, z;
    ChooseEulerSolution(a, b, ref, &x, &y, &z, xyz);
    EXPECT_EQ(x, 0.1);
    EXPECT_EQ(y, 0.2);
    EXPECT_EQ(z, 0.3);
    // With the candidates swapped the same one must win, so the distance decides and not the
    // argument position.
    ChooseEulerSolution(b, a, ref, &x, &y, &z, xyz);
    EXPECT_EQ(x, 0.1);
}

TEST_F(EulerTest, ScatterByAxisCode) {
    const int32_t codes[3] = {2, 0, 1};
    const float values[3] = {10.0f, 20.0f, 30.0f};
    float x[2] = {0, 0}, y[2] = {0, 0}, z[2] = {0, 0};
    // codes[i] names the array that receives values[i], and the first argument is the index
    // written: 10 has code 2 and lands in z[1].
    ScatterByAxisCode(1, codes, values, x, y, z);
    EXPECT_EQ(x[1], 20.0f);
    EXPECT_EQ(y[1], 30.0f);
    EXPECT_EQ(z[1], 10.0f);
    ScatterByAxisCode(0, codes, values, nullptr, y, nullptr);  // absent arrays get nothing
    EXPECT_EQ(y[0], 30.0f);
    EXPECT_EQ(x[0], 0.0f);

    const int32_t odd[3] = {0, 5, -1};
    const uint32_t words[3] = {1u, 2u, 3u};
    uint32_t wx[1] = {0}, wy[1] = {0}, wz[1] = {0};
    // Codes 5 and -1 name no axis, so the words 2 and 3 are dropped and y and z keep their zeros.
    ScatterByAxisCode(0, odd, words, wx, wy, wz);
    EXPECT_EQ(wx[0], 1u);
    EXPECT_EQ(wy[0], 0u);
    EXPECT_EQ(wz[0], 0u);
}

TEST_F(EulerTest, ExtractScaleSignsMirrors) {
    struct Case {
        const char* label;
        float sx, sy, sz;
    } cases[] = {{"mirror z", 1, 1, -1}, {"plain", 2, 3, 4}, {"mirror x", -2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Matrix4 m;
        MatScale(c.sx, c.sy, c.sz, m);
        m[12] = 5.0f;  // the translation does not count
        float sx, sy, sz;
        MatExtractScale(m, &sx, &sy, &sz);
        // A matrix shows that it mirrors but not along which axis, so the sign is put on z by
        // convention: a scale of -2, 1, 1 reads back as 2, 1, -1.
        const float handed = c.sx * c.sy * c.sz < 0 ? -1.0f : 1.0f;
        EXPECT_FLOAT_EQ(sx, std::fabs(c.sx));
        EXPECT_FLOAT_EQ(sy, std::fabs(c.sy));
        EXPECT_FLOAT_EQ(sz, handed * std::fabs(c.sz));
    }
}

TEST_F(EulerTest, DecomposeSplitsScaleRotationAndTranslation) {
    const Order& xyz = kOrders[0];
    const float angles[3] = {20.0f, -35.0f, 50.0f};
    Matrix4 s, r, t, sr, m;
    MatScale(2.0f, 3.0f, 0.5f, s);
    r = Compose(xyz, angles);
    MatTranslate(1.0f, -2.0f, 3.0f, t);
    // Scale comes first and translation last, so the offset 1, -2, 3 is neither scaled nor turned
    // and can be read back as given.
    MatMultiply(s, r, sr);
    MatMultiply(sr, t, m);
    float out[9];
    MatDecompose(m, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8]);
    const float expected[9] = {2.0f, 3.0f, 0.5f, 20.0f, -35.0f, 50.0f, 1.0f, -2.0f, 3.0f};
    // The table-driven rotation is orthonormal to about 2e-4.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(out[i], expected[i], i >= 3 && i < 6 ? kDegreeTolerance : 1e-3f) << i;

    // A mirrored z: the plain scales stay positive, the signed ones do not.
    Matrix4 mirror, mirrored;
    MatScale(1.0f, 1.0f, -1.0f, mirror);
    MatMultiply(mirror, m, mirrored);
    MatDecomposeSigned(mirrored, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8]);
    EXPECT_NEAR(out[2], -0.5f, 1e-3f);
}

TEST_F(EulerTest, DecomposeOfAZeroScaleStaysFinite) {
    Matrix4 m;
    // A zero scale leaves no direction for the y axis, and dividing by it would give infinities or
    // NaN.
    MatScale(2.0f, 0.0f, 3.0f, m);
    float out[9];
    MatDecompose(m, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6], &out[7], &out[8]);
    EXPECT_EQ(out[1], 0.0f);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(out[3], 0.0f, kDegreeTolerance);
    EXPECT_NEAR(out[4], 0.0f, kDegreeTolerance);
    EXPECT_NEAR(out[5], 0.0f, kDegreeTolerance);
}

}  // namespace
