#include "render/pipeline/LineClipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"
#include "render/raster/LineRasterizer.h"
#include "tests/render/raster/LineTestSupport.h"

namespace {

class LineClipperTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

const ClipWindow kWindow{0.0f, 0.0f, 10.0f, 10.0f};

// Lines crossing every edge; the first end point is the one moved last
// (an inside first end point is exchanged with the second).
TEST_F(LineClipperTest, LinesCrossingEveryEdge) {
    struct Case {
        const char* what;
        float p[2], q[2];
        bool accepted;
        float clippedP[2], clippedQ[2];
        int32_t passes;
    };
    const Case cases[] = {
        {"inside", {2, 3}, {7, 8}, true, {2, 3}, {7, 8}, 0},
        {"on the edges", {0, 0}, {10, 10}, true, {0, 0}, {10, 10}, 0},
        {"left to right", {-5, 5}, {15, 5}, true, {10, 5}, {0, 5}, 2},
        {"top to bottom", {5, -5}, {5, 15}, true, {5, 10}, {5, 0}, 2},
        {"right to left", {15, 4}, {-5, 4}, true, {0, 4}, {10, 4}, 2},
        {"through both corners", {-5, -5}, {15, 15}, true, {10, 10}, {0, 0}, 2},
        {"left-bottom to right-top", {-5, 12}, {12, -5}, true, {7, 0}, {0, 7}, 3},
        {"bottom only", {5, 5}, {5, 20}, true, {5, 10}, {5, 5}, 1},
        {"wholly left", {-5, -5}, {-1, 20}, false, {}, {}, 0},
        {"past the corner", {-5, 3}, {3, -5}, false, {}, {}, 1},
    };
    for (const Case& c : cases) {
        ClipVertex p{{c.p[0], c.p[1]}}, q{{c.q[0], c.q[1]}};
        const ClipResult result = ClipSegment(kWindow, p, q, 2);
        EXPECT_EQ(result.accepted, c.accepted) << c.what;
        EXPECT_EQ(result.passes, c.passes) << c.what;
        if (!c.accepted) continue;
        EXPECT_FLOAT_EQ(p.v[0], c.clippedP[0]) << c.what;
        EXPECT_FLOAT_EQ(p.v[1], c.clippedP[1]) << c.what;
        EXPECT_FLOAT_EQ(q.v[0], c.clippedQ[0]) << c.what;
        EXPECT_FLOAT_EQ(q.v[1], c.clippedQ[1]) << c.what;
    }
}

TEST_F(LineClipperTest, CarriedValuesAreInterpolated) {
    ClipVertex p{{-5, 5, 0.0f, 1.0f, 0.0f, 0.0f}}, q{{15, 5, 1.0f, 3.0f, 0.0f, 0.0f}};
    ASSERT_TRUE(ClipSegment(kWindow, p, q, 4).accepted);
    EXPECT_FLOAT_EQ(p.v[2], 0.75f);  // at x = 10
    EXPECT_FLOAT_EQ(p.v[3], 2.5f);
    EXPECT_FLOAT_EQ(q.v[2], 0.25f);  // at x = 0
    EXPECT_FLOAT_EQ(q.v[3], 1.5f);
}

// A line whose passes never settle (a NaN coordinate moves from edge to
// edge without sharing a bit with the inside end) is rejected after eight.
TEST_F(LineClipperTest, MoreThanEightPassesAreRejected) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ClipVertex p{{nan, 5}}, q{{5, 5}};
    const ClipResult result = ClipSegment(kWindow, p, q, 2);
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.passes, kMaxClipPasses);
    ClipVertex a{{nan, nan}}, b{{nan, 5}};
    EXPECT_FALSE(ClipSegment(kWindow, a, b, 2).accepted);
}

// The three windows of a 20 x 10 target clipped to itself: screen lines one
// pixel beyond the clip rectangle; depth lines the inset window (one in
// from the left and top, two from the right and bottom); attribute lines
// the clip rectangle while ExactClipFlag is set, else the inset window.
// Every clipper clears the flag.
TEST_F(LineClipperTest, TheThreeWindows) {
    LineCanvas<> k(20, 10, 32);
    uint8_t& flag = CurrentRenderState().ExactClipFlag;

    float x1 = -10, y1 = -5, x2 = 30, y2 = 15;  // through the corners of every window
    ASSERT_TRUE(k.r.ClipLine2D(&x1, &y1, &x2, &y2));
    EXPECT_FLOAT_EQ(std::fmin(x1, x2), -1.0f);
    EXPECT_FLOAT_EQ(std::fmax(x1, x2), 21.0f);

    struct Case {
        const char* what;
        bool attr;
        uint8_t exact;
        float left, right, top, bottom;
    };
    const Case cases[] = {
        {"depth, flag clear", false, 0, 1, 18, 1, 8},
        {"depth, flag set", false, 1, 1, 18, 1, 8},
        {"attribute, flag clear", true, 0, 1, 18, 1, 8},
        {"attribute, flag set", true, 1, 0, 20, 0, 10},
    };
    for (const Case& c : cases) {
        float h1[3] = {-10, 5, 0}, h2[3] = {30, 5, 1}, v1[3] = {7, -10, 0}, v2[3] = {7, 30, 1};
        float a1[3] = {}, a2[3] = {}, b1[3] = {}, b2[3] = {};
        flag = c.exact;
        ASSERT_TRUE(c.attr ? k.r.ClipLineAttr(h1, h2, a1, a2, nullptr, nullptr) : k.r.ClipLine3D(h1, h2)) << c.what;
        EXPECT_EQ(flag, 0) << c.what;
        flag = c.exact;
        ASSERT_TRUE(c.attr ? k.r.ClipLineAttr(v1, v2, a1, a2, b1, b2) : k.r.ClipLine3D(v1, v2)) << c.what;
        EXPECT_FLOAT_EQ(std::fmin(h1[0], h2[0]), c.left) << c.what;
        EXPECT_FLOAT_EQ(std::fmax(h1[0], h2[0]), c.right) << c.what;
        EXPECT_FLOAT_EQ(std::fmin(v1[1], v2[1]), c.top) << c.what;
        EXPECT_FLOAT_EQ(std::fmax(v1[1], v2[1]), c.bottom) << c.what;
    }

    // The pick path clears the flag too, so a stale flag cannot widen the
    // window of the next depth line.
    k.r.pickFlag = 1;
    float p1[3] = {2, 2, 0}, p2[3] = {5, 5, 0}, a[3] = {}, b[3] = {};
    flag = 1;
    EXPECT_FALSE(k.r.ClipLineAttr(p1, p2, a, b, nullptr, nullptr));
    EXPECT_EQ(flag, 0);
    flag = 1;
    EXPECT_FALSE(k.r.ClipLine3D(p1, p2));
    EXPECT_EQ(flag, 0);
    // An attributed line sets it just before its clipper clears it.
    k.r.pickFlag = 0;
    k.r.DrawLineAttr(p1, a, p2, b);
    EXPECT_EQ(flag, 0);
}

}  // namespace
