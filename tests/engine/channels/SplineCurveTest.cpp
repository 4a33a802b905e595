/*
 * Exercises a curve that passes through its keys, with a tension that shapes it between them. The
 * cases start from the two keys given to the constructor, add or delete others by position counted
 * from 1, then evaluate between and beyond them. Inserts whose last argument is false are followed
 * by one Recompute before the curve is evaluated. Failed allocations and a full key set must leave
 * the existing keys usable.
 */
#include "engine/channels/SplineCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SplineCurveTest : public ModelTest {};

// The zone props' falloff: the two construction keys replaced by the
// default set, deleting from the last key down, inserting without
// recompute, one Recompute.
void MakeFalloff(SplineCurve& c) {
    while (c.GetKeyCount() > 0) c.DeleteKey(c.GetKeyCount());
    // Each key has a mirror image about (0.5, 0.5): 0.2 + 0.8 = 1 and 0.93 + 0.07 = 1.
    // ZonePropFalloff relies on this when it expects 0.5 at 0.5.
    const float keys[][2] = {{0.0f, 1.0f}, {0.2f, 0.93f}, {0.8f, 0.07f}, {1.0f, 0.0f}};
    for (const auto& k : keys) c.InsertKey(k[0], k[1], false);
    c.Recompute();
}

TEST_F(SplineCurveTest, NewCurveIsTheLineThroughItsKeys) {
    SplineCurve c(0.0f, 0.0f, 10.0f, 20.0f, 0.25f);
    EXPECT_EQ(c.GetKeyCount(), 2);
    EXPECT_EQ(c.GetTolerance(0), 0.25f);
    EXPECT_EQ(c.GetTension(), 1.0f);
    EXPECT_EQ(c.xValues, nullptr) << "the base blocks stay unused";
    for (float x : {-5.0f, 0.0f, 2.5f, 10.0f, 15.0f}) EXPECT_NEAR(c.Evaluate(x), 2.0 * x, 1e-9) << x;
}

TEST_F(SplineCurveTest, EmptyAndSingleKeyCurves) {
    SplineCurve c(0.0f, 3.0f, 1.0f, 5.0f, 0.0f);
    // Removes (1, 5) and leaves (0, 3), so the curve is the constant 3 on both sides of that key.
    c.DeleteKey(2);
    EXPECT_EQ(c.Evaluate(-7.0f), 3.0);
    EXPECT_EQ(c.EvaluateDouble(7.0), 3.0);
    c.DeleteKey(1);
    EXPECT_EQ(c.keys, nullptr);
    EXPECT_EQ(c.Evaluate(0.5f), 0.0);
    EXPECT_EQ(c.InsertKey(2.0f, 1.0f, true), 1);
}

TEST_F(SplineCurveTest, PassesThroughEveryKeyAtAnyTension) {
    SplineCurve c(0.0f, 0.0f, 30.0f, 2.0f, 0.0f);
    const float xs[] = {3.0f, 4.0f, 11.0f, 20.0f}, ys[] = {5.0f, -1.0f, 2.5f, 9.0f};
    for (int i = 0; i < 4; ++i) c.InsertKey(xs[i], ys[i], false);
    c.Recompute();
    for (int16_t i = 1; i <= c.GetKeyCount(); ++i) {
        float x = 0, y = 0;
        c.GetKey(i, &x, &y);
        EXPECT_NEAR(c.Evaluate(x), y, 1e-5) << x;
        for (float t : {0.0005f, 0.5f, 3.0f, 50.0f}) EXPECT_NEAR(c.EvaluateWithTension(x, t), y, 1e-5) << x << " " << t;
    }
    // Very large tensions stay finite between the keys.
    for (float t : {400.0f, 1e6f, 3e38f}) EXPECT_TRUE(std::isfinite(c.EvaluateWithTension(7.5f, t))) << t;
}

