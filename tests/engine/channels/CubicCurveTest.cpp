/*
 * Exercises CubicCurve, a curve through keys held in ascending x, by editing keys and then
 * comparing the whole key list or values read off the curve. Key numbers start at 1; InsertKey,
 * MoveKey and FindKeyNear answer 0 when they fail or find nothing. The tests read the keys back
 * through one shared helper, so a lost, doubled or misplaced key shows in a single comparison.
 * Matching, snapping and searching depend on the tolerance, which is therefore set before those
 * calls.
 */
#include "engine/channels/CubicCurve.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class CubicCurveTest : public ModelTest {
protected:
    static std::vector<std::pair<float, float>> Keys(CubicCurve& c) {
        std::vector<std::pair<float, float>> keys;
        for (int16_t i = 1; i <= c.GetKeyCount(); ++i) {
            float x = 0, y = 0;
            c.GetKey(i, &x, &y);
            keys.emplace_back(x, y);
        }
        return keys;
    }
    using Keyset = std::vector<std::pair<float, float>>;
};

TEST_F(CubicCurveTest, ConstructionAndInsertion) {
    CubicCurve same(1.0f, 2.0f, 1.0f, 5.0f, 0.5f);
    EXPECT_EQ(Keys(same), (Keyset{{1.0f, 2.0f}})) << "the second key matched the first";
    // The tolerance belongs to the whole curve here: the value given to the constructor is read
    // back even though only one key was kept.
    EXPECT_EQ(same.GetTolerance(0), 0.5f);

    CubicCurve c(0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    EXPECT_EQ(c.InsertKey(10.0f, 99.0f, true), 2) << "an existing key keeps its value";
    EXPECT_EQ(c.GetCurrentKey(), 2);
    EXPECT_EQ(c.InsertKey(5.0f, 1.0f, true), 2);
    EXPECT_EQ(Keys(c), (Keyset{{0, 0}, {5, 1}, {10, 10}}));

    c.SetTolerance(0.5f);
    // 5.4 is 0.4 from the key at 5, so that key's number comes back and nothing is added; 5.6 is
    // 0.6 away and becomes key 3.
    EXPECT_EQ(c.InsertKey(5.4f, 7.0f, true), 2) << "within the tolerance";
    EXPECT_EQ(c.GetKeyCount(), 3);
    EXPECT_EQ(c.InsertKey(5.6f, 7.0f, true), 3) << "just outside";
    EXPECT_EQ(c.GetKeyCount(), 4);

    float x = 0, y = 0;
    // With four keys, 0 and 5 are both out of range: the number passed in comes back unchanged and
    // the outputs are set to -1, so the return value alone does not reveal a bad index.
    EXPECT_EQ(c.GetKey(0, &x, &y), 0);
    EXPECT_EQ(x, -1.0f);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(c.GetKey(5, &x, &y), 5);
    EXPECT_EQ(x, -1.0f);
}

TEST_F(CubicCurveTest, EvaluationByKeyCount) {
    CubicCurve line(0.0f, 0.0f, 2.0f, 4.0f, 0.0f);
    EXPECT_DOUBLE_EQ(line.Evaluate(0.5f), 1.0);
    EXPECT_DOUBLE_EQ(line.Evaluate(-1.0f), 0.0) << "constant beyond the ends";
    EXPECT_DOUBLE_EQ(line.Evaluate(3.0f), 4.0);

    // Three keys: the parabola y = 2x - x^2.
    CubicCurve parabola(0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    parabola.InsertKey(1.0f, 1.0f, true);
    EXPECT_NEAR(parabola.Evaluate(0.5f), 0.75, 1e-12);
    EXPECT_NEAR(parabola.EvaluateDouble(1.5), 0.75, 1e-12);
    EXPECT_NEAR(parabola.Evaluate(1.0f), 1.0, 1e-12);

    // Four keys: the natural cubic spline; second derivatives -4 and 4 at
    // the inner keys give 0.75 at 0.5 and 0.5 at 1.5.
    CubicCurve natural(0.0f, 0.0f, 3.0f, 1.0f, 0.0f);
    // Passing false leaves the coefficients alone while several keys go in, so Recompute must run
    // before the first evaluation.
    natural.InsertKey(1.0f, 1.0f, false);
    natural.InsertKey(2.0f, 0.0f, false);
    natural.Recompute();
    // Halfway between keys one unit apart the spline is the mean of the two values minus a
    // sixteenth of the sum of their second derivatives: 0.5 - (0 - 4) / 16 = 0.75, and 0.5 - (-4 +
    // 4) / 16 = 0.5.
    EXPECT_NEAR(natural.Evaluate(0.5f), 0.75, 1e-12);
    EXPECT_NEAR(natural.Evaluate(1.5f), 0.5, 1e-12);
    // At a key the value is the key's own, whatever the tension.
    EXPECT_NEAR(natural.EvaluateWithTension(2.0f, 9.0f), 0.0, 1e-12);
    EXPECT_EQ(natural.Evaluate(7.0f), 1.0);
}

TEST_F(CubicCurveTest, EvaluationPassesThroughEveryKey) {
    CubicCurve c(0.0f, 1.0f, 9.0f, -2.0f, 0.0f);
    // The gaps between keys run from 0.25 to 3.5, so a solver that assumed even spacing would miss
    // some of them.
    const float xs[] = {0.5f, 2.0f, 2.25f, 4.0f, 7.5f}, ys[] = {3.0f, -1.0f, 0.0f, 8.0f, 2.0f};
    for (int i = 0; i < 5; ++i) c.InsertKey(xs[i], ys[i], true);
    for (const auto& [x, y] : Keys(c)) EXPECT_NEAR(c.Evaluate(x), y, 1e-6) << x;
}

TEST_F(CubicCurveTest, DeletingAndTheCurrentKey) {
    CubicCurve c(0.0f, 0.0f, 4.0f, 4.0f, 0.0f);
    for (float x : {1.0f, 2.0f, 3.0f}) c.InsertKey(x, x, true);
    c.SetCurrentKey(4);
    c.DeleteCurrentKey();
    EXPECT_EQ(c.GetCurrentKey(), 3) << "index 3 or above: the key before";
    EXPECT_EQ(c.GetKeyCount(), 4);
    c.SetCurrentKey(2);
    c.DeleteKey(2);
    EXPECT_EQ(c.GetCurrentKey(), 2) << "index 1 or 2: unchanged";
    c.SetCurrentKey(3);
    // Two keys remain, so a current key still numbered 3 would point past the end.
    c.DeleteKey(1);
    EXPECT_EQ(c.GetCurrentKey(), 2);
    c.DeleteKey(9);
    EXPECT_EQ(c.GetKeyCount(), 2);
    while (c.GetKeyCount() > 0) c.DeleteKey(c.GetKeyCount());
    // Removing the last key releases the arrays and resets the capacity; the empty curve evaluates
    // to 0 and can still take a new key.
    EXPECT_EQ(c.xValues, nullptr);
    EXPECT_EQ(c.lowerCoeffs, nullptr);
    EXPECT_EQ(c.workCapacity, 0);
    EXPECT_EQ(c.Evaluate(1.0f), 0.0);
    EXPECT_EQ(c.InsertKey(5.0f, 6.0f, true), 1) << "starts afresh";
    EXPECT_EQ(c.workCapacity, kCurveWorkStep);
    EXPECT_EQ(c.Evaluate(-3.0f), 6.0);
}

TEST_F(CubicCurveTest, MovingKeys) {
    CubicCurve c(0.0f, 0.0f, 10.0f, 10.0f, 0.0f);
    c.InsertKey(5.0f, 5.0f, true);
    int16_t index = 1;
    EXPECT_EQ(c.MoveKey(&index, -3.0f, 1.0f), 1) << "the first key anywhere below the second";
    EXPECT_EQ(Keys(c), (Keyset{{-3, 1}, {5, 5}, {10, 10}}));
    index = 2;
    EXPECT_EQ(c.MoveKey(&index, 12.0f, 2.0f), 3) << "past a neighbour";
    EXPECT_EQ(index, 3);
    EXPECT_EQ(c.GetCurrentKey(), 3);
    EXPECT_EQ(Keys(c), (Keyset{{-3, 1}, {10, 10}, {12, 2}}));
    index = 3;
    EXPECT_EQ(c.MoveKey(&index, -5.0f, 0.0f), 1) << "past both";
    EXPECT_EQ(Keys(c), (Keyset{{-5, 0}, {-3, 1}, {10, 10}}));
    index = 1;
    // The result is the number of the key that was hit, 3, just as for a successful move to place
    // 3; only the unchanged index tells the two apart.
    EXPECT_EQ(c.MoveKey(&index, 10.0f, 4.0f), 3) << "onto another key: nothing changes";
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Keys(c), (Keyset{{-5, 0}, {-3, 1}, {10, 10}}));
    index = 0;
    EXPECT_EQ(c.MoveKey(&index, 1.0f, 1.0f), 0);
}

TEST_F(CubicCurveTest, SnappingAndLocating) {
    CubicCurve c(0.0f, 0.0f, 10.0f, 10.0f, 0.5f);
    float x = 4.0f, y = 4.3f;
    EXPECT_TRUE(c.SnapPointToCurve(&x, &y));
    EXPECT_EQ(x, 4.0f);
    EXPECT_EQ(y, 4.0f);
    x = 4.0f;
    // The curve is y = x. At x = 4 the point is 0.8 off, more than the tolerance, but at 4.5 it is
    // only 0.3 off, so x moves there.
    y = 4.8f;
    EXPECT_TRUE(c.SnapPointToCurve(&x, &y)) << "at x + tolerance";
    EXPECT_EQ(x, 4.5f);
    y = 9.0f;
    EXPECT_FALSE(c.SnapPointToCurve(&x, &y));
    EXPECT_EQ(x, 4.5f);

    x = 9.8f;
    y = 3.0f;
    EXPECT_EQ(c.FindKeyNear(&x, &y, false), 0) << "value too far";
    EXPECT_EQ(x, 10.0f) << "moved onto the key matched in position";
    // With true the value is not compared, so y = 3 still matches key 2 and is replaced by its 10.
    EXPECT_EQ(c.FindKeyNear(&x, &y, true), 2);
    EXPECT_EQ(y, 10.0f);

    int16_t before = 0, after = 0;
    c.SetTolerance(0.0f);
    EXPECT_EQ(c.LocateKey(10.0f, &before, &after), 1);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    // Lying between two keys is not a match: both outputs are -1, not the neighbours' numbers.
    EXPECT_EQ(c.LocateKey(5.0f, &before, &after), 0);
    EXPECT_EQ(before, -1);
    EXPECT_EQ(after, -1);
}

TEST_F(CubicCurveTest, AllocationFailures) {
    {
        RefusingArrays refuse;
        CubicCurve empty(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(empty.GetKeyCount(), 0);
        EXPECT_EQ(empty.xValues, nullptr);
        EXPECT_EQ(empty.rightSides, nullptr);
    }
    CubicCurve c(0.0f, 0.0f, 100.0f, 100.0f, 0.0f);
    // The two keys from the constructor plus these fill the work arrays exactly, so the next
    // insertion has to grow them.
    for (int i = 1; i < kCurveWorkStep - 1; ++i) c.InsertKey(static_cast<float>(i), 0.0f, true);
    ASSERT_EQ(c.GetKeyCount(), kCurveWorkStep);
    const Keyset before = Keys(c);
    {
        // The 17th key needs larger work arrays: refused, nothing added.
        RefusingArrays refuse;
        EXPECT_EQ(c.InsertKey(50.0f, 1.0f, true), 0);
        int16_t index = 2;
        EXPECT_EQ(c.MoveKey(&index, 60.0f, 3.0f), 0) << "a failed move keeps the key";
    }
    EXPECT_EQ(Keys(c), before);
    EXPECT_EQ(c.workCapacity, kCurveWorkStep);
    // Keys at 0 to 14 take the first 15 places, 50 the 16th, and 100 moves up to the 17th.
    EXPECT_EQ(c.InsertKey(50.0f, 1.0f, true), kCurveWorkStep) << "before the key at 100";
    EXPECT_EQ(c.workCapacity, 2 * kCurveWorkStep);
    EXPECT_NEAR(c.Evaluate(50.0f), 1.0, 1e-9);
}

}  // namespace
