/*
 * Checks the chain solver at two levels, from the matrices it turns links by up to whole solves.
 * The matrix tests pass vectors measured from the joint and judge a result by where it sends
 * points. The solve tests lay links along +x, set joints, weights or limits, then call AimAt,
 * which sets the goal and runs PrepareSolve, and finally Solve; they read back world points,
 * goalError, hinge angles and flags. Where the course of a solve matters, ObservedChain records
 * the refreshes, and its records have to be cleared just before Solve. The last two tests read
 * links back as local matrices and angles.
 */
#include "engine/figures/InkySolver.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "engine/figures/InkyChain.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/MatrixRotation.h"
#include "tests/engine/figures/InkyTestSupport.h"

namespace {

using InkySolverTest = InkyTest;

// Tolerance of turns built on the engine's sine table.
constexpr float kTurnTolerance = 1e-3f;

// Passes a count of 1 to the array transform, so a test can judge a matrix by where it sends one
// point rather than by its elements.
Vec3 Through(const Vec3& v, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&v, &out, 1, m);
    return out;
}

// Unit vector in the z = 0 plane, measured from +x toward +y: 45 gives about (0.7071, 0.7071, 0).
Vec3 Direction(float degrees) {
    const double r = degrees * kDegToRad;
    return Vec3{static_cast<float>(std::cos(r)), static_cast<float>(std::sin(r)), 0.0f};
}

// Divides the dot product by both lengths, so the vectors need not be unit, but neither may be
// zero. With a zero vector 0/0 is NaN, fmin then returns its other argument 1, and the answer
// would be 0 degrees, as if the two were aligned. The angle has no sign.
float AngleBetweenDeg(const Vec3& a, const Vec3& b) {
    const double c = (static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                      static_cast<double>(a.z) * b.z) /
                     (static_cast<double>(PointDistance(a, Vec3{})) * PointDistance(b, Vec3{}));
    // Rounding can carry the cosine of parallel vectors just past 1 or -1, where acos returns NaN;
    // the clamp prevents that.
    return static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, c))) * kRadToDeg);
}

// Looks at the link matrices only, not at world points or goalError; a chain without links passes.
bool AllFinite(const InkyChain& chain) {
    for (int32_t i = 0; i < chain.LinkCount(); ++i)
        for (float e : chain.Link(i)->matrix.m)
            if (!std::isfinite(e)) return false;
    return true;
}