TEST_F(SplineCurveTest, BeyondTheEndsTheEndCurvesContinue) {
    SplineCurve c(0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    c.InsertKey(1.0f, 1.0f, true);
    // The keys (0, 0), (1, 1), (2, 0) mirror about x = 1, which pairs 2.5 with -0.5 and 1.5 with
    // 0.5.
    const double past = c.Evaluate(2.5f);
    EXPECT_LT(past, 0.0) << "extrapolated downwards, not clamped to 0";
    EXPECT_NEAR(c.Evaluate(-0.5f), past, 1e-6) << "symmetric keys";
    EXPECT_NEAR(c.Evaluate(0.5f), c.Evaluate(1.5f), 1e-6);
}

TEST_F(SplineCurveTest, EvaluationOrderDoesNotMatter) {
    SplineCurve c(0.0f, 0.0f, 40.0f, 1.0f, 0.0f);
    for (float x : {5.0f, 9.0f, 17.0f, 30.0f}) c.InsertKey(x, std::sin(x), false);
    c.Recompute();
    std::vector<double> forward;
    for (int f = -2; f <= 42; ++f) forward.push_back(c.Evaluate(static_cast<float>(f)));
    // Compared exactly, so a result that depended on the previously evaluated position would show
    // up. Frame f is stored at index f + 2 because the first pass starts at -2.
    for (int f = 42; f >= -2; --f) EXPECT_EQ(c.Evaluate(static_cast<float>(f)), forward[static_cast<size_t>(f + 2)]) << f;
    for (int f = -2; f <= 42; f += 7) EXPECT_EQ(c.EvaluateDouble(f), forward[static_cast<size_t>(f + 2)]) << f;
}

TEST_F(SplineCurveTest, DeletingDownToTwoKeysGivesTheLine) {
    SplineCurve c(0.0f, 0.0f, 4.0f, 8.0f, 0.0f);
    c.InsertKey(1.0f, 5.0f, true);
    c.InsertKey(3.0f, -5.0f, true);
    EXPECT_GT(std::fabs(c.Evaluate(2.0f) - 4.0), 0.5);
    c.DeleteKey(2);
    // After the first deletion (3, -5) has moved up to position 2, so the same number removes it
    // too. The line from (0, 0) to (4, 8) remains.
    c.DeleteKey(2);
    EXPECT_NEAR(c.Evaluate(2.0f), 4.0, 1e-9);
}

TEST_F(SplineCurveTest, ZonePropFalloff) {
    SplineCurve c(0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    MakeFalloff(c);
    ASSERT_EQ(c.GetKeyCount(), 4);
    EXPECT_NEAR(c.Evaluate(0.0f), 1.0, 1e-6);
    EXPECT_NEAR(c.Evaluate(1.0f), 0.0, 1e-6);
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5, 1e-6) << "the keys are symmetric about (0.5, 0.5)";
    double previous = 2.0;
    for (int i = 0; i <= 20; ++i) {
        const double v = c.Evaluate(static_cast<float>(i) / 20.0f);
        EXPECT_LT(v, previous + 1e-9) << i;
        previous = v;
    }
}

TEST_F(SplineCurveTest, Tension) {
    SplineCurve c(0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    c.InsertKey(1.0f, 1.0f, true);
    const struct {
        float set, stored;
    } cases[] = {{0.0f, 0.001f}, {-0.0005f, -0.001f}, {-2.0f, -2.0f}, {0.5f, 0.5f}};
    for (const auto& t : cases) {
        c.SetTension(t.set);
        EXPECT_EQ(c.GetTension(), t.stored) << t.set;
        EXPECT_TRUE(std::isfinite(c.Evaluate(0.5f))) << t.set;
    }
    c.SetTension(-2.0f);
    const double negative = c.Evaluate(0.5f);
    c.SetTension(2.0f);
    EXPECT_EQ(c.Evaluate(0.5f), negative) << "a negative tension acts as its magnitude";
    EXPECT_NE(c.EvaluateWithTension(0.5f, 0.5f), negative);
    EXPECT_EQ(c.GetTension(), 2.0f) << "a tension for one call is not stored";
    // A tension for one call treats the sign differently from SetTension: -4 acts as the floor
    // 0.001, not as 4.
    EXPECT_EQ(c.EvaluateWithTension(0.5f, -4.0f), c.EvaluateWithTension(0.5f, 0.001f));
    EXPECT_EQ(c.EvaluateWithTension(0.5f, 0.0002f), c.EvaluateWithTension(0.5f, 0.001f));
}

TEST_F(SplineCurveTest, AllocationFailuresAndTheKeyLimit) {
    {
        RefusingArrays refuse;
        SplineCurve empty(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(empty.GetKeyCount(), 0);
    }
    SplineCurve c(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    {
        RefusingArrays refuse;
        // A refused insert returns 0 and changes nothing: the value at 0.5 stays 0.5 on the line
        // instead of becoming 3.
        EXPECT_EQ(c.InsertKey(0.5f, 3.0f, true), 0);
        EXPECT_EQ(c.GetCurrentKey(), 2);
    }
    EXPECT_EQ(c.GetKeyCount(), 2);
    EXPECT_NEAR(c.Evaluate(0.5f), 0.5, 1e-9);

    while (c.GetKeyCount() < kCurveMaxKeys) c.InsertKey(static_cast<float>(c.GetKeyCount()), 0.0f, false);
    EXPECT_EQ(c.InsertKey(-1.0f, 0.0f, false), 0) << "16-bit counts";
    EXPECT_EQ(c.GetKeyCount(), kCurveMaxKeys);
    // The filling loop used the key count as x, giving keys at 0, 1, 2 and so on. Thus x = 5 is
    // already the sixth key and needs no new room, whereas -1 did.
    EXPECT_EQ(c.InsertKey(5.0f, 0.0f, false), 6) << "an existing key still matches";
}

}  // namespace
