// Shared helpers of the math tests: a fixture with fresh port, math and
// runtime-generator state, and matrix comparisons.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MathStateTesting.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/math/Vec3.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/crt/CrtRand.h"
#include "platform/crt/CrtRandTesting.h"

// Fresh process-wide state for every test; the math scope ends before the
// port scope so that its tables go back to the allocator that made them.
class MathTest : public ::testing::Test {
protected:
    PortStateScope port_;
    MathStateScope math_;
    CrtRandScope rand_;
};

inline ::testing::AssertionResult MatricesNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const Vec3& a, const Vec3& b, float tolerance) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

inline Matrix4 Identity() {
    Matrix4 m;
    MatIdentity(m);
    return m;
}

// p transformed by m (with the homogeneous divide).
inline Vec3 Transformed(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// A turn by degrees about the axis ('x', 'y' or 'z') through centre.
inline Matrix4 TurnAboutPoint(char axis, double degrees, const Vec3& centre) {
    Matrix4 to, rot, back, m;
    MatTranslate(-centre.x, -centre.y, -centre.z, to);
    MatRotateAxis(axis, degrees * kDegToRad, rot);
    MatTranslate(centre.x, centre.y, centre.z, back);
    MatMultiply(to, rot, m);
    MatMultiply(m, back, m);
    return m;
}