// The result tells whether a plane to turn in was found, not whether b moved: a fraction of 0
// returns 1 with b left in place, while parallel, opposite and zero-length input returns 0. In
// those cases too the matrix must be usable, leaving b where it was.
TEST_F(InkySolverTest, RotateTowardMatrixTurnsBTowardA) {
    struct Case {
        const char* label;
        Vec3 a, b;
        float t;
        int32_t result;
        Vec3 imageOfB;
    };
    const Case cases[] = {
        {"no fraction", {1, 0, 0}, {0, 1, 0}, 0.0f, 1, {0, 1, 0}},
        {"same direction", {0, 1, 0}, {0, 1, 0}, 1.0f, 0, {0, 1, 0}},
        {"quarter turn", {1, 0, 0}, {0, 1, 0}, 1.0f, 1, {1, 0, 0}},
        {"half of it", {1, 0, 0}, {0, 1, 0}, 0.5f, 1, Direction(45.0f)},
        {"exactly opposite: no plane to turn in", {1, 0, 0}, {-1, 0, 0}, 1.0f, 0, {-1, 0, 0}},
        {"end on the joint", {1, 0, 0}, {0, 0, 0}, 1.0f, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Matrix4 m;
        EXPECT_EQ(RotateTowardMatrix(c.a, c.b, c.t, &m), c.result);
        const Vec3 image = Through(c.b, m);
        EXPECT_NEAR(image.x, c.imageOfB.x, kTurnTolerance);
        EXPECT_NEAR(image.y, c.imageOfB.y, kTurnTolerance);
        EXPECT_NEAR(image.z, c.imageOfB.z, kTurnTolerance);
        // Always a rotation, never a scale.
        EXPECT_NEAR(PointDistance(Through(Vec3{0.48f, 0.6f, 0.64f}, m), Vec3{}), 1.0f, kTurnTolerance);
    }

    // Nearly opposite vectors turn through at most about 179.82 degrees.
    const Vec3 a{1, 0, 0};
    const Vec3 b = Direction(179.95f);
    Matrix4 m;
    EXPECT_EQ(RotateTowardMatrix(a, b, 1.0f, &m), 1);
    // acos(-0.999995) is about 179.82 degrees, so a b at 179.95 stops about 0.13 degrees short of
    // a. The tolerance of 0.03 is small enough to tell this from a complete turn.
    const float maxTurn = static_cast<float>(std::acos(-0.999995) * kRadToDeg);
    EXPECT_NEAR(AngleBetweenDeg(Through(b, m), a), 179.95f - maxTurn, 0.03f);
}

// At a half turn the axis depends on b and not on the plane of a and b: the first two rows share b
// but not a, and both expect z, although the plane of the second row has y as its normal.
TEST_F(InkySolverTest, RotateTowardByAngleMatrixHalfTurnAxis) {
    struct Case {
        const char* label;
        Vec3 a, b, axis;
    };
    const Case cases[] = {
        {"b along x", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"b along x, another a", {0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
        {"b along z", {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Matrix4 m;
        EXPECT_EQ(RotateTowardByAngleMatrix(c.a, c.b, 3.14159265f, &m), 1);
        const Vec3 image = Through(c.b, m);
        EXPECT_NEAR(image.x, -c.b.x, kTurnTolerance);
        EXPECT_NEAR(image.y, -c.b.y, kTurnTolerance);
        EXPECT_NEAR(image.z, -c.b.z, kTurnTolerance);
        // A half turn about any perpendicular of b sends b to -b, so the image above cannot tell
        // one axis from another; the point that stays in place can.
        const Vec3 fixed = Through(c.axis, m);
        EXPECT_NEAR(PointDistance(fixed, c.axis), 0.0f, kTurnTolerance);
    }

    Matrix4 m;
    // A turn this small is reported as 0, yet m comes back as an exact identity, so it can still
    // be multiplied in.
    EXPECT_EQ(RotateTowardByAngleMatrix(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 5e-6f, &m), 0);
    EXPECT_TRUE(MatricesNear(m, kInkyIdentity, 0.0f));
}

// Starts with a sum of 0 and open limits, so the search alone decides the turn. For a target of 30
// and t of 0.5, accumulated must lie within 0.375 of 15 and the turned vector within 0.75 degrees
// of that direction.
TEST_F(InkySolverTest, HingeSearchFindsTheTurnAboutTheAxis) {
    const Vec3 axis{0, 0, 1};
    const Vec3 current{1, 0, 0};
    struct Case {
        float target;  // degrees about the axis
        float t;
    };
    const Case cases[] = {{30.0f, 1.0f}, {30.0f, 0.5f}, {-100.0f, 1.0f}, {170.0f, 1.0f}, {0.2f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " degrees, t " << c.t);
        float accumulated = 0.0f;
        Matrix4 m;
        // The return value is 0 here and also when there is nothing to turn, so accumulated and m
        // are what show the outcome.
        EXPECT_EQ(HingeTowardMatrix(Direction(c.target), current, axis, c.t, -FLT_MAX, FLT_MAX, &m, &accumulated), 0);
        // The search ends once the centre wins with its finest step, 0.3515625.
        EXPECT_NEAR(accumulated, c.target * c.t, 0.75f * c.t);
        EXPECT_NEAR(AngleBetweenDeg(Through(current, m), Direction(c.target * c.t)), 0.0f, 0.75f);
    }
}

// The limits apply to the sum carried in accumulated from call to call, not to one turn. The three
// calls start from the same current vector, so only that sum makes their results differ.
TEST_F(InkySolverTest, HingeLimitsBoundTheSummedTurn) {
    const Vec3 axis{0, 0, 1};
    const Vec3 current{1, 0, 0};
    float accumulated = 0.0f;
    Matrix4 m;
    HingeTowardMatrix(Direction(30.0f), current, axis, 1.0f, -10.0f, 10.0f, &m, &accumulated);
    EXPECT_EQ(accumulated, 10.0f);  // stops exactly at the limit
    // Tighter than the 0.75 of the free search, because here the limit sets the angle and not the
    // search step.
    EXPECT_NEAR(AngleBetweenDeg(Through(current, m), Direction(10.0f)), 0.0f, 0.05f);
    HingeTowardMatrix(Direction(30.0f), current, axis, 1.0f, -10.0f, 10.0f, &m, &accumulated);
    EXPECT_EQ(accumulated, 10.0f);
    EXPECT_TRUE(MatricesNear(m, kInkyIdentity, 0.0f));  // nothing left that way
    // Turning back is still allowed at the upper limit: 10 - 30 would be -20, and the sum is held
    // at -10.
    HingeTowardMatrix(Direction(-30.0f), current, axis, 1.0f, -10.0f, 10.0f, &m, &accumulated);
    EXPECT_EQ(accumulated, -10.0f);
}

// Each row lacks something a hinge turn needs. A target on the axis, for instance, stays 90
// degrees from current however far current turns, so no angle is better than another.
TEST_F(InkySolverTest, HingeWithoutATurnToOffer) {
    struct Case {
        const char* label;
        Vec3 target, current, axis;
        float t;
    };
    const Case cases[] = {
        {"target along the axis", {0, 0, 1}, {1, 0, 0}, {0, 0, 1}, 1.0f},
        {"target against the axis", {0, 0, -1}, {1, 0, 0}, {0, 0, 1}, 1.0f},
        // Every trial scores the same: the search would walk 2,295 degrees.
        {"current along the axis", {1, 0, 0}, {0, 0, 1}, {0, 0, 1}, 1.0f},
        {"current on the joint", {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, 1.0f},
        {"axis point on the origin", {0, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1.0f},
        {"no fraction", {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 5e-6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts at 3 rather than 0, so that a call which reset the sum would be noticed as well
        // as one which added to it.
        float accumulated = 3.0f;
        Matrix4 m;
        EXPECT_EQ(HingeTowardMatrix(c.target, c.current, c.axis, c.t, -FLT_MAX, FLT_MAX, &m, &accumulated), 0);
        EXPECT_EQ(accumulated, 3.0f);
        EXPECT_TRUE(MatricesNear(m, kInkyIdentity, 0.0f));
    }
}

TEST_F(InkySolverTest, SetLinkWeightStoresTheMagnitudeAndRenormalises) {
    InkyChain chain;
    BuildStraightChain(chain, {1.0f, 1.0f, 1.0f}, kInkyBallJoint);
    Matrix4 first, goal;
    MatTranslate(0.0f, 1.0f, 0.0f, first);
    MatTranslate(4.0f, 0.0f, 0.0f, goal);
    chain.SetLinkMatrix(0, first);
    chain.SetGoalFrame(goal);
    // The weights become 1, 1 and 2 with a sum of 4, which gives the shares 1/4 and 2/4 below. The
    // sign is dropped before summing; with -2 kept the sum would be 0.
    chain.SetLinkWeight(2, -2.0f);
    EXPECT_EQ(chain.Link(2)->weight, 2.0f);
    EXPECT_FLOAT_EQ(chain.Link(0)->normWeight, 0.25f);
    EXPECT_FLOAT_EQ(chain.Link(2)->normWeight, 0.5f);
    // After these calls link 0's matrix must also stand in both root frames, and the goal in the
    // saved goal frame.
    EXPECT_TRUE(MatricesNear(chain.rootFrame, first, 0.0f));
    EXPECT_TRUE(MatricesNear(chain.savedRootFrame, first, 0.0f));
    EXPECT_TRUE(MatricesNear(chain.savedGoalFrame, goal, 0.0f));
    chain.SetWeightsFromRemainder(1);
    // Link 0 already has weight 1, so the shares differ through the remainder mode alone. A weight
    // is now divided by the sum from its own link to the chain's end: 1 / (1 + 2) for link 1 and 2
    // / 2 for link 2.
    chain.SetLinkWeight(0, 1.0f);
    EXPECT_FLOAT_EQ(chain.Link(1)->normWeight, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(chain.Link(2)->normWeight, 1.0f);
}

// Checks a solved chain: rigid links joined end to origin, the root joint in
// place, the end within reach of the goal (the solver's tolerance unless
// given).
void ExpectSolvedArm(const InkyChain& chain, const Vec3& goal, const std::vector<float>& lengths,
                     float reach = kInkyTolerance * 1.001f) {
    // Holds only for chains whose root joint stands at the world origin.
    EXPECT_NEAR(PointDistance(chain.Link(0)->worldOrigin, Vec3{}), 0.0f, 1e-5f);
    for (int32_t i = 0; i < chain.LinkCount(); ++i) {
        const InkyLink* link = chain.Link(i);
        EXPECT_NEAR(PointDistance(link->worldOrigin, link->worldEndPoint), lengths[static_cast<size_t>(i)], 1e-3f);
        EXPECT_NEAR(link->worldEndPoint.z, 0.0f, 1e-4f);  // stays in its plane
        if (i > 0) {
            EXPECT_NEAR(PointDistance(link->worldOrigin, chain.Link(i - 1)->worldEndPoint), 0.0f, 1e-5f);
        }
    }
    const Vec3 end = chain.Link(chain.LinkCount() - 1)->worldEndPoint;
    // The default reach is a thousandth above the solver's tolerance, which leaves room for
    // rounding in the distance worked out again here.
    EXPECT_LE(PointDistance(end, goal), reach);
    // goalError points from the chain's end to the goal; swapping the two would flip its sign.
    EXPECT_NEAR(chain.goalError.x, goal.x - end.x, 1e-6f);
    EXPECT_NEAR(chain.goalError.y, goal.y - end.y, 1e-6f);
}

TEST_F(InkySolverTest, PlanarTwoLinkArmReachesAPoint) {
    const Vec3 goal{1, 1, 0};
    for (int32_t kind : {kInkyBallJoint, kInkyHinge}) {
        SCOPED_TRACE(kind == kInkyHinge ? "hinges" : "ball joints");
        InkyChain chain;
        BuildStraightChain(chain, {1.0f, 1.0f}, kind);
        if (kind == kInkyHinge) {
            chain.SetLinkHinge(0, Vec3{0, 0, 1});
            // The hinge is given by a point on its axis, not by a direction. Link 1 has its joint
            // at (1, 0, 0), so (1, 0, 1) gives it the same z axis as link 0, and the arm stays in
            // its plane.
            chain.SetLinkHinge(1, Vec3{1, 0, 1});
        }
        AimAt(chain, goal);
        chain.Solve(0, kInkyTolerance, kInkyReachLimit);
        EXPECT_FLOAT_EQ(chain.chainLength, 2.0f);
        if (kind == kInkyBallJoint) {
            ExpectSolvedArm(chain, goal, {1.0f, 1.0f});
            EXPECT_EQ(chain.flags & kInkyOutOfReach, 0u);
        } else {
            // A hinge search ends on steps of 0.3515625 degrees and leaves a
            // turn below half of that undone, so hinges stop a few
            // thousandths short on links of length 1.
            ExpectSolvedArm(chain, goal, {1.0f, 1.0f}, 0.01f);
        }
        // Two lengths of 1 reach (1, 1) with the elbow at (1, 0) or (0, 1).
        const Vec3 elbow = chain.Link(0)->worldEndPoint;
        EXPECT_LT(std::fmin(PointDistance(elbow, Vec3{1, 0, 0}), PointDistance(elbow, Vec3{0, 1, 0})), 0.01f);
    }
}

TEST_F(InkySolverTest, EndAlreadyAtTheGoalRunsNoSweep) {
    ObservedChain chain;
    BuildStraightChain(chain, {1.0f, 1.0f}, kInkyBallJoint);
    AimAt(chain, Vec3{2, 0, 0});
    // A flag left by an earlier solve must not survive. The goal is 2 from the root and the chain
    // is 2 long, so the length test does not count it as out of reach.
    chain.flags |= kInkyOutOfReach;
    // Building the chain has already refreshed both links; without clearing, the count of 3
    // expected below would be too high.
    chain.ClearRecords();
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    EXPECT_EQ(chain.SweepsRun(), 0);
    EXPECT_EQ(chain.refreshes, 3);  // pinning and joining only
    EXPECT_EQ(chain.flags & kInkyOutOfReach, 0u);  // only the length test
    EXPECT_EQ(PointDistance(chain.goalError, Vec3{}), 0.0f);

    // A root frame set after the preparation pins the first joint there.
    Matrix4 raised;
    MatTranslate(0.0f, 0.0f, 1.0f, raised);
    AimAt(chain, Vec3{2, 0, 1});
    // Pinning to this frame lifts the straight chain by 1 in z, which carries its end from (2, 0,
    // 0) onto the goal, so again no sweep is needed. If the frame were ignored, the end would be 1
    // away and sweeps would run.
    chain.SetRootFrame(raised);
    chain.ClearRecords();
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    EXPECT_EQ(chain.SweepsRun(), 0);
    EXPECT_NEAR(PointDistance(chain.Link(0)->worldOrigin, Vec3{0, 0, 1}), 0.0f, 1e-6f);
    EXPECT_NEAR(PointDistance(chain.Link(1)->worldOrigin, Vec3{1, 0, 1}), 0.0f, 1e-6f);
}

// The goal is 5 from the root and the chain only 2 long, so no sweep can end the solve early. The
// count is one more than the budget: 100 gives 101, and a budget raised to 1 gives 2.
TEST_F(InkySolverTest, UnreachableGoalRunsTheWholeBudget) {
    struct Case {
        const char* label;
        int32_t maxIterations;
        int32_t sweeps;
    };
    const Case cases[] = {
        {"default budget", 100, 101},
        {"budget 0 counts as 1", 0, 2},
        {"negative budget counts as 1", -5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ObservedChain chain;
        BuildStraightChain(chain, {1.0f, 1.0f}, kInkyBallJoint);
        chain.SetMaxIterations(c.maxIterations);
        AimAt(chain, Vec3{3, 4, 0});
        chain.ClearRecords();
        chain.Solve(0, kInkyTolerance, kInkyReachLimit);
        EXPECT_EQ(chain.SweepsRun(), c.sweeps);
        // Pinning refreshes the last link twice, so entries 0 and 1 come before the first sweep.
        // The assertion makes sure the loop below has something to check.
        ASSERT_GT(chain.flagsSeen.size(), 2u);
        // Set by the length test before the first sweep, and kept.
        for (size_t k = 2; k < chain.flagsSeen.size(); ++k) EXPECT_NE(chain.flagsSeen[k] & kInkyOutOfReach, 0u);
        EXPECT_NE(chain.flags & kInkyOutOfReach, 0u);
        EXPECT_TRUE(AllFinite(chain));
        // The whole budget leaves the arm stretched toward the goal.
        if (c.maxIterations == 100) {
            EXPECT_NEAR(AngleBetweenDeg(chain.Link(1)->worldEndPoint, Vec3{3, 4, 0}), 0.0f, 0.5f);
        }
    }
}

// Both gaps exceed the tolerance of 0.001, so the budget is used up, and both goals lie within the
// link's length, so the length test sets no flag. What remains is compared with the reach limit of
// 0.0035: 0.002 passes and 0.004 is flagged.
TEST_F(InkySolverTest, DistanceLeftWhenTheBudgetRunsOut) {
    struct Case {
        float gap;
        bool outOfReach;
    };
    for (const Case& c : {Case{0.002f, false}, Case{0.004f, true}}) {
        SCOPED_TRACE(c.gap);
        // A link that never turns, its end short of a goal within its length.
        ObservedChain chain;
        BuildStraightChain(chain, {1.0f}, 2);
        AimAt(chain, Vec3{1.0f - c.gap, 0, 0});
        chain.ClearRecords();
        chain.Solve(0, kInkyTolerance, kInkyReachLimit);
        EXPECT_EQ(chain.SweepsRun(), 101);
        EXPECT_EQ((chain.flags & kInkyOutOfReach) != 0, c.outOfReach);
        EXPECT_NEAR(chain.goalError.x, -c.gap, 1e-6f);
    }
}

TEST_F(InkySolverTest, ZeroWeightsTurnNothingOnTheFirstSweep) {
    ObservedChain chain;
    BuildStraightChain(chain, {1.0f, 1.0f}, kInkyBallJoint);
    chain.SetLinkWeight(0, 0.0f);
    chain.SetLinkWeight(1, 0.0f);
    AimAt(chain, Vec3{1, 1, 0});
    chain.ClearRecords();
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    // Ends noted: two while pinning, then two per sweep.
    ASSERT_GT(chain.ends.size(), 5u);
    // ends[1] is the pinned arm, ends[3] the end after the first sweep and ends[5] after the
    // second. Zero weights therefore hold back the first sweep only, and the solve still arrives.
    EXPECT_EQ(PointDistance(chain.ends[3], chain.ends[1]), 0.0f);
    EXPECT_GT(PointDistance(chain.ends[5], chain.ends[1]), 0.01f);
    ExpectSolvedArm(chain, Vec3{1, 1, 0}, {1.0f, 1.0f});
    EXPECT_EQ(chain.flags & kInkyOutOfReach, 0u);
}

TEST_F(InkySolverTest, LinkThatNeverTurnsStaysJoined) {
    InkyChain chain;
    BuildStraightChain(chain, {1.0f, 1.0f}, kInkyBallJoint);
    chain.SetLinkJointKind(0, 2);
    // This goal is about 0.943 from the fixed elbow at (1, 0, 0) while link 1 is 1 long, so the
    // arm cannot arrive; the checks cover only the fixed link and the joint.
    AimAt(chain, Vec3{1.5f, 0.8f, 0});
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    EXPECT_TRUE(MatricesNear(chain.Link(0)->matrix, kInkyIdentity, 0.0f));
    EXPECT_NEAR(PointDistance(chain.Link(1)->worldOrigin, Vec3{1, 0, 0}), 0.0f, 1e-6f);
    // The free link alone reaches what lies at its length from the elbow.
    const Vec3 goal{1.6f, 0.8f, 0.0f};
    // From the elbow this goal is (0.6, 0.8, 0) away, which is exactly the length of link 1.
    AimAt(chain, goal);
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    EXPECT_LE(PointDistance(chain.Link(1)->worldEndPoint, goal), kInkyTolerance * 1.001f);
    EXPECT_TRUE(MatricesNear(chain.Link(0)->matrix, kInkyIdentity, 0.0f));
}

TEST_F(InkySolverTest, HingeLimitsHoldDuringASolve) {
    InkyChain chain;
    BuildStraightChain(chain, {1.0f}, kInkyHinge);
    chain.SetLinkHinge(0, Vec3{0, 0, 1});
    chain.SetLinkLimits(0, -10.0f, 10.0f);
    AimAt(chain, Direction(60.0f));
    chain.Solve(0, kInkyTolerance, kInkyReachLimit);
    // Exact even after many sweeps pulling toward 60 degrees, since the limit bounds the angle
    // summed over the solve.
    EXPECT_EQ(chain.Link(0)->hingeAngle, 10.0f);
    EXPECT_NEAR(AngleBetweenDeg(chain.Link(0)->worldEndPoint, Direction(10.0f)), 0.0f, 0.05f);
    // Stopped 50 degrees from the goal, the end is about 0.845 away (2 sin 25 degrees), far beyond
    // the reach limit.
    EXPECT_NE(chain.flags & kInkyOutOfReach, 0u);
}

TEST_F(InkySolverTest, LocalMatrixForTheThreeParentCases) {
    Matrix4 x, turn, shift;
    MatRotateAxisAngleDeg(Vec3{0.6f, 0.8f, 0.0f}, 25.0f, turn);
    MatTranslate(0.1f, 0.2f, 0.3f, shift);
    MatMultiply(turn, shift, x);  // the local matrix every case should give back

    Matrix4 rest, restTurn, parentAtRest, parentNow;
    MatTranslate(0.0f, 0.0f, 2.0f, rest);
    MatRotateAxisAngleDeg(Vec3{1, 0, 0}, 15.0f, restTurn);
    MatRotateAxisAngleDeg(Vec3{0, 1, 0}, 40.0f, parentAtRest);
    MatRotateAxisAngleDeg(Vec3{0, 0, 1}, -70.0f, parentNow);

    InkyChain chain;
    BuildStraightChain(chain, {1.0f, 1.0f, 1.0f}, kInkyBallJoint);
    chain.SetLinkParentDirect(2, 0, 1);
    chain.SetLinkRestMatrix(0, rest);
    // Link 0 must hold this matrix when PrepareSolve runs, because link 1's offset is its rest
    // matrix taken against the parent's matrix of that moment: restTurn * parentAtRest *
    // inverse(parentAtRest) leaves restTurn.
    chain.SetLinkMatrix(0, parentAtRest);
    Matrix4 childRest;
    MatMultiply(restTurn, parentAtRest, childRest);
    chain.SetLinkRestMatrix(1, childRest);
    chain.PrepareSolve();  // restOffset: inverse(rest) for the root, restTurn for link 1

    Matrix4 m, tmp;
    MatMultiply(x, rest, m);
    chain.SetLinkMatrix(0, m);  // no parent: x against the rest frame
    chain.GetLinkLocalMatrix(0, &tmp);
    EXPECT_TRUE(MatricesNear(tmp, x, 1e-5f));

    // The parent moves after the preparation while the stored offset stays, so x must come back
    // from the parent's present matrix and not from the one it had at rest.
    chain.SetLinkMatrix(0, parentNow);
    MatMultiply(x, restTurn, tmp);
    MatMultiply(tmp, parentNow, m);
    chain.SetLinkMatrix(1, m);  // with an offset: x against the offset parent
    chain.GetLinkLocalMatrix(1, &tmp);
    EXPECT_TRUE(MatricesNear(tmp, x, 1e-5f));

    MatMultiply(x, parentNow, m);
    chain.SetLinkMatrix(2, m);  // direct: x against the parent's matrix
    chain.GetLinkLocalMatrix(2, &tmp);
    EXPECT_TRUE(MatricesNear(tmp, x, 1e-5f));
}

// Angles go in and come out by axis, x 10, y 20 and z 30, whatever the order; the order array must
// be the same both times, since another order would split this rotation into other angles.
TEST_F(InkySolverTest, LinkAnglesFollowTheAxisOrder) {
    const int32_t order[3] = {2, 0, 1};
    Matrix4 rotation, shift, m;
    MatRotateEulerOrder(10.0 * kDegToRad, 20.0 * kDegToRad, 30.0 * kDegToRad, order, rotation);
    MatTranslate(1.0f, 2.0f, 3.0f, shift);
    // The left factor acts first, so the shift follows the turn and is read back unrotated as (1,
    // 2, 3).
    MatMultiply(rotation, shift, m);

    InkyChain chain;
    BuildStraightChain(chain, {1.0f}, kInkyBallJoint);
    chain.PrepareSolve();
    chain.SetLinkMatrix(0, m);
    float x = 0, y = 0, z = 0, tx = 0, ty = 0, tz = 0;
    EXPECT_EQ(chain.GetLinkAngles(0, &x, &y, &z, &tx, &ty, &tz, order), 0);
    EXPECT_NEAR(x, 10.0f, 0.05f);
    EXPECT_NEAR(y, 20.0f, 0.05f);
    EXPECT_NEAR(z, 30.0f, 0.05f);
    EXPECT_NEAR(tx, 1.0f, 1e-5f);
    EXPECT_NEAR(ty, 2.0f, 1e-5f);
    EXPECT_NEAR(tz, 3.0f, 1e-5f);

    // Reference angles are by axis: the z angle is kept nearest 360.
    chain.SetLinkReferenceAngles(0, 0.0f, 0.0f, 360.0f);
    chain.GetLinkAngles(0, &x, &y, &z, &tx, &ty, &tz, order);
    // 30 and 390 degrees are the same turn; 390 is 30 away from the reference of 360 and 30 is 330
    // away, so 390 is returned. x keeps its 10 beside a reference of 0.
    EXPECT_NEAR(z, 390.0f, 0.05f);
    EXPECT_NEAR(x, 10.0f, 0.05f);
}

}  // namespace
