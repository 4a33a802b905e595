/*
 * Checks quaternion arithmetic, conversion to and from matrices, and interpolation by Slerp and
 * CatmullRom. Components are written in the order w, x, y, z. Because q and -q describe the same
 * turn, tests that only care about the rotation use SameRotation, while tests of exact components
 * use QuatNear. Conversions are checked both as round trips and against MatRotateAxis, which ties
 * the quaternions to the row-vector convention of the matrices.
 */
#include "engine/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MatrixRotation.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using QuaternionTest = MathTest;

constexpr float kPi = 3.14159265f;

::testing::AssertionResult QuatNear(const Quaternion& a, const Quaternion& b, float tolerance) {
    // A NaN in either quaternion makes a comparison false, so it is reported as a failure.
    if (std::fabs(a.w - b.w) <= tolerance && std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
        std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                         << b.w << ", " << b.x << ", " << b.y << ", " << b.z << ")";
}

// Equal as rotations: q and -q are the same turn.
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance) {
    if (QuatNear(a, b, tolerance)) return ::testing::AssertionSuccess();
    // On failure the message shows b with its signs flipped, since only this second comparison is
    // returned.
    return QuatNear(a, Quaternion{-b.w, -b.x, -b.y, -b.z}, tolerance);
}

Quaternion AxisAngle(Vec3 axis, float angle) {
    Quaternion q;
    q.FromAxisAngle(axis, angle);
    return q;
}

TEST_F(QuaternionTest, NewQuaternionIsTheIdentity) {
    Quaternion q;
    EXPECT_TRUE(QuatNear(q, Quaternion{1, 0, 0, 0}, 0.0f));
    // Set returns the quaternion, so the reset can be chained and has four wrong components to
    // overwrite.
    q.Set(1, 2, 3, 4).SetIdentity();
    EXPECT_TRUE(QuatNear(q, Quaternion{1, 0, 0, 0}, 0.0f));
}

