/*
 * Checks the intersection and containment functions on lines, planes, spheres, segments and
 * polygons placed so that the answers can be read from the coordinates. Output values are given
 * odd numbers beforehand where a miss must leave them alone. The polygon tests also look at the
 * shared math state, whose work array is kept between calls, so the order of the calls matters for
 * the size checks.
 */
#include "engine/math/Intersection.h"

#include <gtest/gtest.h>

#include "engine/math/MathState.h"
#include "engine/port/DynArray.h"
#include "tests/engine/math/MathTestSupport.h"

namespace {

using IntersectionTest = MathTest;

// The corners run counter-clockwise seen from positive z, which agrees with the upward normal used
// below.
const Vec3 kUnitSquare[4] = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};

TEST_F(IntersectionTest, Lines2D) {
    float x = 99.0f, y = 99.0f;
    EXPECT_EQ(IntersectLines2D(0, 0, 1, 1, 0, 1, 1, 2, &x, &y), 0);  // parallel
    // Parallel lines have no single meeting point, so the outputs must keep the 99 they came in
    // with.
    EXPECT_EQ(x, 99.0f);
    EXPECT_EQ(y, 99.0f);
    EXPECT_EQ(IntersectLines2D(0, 0, 2, 0, 1, -1, 1, 1, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // The lines meet outside both segments: still an intersection.
    EXPECT_EQ(IntersectLines2D(0, 0, 1, 0, 5, 1, 5, 2, &x, &y), 1);
    EXPECT_FLOAT_EQ(x, 5.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
}

TEST_F(IntersectionTest, RayPlane) {
    // The four numbers are the normal and an offset, and a point lies on the plane when normal
    // times point plus offset is zero.
    const float plane[4] = {0.0f, 0.0f, 1.0f, -2.0f};  // z = 2
    Vec3 out{9.0f, 9.0f, 9.0f};
    EXPECT_EQ(IntersectRayPlane(plane, Vec3{0, 0, 0}, Vec3{1, 0, 0}, out), 0);  // parallel
    EXPECT_TRUE(VecNear(out, Vec3{9.0f, 9.0f, 9.0f}, 0.0f));
    // The plane lies at twice the distance from p0 to p1, so a check limited to the segment would
    // miss it.
    EXPECT_EQ(IntersectRayPlane(plane, Vec3{1, 1, 0}, Vec3{1, 1, 1}, out), 1);  // beyond p1: unbounded line
    EXPECT_TRUE(VecNear(out, Vec3{1.0f, 1.0f, 2.0f}, 1e-6f));
}

TEST_F(IntersectionTest, RaySphereWorksOnUnitDirections) {
    Vec3 out{7.0f, 7.0f, 7.0f};
    // Toward a centre 5 away: the sphere is taken at unit distance, so the hit
    // is 1 - radius along the ray.
    EXPECT_TRUE(IntersectRaySphere(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 0, 5}, 0.5f, out));
    EXPECT_TRUE(VecNear(out, Vec3{0.0f, 0.0f, 0.5f}, 1e-6f));
    out = Vec3{7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(IntersectRaySphere(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 5}, 0.5f, out));
    EXPECT_TRUE(VecNear(out, Vec3{7.0f, 7.0f, 7.0f}, 0.0f));
}

TEST_F(IntersectionTest, PointOnSegment) {
    const Vec3 p0{0, 0, 0}, p1{2, 0, 0}, diagonal{2, 2, 2};
    struct Case {
        const char* label;
        Vec3 a, b, q;
        bool expected;
    } cases[] = {
        {"middle", p0, p1, {1, 0, 0}, true},
        {"end points", p0, p1, {2, 0, 0}, true},
        {"beyond p1", p0, p1, {3, 0, 0}, false},
        {"before p0", p0, p1, {-0.5f, 0, 0}, false},
        {"off the axis in y", p0, p1, {1, 2e-5f, 0}, false},
        {"within the flat tolerance", p0, p1, {1, 5e-6f, 0}, true},
        {"on the diagonal", p0, diagonal, {1, 1, 1}, true},
        {"off the diagonal", p0, diagonal, {1, 1.2f, 1}, false},
        {"degenerate segment at p0", p0, p0, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The 0.01 passed here does not loosen the flat axes: on a segment along x, an offset of
        // 2e-5 in y is refused while 5e-6 passes.
        EXPECT_EQ(IsPointOnSegment(c.a, c.b, c.q, 0.01f), c.expected);
    }
}

TEST_F(IntersectionTest, PointInPolygon) {
    const Vec3 up{0, 0, 1};
    struct Case {
        const char* label;
        Vec3 q;
        int32_t expected;
    } cases[] = {
        {"centre", {0.5f, 0.5f, 0.0f}, 1},
        {"centre above the plane", {0.5f, 0.5f, 3.0f}, 1},
        {"left", {-0.5f, 0.5f, 0.0f}, 0},
        {"right", {1.5f, 0.5f, 0.0f}, 0},
        {"above", {0.5f, 1.5f, 0.0f}, 0},
        {"near a corner inside", {0.99f, 0.99f, 0.0f}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The point is projected along the normal before the test, which is why height above the
        // plane makes no difference.
        EXPECT_EQ(PointInPolygon(kUnitSquare, 4, up, c.q), c.expected);
    }
    EXPECT_EQ(PointInPolygon(kUnitSquare, 0, up, Vec3{0.5f, 0.5f, 0.0f}), 0);

    // A square in the y-z plane is projected along x.
    const Vec3 side[4] = {{3, 0, 0}, {3, 2, 0}, {3, 2, 2}, {3, 0, 2}};
    // Dropping x leaves a square from 0 to 2 in y and z: (1, 1) is inside and (3, 1) is outside.
    EXPECT_EQ(PointInPolygon(side, 4, Vec3{1, 0, 0}, Vec3{3, 1, 1}), 1);
    EXPECT_EQ(PointInPolygon(side, 4, Vec3{1, 0, 0}, Vec3{3, 3, 1}), 0);

    // The work array grows with the largest polygon and only grows.
    EXPECT_EQ(GetMathState().polygonWorkLargest, 4);
    // Three corners fit in the room already made for four, so the recorded size stays at 4.
    EXPECT_EQ(PointInPolygon(kUnitSquare, 3, up, Vec3{0.7f, 0.2f, 0.0f}), 1);  // the lower-right triangle
    EXPECT_EQ(GetMathState().polygonWorkLargest, 4);
}

TEST_F(IntersectionTest, PointInPolygonWithoutWorkArrayAnswersOutside) {
    OutOfMemoryFlag() = 1;
    // This point is inside the square, yet the answer is 0: without the work array the function
    // cannot tell, and callers see the same result as for a miss.
    EXPECT_EQ(PointInPolygon(kUnitSquare, 4, Vec3{0, 0, 1}, Vec3{0.5f, 0.5f, 0.0f}), 0);
    EXPECT_EQ(GetMathState().polygonWork, nullptr);
}

TEST_F(IntersectionTest, HitPolygon) {
    const float plane[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    Vec3 out;
    // Both conditions have to hold: the segment must cross the plane, and the crossing must lie
    // inside the polygon. The two cases after this break one each.
    EXPECT_TRUE(HitPolygon(Vec3{0.5f, 0.5f, 1.0f}, Vec3{0.5f, 0.5f, -1.0f}, kUnitSquare, 4, plane, out));
    EXPECT_TRUE(VecNear(out, Vec3{0.5f, 0.5f, 0.0f}, 1e-6f));
    // Meets the plane outside the square.
    EXPECT_FALSE(HitPolygon(Vec3{2.0f, 0.5f, 1.0f}, Vec3{2.0f, 0.5f, -1.0f}, kUnitSquare, 4, plane, out));
    // The segment stops short of the plane.
    EXPECT_FALSE(HitPolygon(Vec3{0.5f, 0.5f, 2.0f}, Vec3{0.5f, 0.5f, 1.0f}, kUnitSquare, 4, plane, out));
}

TEST_F(IntersectionTest, PerpendicularVector) {
    // The expected values are the cross product of the direction with the picked axis, times the
    // factor. For (3, 4, 0) and z this gives (4, -3, 0), so the length follows the input and is
    // not made 1.
    struct Case {
        const char* label;
        Vec3 d;
        float factor;
        Vec3 expected;
    } cases[] = {
        {"along z picks y", {0, 0, 2}, 1.0f, {-2, 0, 0}},
        {"in the xy plane picks z", {3, 4, 0}, 1.0f, {4, -3, 0}},
        {"along x picks z", {2, 0, 0}, 0.5f, {0, -1, 0}},
        {"zero vector", {0, 0, 0}, 1.0f, {0, 0, 0}},
    };
    const Vec3 p0{1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Vec3 out;
        // Starting away from the origin shows that the difference of the two points counts, not
        // their positions.
        PerpendicularVector(p0, Vec3{p0.x + c.d.x, p0.y + c.d.y, p0.z + c.d.z}, out, c.factor);
        EXPECT_TRUE(VecNear(out, c.expected, 1e-6f));
    }
}

}  // namespace
