/*
 * Checks KeySpline and SolveTridiagonal against control points and curve values worked out by
 * hand. Keys go in through Make, and the tests then read the public controls, knots range and
 * basis directly as well as calling Evaluate, so an error can be placed in the solve or in the
 * evaluation. Evaluate takes t from 0 to 1 across the keys, not a frame number. SolveFlatEnds
 * works on a spline that is already built and needs the same points again.
 */
#include "engine/channels/KeySpline.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The test table fills this by position, so the order of the fields matters. The defaults stand
// for a spline with no key on either side.
struct Neighbours {
    bool hasStart = false;
    float sx = 0, sy = 0;
    bool hasEnd = false;
    float ex = 0, ey = 0;
};

// The count comes from xs alone, so ys must be at least as long. Callers pass temporaries that die
// before the spline is evaluated; a kept pointer to either array would dangle.
KeySpline Make(const std::vector<float>& xs, const std::vector<float>& ys, Neighbours n = {}) {
    return KeySpline(xs.data(), ys.data(), static_cast<int32_t>(xs.size()), n.hasStart, n.sx, n.sy, n.hasEnd, n.ex,
                     n.ey);
}

TEST(KeySplineTest, TwoPointCases) {
    // Controls by hand: c1 = y0 + w m_s / 4, c2 = y1 - w m_e / 4 with a
    // neighbour, else the end values; the curve is the cubic Bezier of them.
    const struct {
        const char* label;
        Neighbours n;
        float c1, c2;
        float t, expected;
    } cases[] = {
        {"no neighbours: a line", {}, 0.0f, 10.0f, 0.5f, 5.0f},
        {"no neighbours, past the end", {}, 0.0f, 10.0f, 1.2f, 12.0f},
        {"flat start", {true, -10, 0, false, 0, 0}, 0.0f, 10.0f, 0.2f, 1.04f},
        {"flat start, middle", {true, -10, 0, false, 0, 0}, 0.0f, 10.0f, 0.5f, 5.0f},
        {"end neighbour on the line", {false, 0, 0, true, 20, 20}, 0.0f, 7.5f, 0.5f, 4.0625f},
        {"both neighbours", {true, -10, -10, true, 20, 20}, 2.5f, 7.5f, 0.5f, 5.0f},
    };
    for (const auto& c : cases) {
        KeySpline s = Make({0, 10}, {0, 10}, c.n);
        ASSERT_TRUE(s.IsValid()) << c.label;
        EXPECT_EQ(s.controlCount, 4) << c.label;
        // Rows without neighbours are judged by the curve only: a straight line that goes on past
        // its end, 12 at t = 1.2.
        if (c.n.hasStart || c.n.hasEnd) {
            EXPECT_FLOAT_EQ(s.controls[1], c.c1) << c.label;
            EXPECT_FLOAT_EQ(s.controls[2], c.c2) << c.label;
        }
        EXPECT_NEAR(s.Evaluate(c.t), c.expected, 1e-5f) << c.label;
    }
    KeySpline flat = Make({0, 10}, {0, 10}, {true, -10, 0, false, 0, 0});
    // With a neighbour the line no longer runs on: past the last knot the result is 0, not a value
    // near 10.
    EXPECT_EQ(flat.Evaluate(1.01f), 0.0f) << "outside the knots";
}

TEST(KeySplineTest, ThreePointsThroughTheirKeys) {
    KeySpline s = Make({0, 10, 20}, {0, 10, 0});
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.startX, 0.0f);
    EXPECT_EQ(s.endX, 20.0f);
    EXPECT_FLOAT_EQ(s.startControl, 2.5f);
    EXPECT_FLOAT_EQ(s.endControl, 2.5f);
    const float controls[] = {0.0f, 2.5f, 17.5f, 2.5f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(s.controls[i], controls[i], 1e-5f) << i;
    EXPECT_EQ(s.Evaluate(0.0f), 0.0f);
    EXPECT_NEAR(s.Evaluate(0.5f), 10.0f, 1e-5f);
    EXPECT_EQ(s.Evaluate(1.0f), 0.0f);
    // On the knots 0 0 0 0 .5 1 1 1 1 the de Boor steps at t = .25 give 1.25, 6.25, 13.75, then
    // 3.75, 8.125, then 5.9375.
    EXPECT_NEAR(s.Evaluate(0.25f), 5.9375f, 1e-5f);
    EXPECT_NEAR(s.Evaluate(0.75f), 5.9375f, 1e-5f);
    EXPECT_EQ(s.Evaluate(-0.001f), 0.0f);
    EXPECT_EQ(s.Evaluate(1.001f), 0.0f);
    // Outside the knots the span is 0, which no t inside can give, as the first real span is 3.
    EXPECT_EQ(s.FindSpan(-0.001f), 0);
    EXPECT_EQ(s.FindSpan(0.5f), 3) << "the left span at an interior knot";
}