TEST_F(QuaternionTest, Normalize) {
    // A length near zero gives the identity instead of a division by almost nothing; the tiny case
    // is about 7e-7 long. (0, 3, 4, 0) is divided by 5, and (-1, 1, -1, 1) by 2 with the sign of w
    // kept.
    struct Case {
        const char* label;
        Quaternion in, expected;
    } cases[] = {
        {"zero", {0, 0, 0, 0}, {1, 0, 0, 0}},
        {"tiny", {5e-7f, 0, 5e-7f, 0}, {1, 0, 0, 0}},
        {"scaled identity", {2, 0, 0, 0}, {1, 0, 0, 0}},
        {"vector part", {0, 3, 4, 0}, {0, 0.6f, 0.8f, 0}},
        {"negative", {-1, 1, -1, 1}, {-0.5f, 0.5f, -0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Quaternion q = c.in;
        q.Normalize();
        EXPECT_TRUE(QuatNear(q, c.expected, 1e-7f));
    }
}

TEST_F(QuaternionTest, ProductsAndConjugate) {
    const Quaternion i{0, 1, 0, 0}, j{0, 0, 1, 0}, k{0, 0, 0, 1};
    Quaternion out;
    // i * j = k but j * i = -k, so the two checks fix the order of the factors.
    EXPECT_TRUE(QuatNear(QuatMultiply(out, i, j), k, 0.0f));
    EXPECT_TRUE(QuatNear(QuatMultiply(out, j, i), Quaternion{0, 0, 0, -1}, 0.0f));
    Quaternion a{1, 2, 3, 4};
    // (1 + 2i + 3j + 4k) * j = j + 2k - 3 - 4i. Writing a component too early would spoil the
    // later ones.
    QuatMultiply(a, a, j);  // out aliases a
    EXPECT_TRUE(QuatNear(a, Quaternion{-3, -4, 1, 2}, 0.0f));

    const Quaternion q{1, 2, 3, 4};
    Quaternion sq, product;
    q.Square(sq);
    // For (1, 2, 3, 4) both ways give w = 1 - 29 = -28 and a vector part of (4, 6, 8).
    EXPECT_TRUE(QuatNear(sq, QuatMultiply(product, q, q), 0.0f));
    EXPECT_TRUE(QuatNear(q.Conjugate(out), Quaternion{1, -2, -3, -4}, 0.0f));
    // The two scaling functions take the factor and the quaternion in opposite orders.
    EXPECT_TRUE(QuatNear(QuatScale(out, 2.0f, q), Quaternion{2, 4, 6, 8}, 0.0f));
    EXPECT_TRUE(QuatNear(QuatScaleBy(out, q, 0.5f), Quaternion{0.5f, 1, 1.5f, 2}, 0.0f));
    EXPECT_TRUE(QuatNear(QuatAdd(out, q, q), Quaternion{2, 4, 6, 8}, 0.0f));
    EXPECT_TRUE(QuatNear(QuatSubtract(out, q, Quaternion{1, 1, 1, 1}), Quaternion{0, 1, 2, 3}, 0.0f));

    Vec3 axis;
    // The vector part comes back as stored, without being scaled to length 1.
    q.GetAxis(axis);
    EXPECT_TRUE(VecNear(axis, Vec3{2, 3, 4}, 0.0f));
    // Angle returns the whole turn, not the half angle that the components are built from.
    EXPECT_NEAR(AxisAngle(Vec3{0, 0, 1}, 1.2f).Angle(), 1.2f, 1e-6f);
}

TEST_F(QuaternionTest, FromMatrixSpecialCases) {
    Quaternion q;
    q.FromMatrix(Identity());
    EXPECT_TRUE(QuatNear(q, Quaternion{1, 0, 0, 0}, 0.0f));

    Matrix4 halfTurnZ = Identity();
    // A half turn about z negates x and y. The diagonal then sums to -1 and w is 0, so the
    // conversion cannot divide by w.
    halfTurnZ[0] = -1.0f;
    halfTurnZ[5] = -1.0f;
    q.FromMatrix(halfTurnZ);
    EXPECT_TRUE(QuatNear(q, Quaternion{0, 0, 0, 1}, 0.0f));

    Matrix4 m;
    // A length of 2 must not scale the matrix, so the conversion has to allow for the length.
    Quaternion{2, 0, 0, 0}.ToMatrix(m);
    EXPECT_TRUE(MatricesNear(m, Identity(), 0.0f));
}

TEST_F(QuaternionTest, MatrixRoundTrips) {
    // Every branch of FromMatrix: positive trace, and each largest diagonal
    // element for turns near a half turn.
    struct Case {
        const char* label;
        Vec3 axis;
        // The upper 3x3 diagonal sums to 1 + 2 cos(angle): about 2.91 for 0.3 and still 0.17 for
        // 2.0, but -0.98 for 3.0, where the largest diagonal element decides.
        float angle;
    } cases[] = {
        {"small about z", {0, 0, 1}, 0.3f},
        {"oblique", {0.48f, 0.6f, 0.64f}, 2.0f},
        {"half turn about x", {1, 0, 0}, kPi},
        {"near half turn about y", {0, 1, 0}, 3.0f},
        {"near half turn about z", {0.28f, 0.0f, 0.96f}, 3.1f},
        {"negative angle", {0.6f, 0.0f, 0.8f}, -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Quaternion q = AxisAngle(c.axis, c.angle);
        Matrix4 m;
        q.ToMatrix(m);
        Quaternion back;
        back.FromMatrix(m);
        // The matrix is the same for q and -q, so the sign cannot be recovered and either one is
        // accepted.
        EXPECT_TRUE(SameRotation(back, q, 2e-6f));
        Matrix4 again;
        back.ToMatrix(again);
        EXPECT_TRUE(MatricesNear(again, m, 2e-6f));
    }
}

TEST_F(QuaternionTest, ToMatrixFollowsTheRowVectorConvention) {
    for (float angle : {0.4f, -1.3f, 2.9f}) {
        SCOPED_TRACE(angle);
        Matrix4 fromQuat, principal;
        AxisAngle(Vec3{0, 0, 1}, angle).ToMatrix(fromQuat);
        MatRotateAxis('z', angle, principal);
        // The tolerance leaves room for the table lookup behind MatRotateAxis, which may be off by
        // one step of about 1.7e-4.
        EXPECT_TRUE(MatricesNear(fromQuat, principal, 3e-4f));
        AxisAngle(Vec3{1, 0, 0}, angle).ToMatrix(fromQuat);
        MatRotateAxis('x', angle, principal);
        EXPECT_TRUE(MatricesNear(fromQuat, principal, 3e-4f));
    }
}

TEST_F(QuaternionTest, SlerpEnds) {
    const Quaternion a = AxisAngle(Vec3{0, 0, 1}, 0.2f);
    const Quaternion b = AxisAngle(Vec3{0.6f, 0.8f, 0}, 1.4f);
    const Quaternion minusA{-a.w, -a.x, -a.y, -a.z};
    const Quaternion farB{-b.w, -b.x, -b.y, -b.z};  // negative dot with a
    Quaternion out;
    for (float t : {0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(t);
        // With equal ends the angle between them is 0, and weights divided by its sine would be 0
        // / 0; the result must still be a for every t.
        out.Slerp(a, a, t, 0);
        EXPECT_TRUE(QuatNear(out, a, 1e-7f));
        out.Slerp(a, minusA, t, 0);  // the flipped weight cancels the sign
        EXPECT_TRUE(QuatNear(out, a, 1e-6f));
    }
    out.Slerp(a, b, 0.0f, 0);
    EXPECT_TRUE(QuatNear(out, a, 1e-6f));
    out.Slerp(a, b, 1.0f, 0);
    EXPECT_TRUE(QuatNear(out, b, 1e-6f));
    // The dot product of a and b is about 0.76, so with farB it is negative and that end has to be
    // negated.
    out.Slerp(a, farB, 1.0f, 0);
    EXPECT_TRUE(QuatNear(out, b, 1e-6f));  // -farB: the shorter arc

    // Halfway between the identity and a turn about z is half the turn.
    out.Slerp(Quaternion{}, AxisAngle(Vec3{0, 0, 1}, 1.0f), 0.5f, 0);
    EXPECT_TRUE(QuatNear(out, AxisAngle(Vec3{0, 0, 1}, 0.5f), 1e-6f));

    // One extra spin ends on the same rotation after a further half turn of
    // quaternion angle.
    out.Slerp(Quaternion{}, AxisAngle(Vec3{0, 0, 1}, 1.0f), 1.0f, 1);
    EXPECT_TRUE(SameRotation(out, AxisAngle(Vec3{0, 0, 1}, 1.0f), 1e-6f));
    Quaternion mid;
    mid.Slerp(Quaternion{}, AxisAngle(Vec3{0, 0, 1}, 1.0f), 0.5f, 1);
    // At t = 1 the quaternion angle is 0.5 plus a spin of pi. Half of that is 0.25 + pi / 2, and
    // the turn is twice as much, 0.5 + pi.
    EXPECT_TRUE(SameRotation(mid, AxisAngle(Vec3{0, 0, 1}, 0.5f + kPi), 1e-6f));

    Quaternion aliased = a;
    // The output is also the first input, so its components must be read before they are
    // overwritten.
    aliased.Slerp(aliased, b, 1.0f, 0);
    EXPECT_TRUE(QuatNear(aliased, b, 1e-6f));
}

TEST_F(QuaternionTest, CatmullRomPassesThroughTheInnerKeys) {
    // The keys turn about different axes, so hitting q1 at t = 0 and q2 at t = 1 is not a matter
    // of symmetry; q0 and q3 must have no effect there.
    const Quaternion q0 = AxisAngle(Vec3{0, 0, 1}, -0.5f), q1 = AxisAngle(Vec3{0, 0, 1}, 0.1f),
                     q2 = AxisAngle(Vec3{0, 1, 0}, 0.7f), q3 = AxisAngle(Vec3{1, 0, 0}, 1.1f);
    Quaternion out;
    out.CatmullRom(q0, q1, q2, q3, 0.0f, 0);
    EXPECT_TRUE(QuatNear(out, q1, 1e-6f));
    out.CatmullRom(q0, q1, q2, q3, 1.0f, 0);
    EXPECT_TRUE(QuatNear(out, q2, 1e-6f));
    // Keys on one axis at even steps: the spline stays on the arc.
    const Vec3 z{0, 0, 1};
    out.CatmullRom(AxisAngle(z, 0.0f), AxisAngle(z, 0.2f), AxisAngle(z, 0.4f), AxisAngle(z, 0.6f), 0.5f, 0);
    // Normalising first means that only the rotation is compared. Halfway between the inner keys
    // at 0.2 and 0.4 lies 0.3.
    out.Normalize();
    EXPECT_TRUE(QuatNear(out, AxisAngle(z, 0.3f), 1e-5f));
}

TEST_F(QuaternionTest, ApproxEqualsUsesTheSumOfDifferences) {
    const Quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    // The absolute differences add up to about 2e-6 and pass; below they reach 4e-6 and fail. A
    // signed sum would be near 0 in both cases.
    EXPECT_TRUE(q.ApproxEquals(Quaternion{0.5f + 1e-6f, 0.5f - 1e-6f, 0.5f, 0.5f}));
    EXPECT_FALSE(q.ApproxEquals(Quaternion{0.5f + 2e-6f, 0.5f - 2e-6f, 0.5f, 0.5f}));
    EXPECT_FALSE(q.ApproxEquals(Quaternion{-0.5f, -0.5f, -0.5f, -0.5f}));  // the same turn, other sign
}

}  // namespace
