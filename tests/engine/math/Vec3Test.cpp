#include "engine/math/Vec3.h"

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
    EXPECT_FLOAT_EQ(Vec3Dot(a, b), 7.5f);
    EXPECT_FLOAT_EQ(Vec3Add(a, b).y, 7.0f);
    EXPECT_FLOAT_EQ(Vec3Sub(a, b).x, 5.0f);
}

}  // namespace