TEST(KeySplineTest, UnevenRunsPassThroughEveryKey) {
    const std::vector<float> xs = {0, 1, 4, 5, 11, 30}, ys = {3, -1, 2, 2, 7, -4};
    KeySpline s = Make(xs, ys, {true, -4, 0, true, 33, 1});
    // Key positions must be scaled to 0..1 first: x = 5 on the range 0..30 is t = 1/6.
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(s.Evaluate((xs[i] - s.startX) / (s.endX - s.startX)), ys[i], 1e-4f) << i;
    float basis[4];
    for (float t : {0.0f, 0.1f, 0.5f, 0.77f, 1.0f}) {
        ASSERT_NE(s.BasisAt(basis, t), 0) << t;
        // The four weights must add up to 1 at any t, or a constant curve would not stay constant.
        EXPECT_NEAR(basis[0] + basis[1] + basis[2] + basis[3], 1.0f, 1e-5f) << t;
    }
}

TEST(KeySplineTest, FlatEndsKeepThePointsAndFlattenTheEnds) {
    // Three points (0, 0), (10, 10), (20, 0): the middle row reads
    // 0.25 d1 + 0.5 d2 + 0.25 d3 = 10; flat ends fix d1 = d3 = 0, so d2 = 20.
    const std::vector<float> xs = {0, 10, 20}, ys = {0, 10, 0};
    KeySpline s = Make(xs, ys);
    ASSERT_TRUE(s.SolveFlatEnds(xs.data(), ys.data(), 3));
    const float controls[] = {0.0f, 0.0f, 20.0f, 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(s.controls[i], controls[i], 1e-5f) << i;
    EXPECT_EQ(s.Evaluate(0.0f), 0.0f);
    EXPECT_NEAR(s.Evaluate(0.5f), 10.0f, 1e-5f);
    EXPECT_EQ(s.Evaluate(1.0f), 0.0f);

    // Points of another spline are refused and leave this one as it was.
    const std::vector<float> otherXs = {0, 10, 30};
    KeySpline t = Make(xs, ys);
    EXPECT_FALSE(t.SolveFlatEnds(otherXs.data(), ys.data(), 3));
    EXPECT_FALSE(t.SolveFlatEnds(xs.data(), ys.data(), 2));
    // 2.5 is the control of the ordinary solve; a flat solve that had gone through would have left
    // 0 here.
    EXPECT_NEAR(t.controls[1], 2.5f, 1e-5f);

    // The neighbours give controls 2.5 and 7.5, so the 0 and 10 below can only come from the flat
    // solve.
    KeySpline two = Make({0, 10}, {0, 10}, {true, -10, -10, true, 20, 20});
    const float twoXs[] = {0, 10}, twoYs[] = {0, 10};
    ASSERT_TRUE(two.SolveFlatEnds(twoXs, twoYs, 2));
    EXPECT_EQ(two.controls[1], 0.0f);
    EXPECT_EQ(two.controls[2], 10.0f);
}

TEST(KeySplineTest, SolveTridiagonal) {
    // 2x + y = 3, x + 3y + z = 6, y + 2z = 5: x = 1, y = 1, z = 2.
    const float sub[] = {0, 1, 1}, diag[] = {2, 3, 2};
    // sub[0] and super[2] fall outside the 3 by 3 matrix and are set to 0. super and rhs are left
    // writable, unlike sub and diag.
    float super[] = {1, 1, 0}, rhs[] = {3, 6, 5}, out[3] = {};
    SolveTridiagonal(sub, diag, super, rhs, out, 3);
    EXPECT_NEAR(out[0], 1.0f, 1e-5f);
    EXPECT_NEAR(out[1], 1.0f, 1e-5f);
    EXPECT_NEAR(out[2], 2.0f, 1e-5f);
}

}  // namespace
