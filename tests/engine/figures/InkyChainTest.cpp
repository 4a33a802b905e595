/*
 * Checks the chain as an array of link records: appending, inserting, removing and copying them,
 * refusing bad indices, preparing weights and frames for a solve, stepping through movie frames,
 * and coping with arrays that cannot grow. Links name their parents by index, so an edit that
 * shifts records also has to rewrite those numbers, and several tests follow them through such
 * edits. Most start from the same straight chain of three links. Results are read back from the
 * records themselves, while the frame test reads a log which its actors write when they are
 * notified.
 */
#include "engine/figures/InkyChain.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/InkyTestSupport.h"

namespace {

// Notes the current frame and the hold flag whenever it is asked to
// re-evaluate its channels.
class FrameActor : public Actor {
public:
    // The tag becomes the internal name, which is what tells the actors apart in the shared log.
    FrameActor(const char* tag, std::vector<std::string>* log) : Actor(kBodyPartCode, nullptr, nullptr), log_(log) {
        SetInternalName(tag, 0);
    }
    // Writes entries such as "thigh@0 hold 1" and does not call the base method, so the log is the
    // only effect. Without a current movie the frame is given as -1.
    void NotifyMovieInfo() override {
        const MovieInfo* movie = CurrentMovieInfo();
        log_->push_back(std::string(internalName) + "@" +
                        std::to_string(movie ? static_cast<int>(movie->currentFrame) : -1) + " hold " +
                        std::to_string(GetSceneState().SceneUpdateHold));
    }

private:
    // Borrowed from the test, which has to declare the log before the actors so that it outlives
    // them.
    std::vector<std::string>* log_;
};

// The links lie end to end along x, so a record can be recognised by its origin: x is 0, 1 or 2
// for the first, second and third link, wherever an edit has moved it.
class InkyChainTest : public InkyTest {
protected:
    // Three links (0,0,0)-(1,0,0), (1,0,0)-(2,0,0), (2,0,0)-(3,0,0) with
    // parents -1, 0, 1.
    void BuildThree(InkyChain& chain) { BuildStraightChain(chain, {1.0f, 1.0f, 1.0f}, kInkyBallJoint); }
};

TEST_F(InkyChainTest, NewChainIsEmptyAndOffUntilItHasALink) {
    InkyChain chain;
    EXPECT_EQ(chain.LinkCount(), 0);
    EXPECT_STREQ(chain.name, "");
    EXPECT_STREQ(chain.internalName, "");
    EXPECT_EQ(chain.flags, 0u);
    EXPECT_EQ(chain.maxIterations, 100);
    EXPECT_EQ(chain.weightsFromRemainder, 0);
    EXPECT_EQ(chain.Goal(), nullptr);
    EXPECT_TRUE(MatricesNear(chain.rootFrame, kInkyIdentity, 0.0f));
    EXPECT_TRUE(MatricesNear(chain.goalFrame, kInkyIdentity, 0.0f));
    ASSERT_NE(chain.links, nullptr);
    // The room is reserved at construction while the count stays 0, so the first appends need no
    // growth.
    EXPECT_EQ(DynArray::Capacity(chain.links), kInkyLinkRoom);

    // The bit is stored at once, but the chain reports itself on only when it also has a link.
    // Adding one below turns it on without a second call.
    chain.SetOn(1);
    EXPECT_FALSE(chain.IsOn());
    EXPECT_EQ(chain.flags, kInkyOn);
    EXPECT_EQ(chain.AddLink(1.0f, Vec3{}, Vec3{1, 0, 0}, nullptr, kInkyBallJoint), 0);
    EXPECT_TRUE(chain.IsOn());

    // SetOn touches only the on bit.
    chain.flags |= kInkyRunningFrames | kInkyOutOfReach;
    chain.SetOn(0);
    EXPECT_FALSE(chain.IsOn());
    EXPECT_EQ(chain.flags, kInkyRunningFrames | kInkyOutOfReach);
}

TEST_F(InkyChainTest, AppendedLinksTakeTheDefaultsAndTheGivenValues) {
    InkyChain chain;
    // The null axis pointer is allowed and leaves the axis point at zero, as checked below. The
    // return value is the index of the new link.
    ASSERT_EQ(chain.AddLink(0.5f, Vec3{1, 2, 3}, Vec3{4, 5, 6}, nullptr, kInkyBallJoint), 0);
    const InkyLink* link = chain.Link(0);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->weight, 0.5f);
    EXPECT_EQ(link->origin.z, 3.0f);
    EXPECT_EQ(link->endPoint.x, 4.0f);
    EXPECT_EQ(link->axisPoint.x, 0.0f);
    EXPECT_EQ(link->axisPoint.y, 0.0f);
    EXPECT_EQ(link->axisPoint.z, 0.0f);
    EXPECT_EQ(link->jointKind, kInkyBallJoint);
    EXPECT_EQ(link->parentIndex, -1);
    // The widest range a float can hold, so a new link has no effective angle limit until one is
    // set.
    EXPECT_EQ(link->minAngle, -FLT_MAX);
    EXPECT_EQ(link->maxAngle, FLT_MAX);
    EXPECT_EQ(link->hingeAngle, 0.0f);
    EXPECT_EQ(link->actor, nullptr);
    EXPECT_EQ(link->noParentOffset, 0);
    EXPECT_TRUE(MatricesNear(link->matrix, kInkyIdentity, 0.0f));
    EXPECT_TRUE(MatricesNear(link->restMatrix, kInkyIdentity, 0.0f));
    EXPECT_TRUE(MatricesNear(link->restOffset, kInkyIdentity, 0.0f));

    const Vec3 axis{0, 0, 7};
    EXPECT_EQ(chain.AddLink(2.0f, Vec3{}, Vec3{}, &axis, kInkyHinge), 1);
    EXPECT_EQ(chain.Link(1)->axisPoint.z, 7.0f);
    EXPECT_EQ(chain.Link(1)->jointKind, kInkyHinge);

    EXPECT_EQ(chain.AddEmptyLink(), 2);
    EXPECT_EQ(chain.Link(2)->weight, 1.0f);
    EXPECT_EQ(chain.Link(2)->parentIndex, -1);

    // Past the first room of three records the array grows.
    EXPECT_EQ(chain.AddEmptyLink(), 3);
    EXPECT_EQ(chain.LinkCount(), 4);
    // Looked up again instead of through the pointer taken earlier, since growth may move the
    // array. The value shows that the old records were carried over.
    EXPECT_EQ(chain.Link(0)->origin.y, 2.0f);
}

TEST_F(InkyChainTest, HingeAxisAndLimitSetters) {
    InkyChain chain;
    chain.AddEmptyLink();
    chain.SetLinkAxisPoint(0, Vec3{0, 1, 0});
    EXPECT_EQ(chain.Link(0)->jointKind, kInkyBallJoint);  // the axis point alone keeps the kind
    EXPECT_EQ(chain.Link(0)->axisPoint.y, 1.0f);
    // Sets the axis point and the joint kind together, unlike the call above.
    chain.SetLinkHinge(0, Vec3{0, 0, 2});
    EXPECT_EQ(chain.Link(0)->jointKind, kInkyHinge);
    EXPECT_EQ(chain.Link(0)->axisPoint.z, 2.0f);
    chain.SetLinkJointKind(0, 2);
    EXPECT_EQ(chain.Link(0)->jointKind, 2);

    chain.SetLinkLimits(0, -10.0f, 20.0f);
    EXPECT_EQ(chain.Link(0)->minAngle, -10.0f);
    EXPECT_EQ(chain.Link(0)->maxAngle, 20.0f);
    // Writes the same two fields as SetLinkLimits, so whichever call comes last decides the range.
    chain.SetLinkAngleRange(0, -5.0f, 5.0f);
    EXPECT_EQ(chain.Link(0)->minAngle, -5.0f);
    EXPECT_EQ(chain.Link(0)->maxAngle, 5.0f);

    chain.SetLinkReferenceAngles(0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(chain.Link(0)->refAngles[2], 3.0f);
}

TEST_F(InkyChainTest, InsertAtTheEndAndInTheMiddle) {
    Actor hip(kBodyPartCode, nullptr, nullptr), thigh(kBodyPartCode, nullptr, nullptr),
        shin(kBodyPartCode, nullptr, nullptr);
    InkyChain chain;
    BuildThree(chain);
    chain.SetLinkActor(0, &hip);
    chain.SetLinkActor(1, &thigh);
    chain.SetLinkActor(2, &shin);
    // Marks the record that is about to be displaced: the limits must move with it to index 2 and
    // must not show up in the new link.
    chain.SetLinkLimits(1, -30.0f, 30.0f);

    // In the middle: the new count; later records move up, and the new
    // record has nothing of the one it displaced.
    EXPECT_EQ(chain.InsertLink(0.5f, Vec3{9, 0, 0}, Vec3{9, 1, 0}, nullptr, kInkyHinge, 1), 4);
    ASSERT_EQ(chain.LinkCount(), 4);
    const InkyLink* fresh = chain.Link(1);
    EXPECT_EQ(fresh->weight, 0.5f);
    EXPECT_EQ(fresh->origin.x, 9.0f);
    EXPECT_EQ(fresh->jointKind, kInkyHinge);
    EXPECT_EQ(fresh->parentIndex, -1);
    EXPECT_EQ(fresh->actor, nullptr);
    EXPECT_EQ(fresh->minAngle, -FLT_MAX);
    EXPECT_EQ(chain.LinkActor(0), &hip);
    EXPECT_EQ(chain.LinkActor(2), &thigh);
    EXPECT_EQ(chain.LinkActor(3), &shin);
    EXPECT_EQ(chain.Link(2)->minAngle, -30.0f);
    // Parent indices above the insertion point follow their records; one
    // naming the insertion point now names the new link.
    EXPECT_EQ(chain.Link(2)->parentIndex, 0);
    // Worked through: shin named thigh as parent 1 before the insert. Thigh now stands at 2, but
    // the 1 is kept, so shin hangs from the new link. Only parent numbers greater than the
    // insertion point go up.
    EXPECT_EQ(chain.Link(3)->parentIndex, 1);
    EXPECT_EQ(chain.FindLinkByActor(&thigh), 2);

    // At the end: the new link's index.
    EXPECT_EQ(chain.InsertLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint, 4), 4);
    EXPECT_EQ(chain.LinkCount(), 5);

    // Beyond the end: nothing, the count; negative: refused.
    EXPECT_EQ(chain.InsertLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint, 7), 5);
    EXPECT_EQ(chain.InsertLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint, -1), kInkyBadIndex);
    EXPECT_EQ(chain.LinkCount(), 5);
}

TEST_F(InkyChainTest, RemoveRenumbersTheParents) {
    struct Case {
        const char* label;
        int32_t removed;
        std::vector<float> originsLeft;  // x of each remaining link's origin
        std::vector<int32_t> parentsLeft;
    };
    // The rows follow one rule: a parent number equal to or above the removed index goes down by
    // one. Removing link 0 turns the parents 0 and 1 of the others into -1 and 0. Removing link 1
    // turns the last link's parent 1 into 0, which is the removed link's own parent. Removing the
    // last link changes no number.
    const Case cases[] = {
        {"first link", 0, {1, 2}, {-1, 0}},
        {"middle link", 1, {0, 2}, {-1, 0}},
        {"last link", 2, {0, 1}, {-1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InkyChain chain;
        BuildThree(chain);
        EXPECT_EQ(chain.RemoveLink(c.removed), 0);
        ASSERT_EQ(chain.LinkCount(), 2);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(chain.Link(i)->origin.x, c.originsLeft[static_cast<size_t>(i)]);
            EXPECT_EQ(chain.Link(i)->parentIndex, c.parentsLeft[static_cast<size_t>(i)]);
        }
    }

    InkyChain chain;
    BuildThree(chain);
    EXPECT_EQ(chain.RemoveLink(3), kInkyBadIndex);
    EXPECT_EQ(chain.RemoveLink(-1), kInkyBadIndex);
    EXPECT_EQ(chain.LinkCount(), 3);

    // A link before the removed one that names a later parent follows that
    // parent down, so no index is left past the end.
    chain.SetLinkParent(0, 2);
    EXPECT_EQ(chain.RemoveLink(1), 0);
    EXPECT_EQ(chain.Link(0)->parentIndex, 1);
    EXPECT_EQ(chain.RemoveLink(1), 0);
    EXPECT_EQ(chain.Link(0)->parentIndex, 0);
}

TEST_F(InkyChainTest, FindCopyAndName) {
    Actor arm(kBodyPartCode, nullptr, nullptr), hand(kBodyPartCode, nullptr, nullptr);
    InkyChain chain;
    BuildThree(chain);
    chain.SetLinkActor(0, &arm);
    chain.SetLinkActor(2, &hand);
    EXPECT_EQ(chain.FindLinkByActor(&hand), 2);
    EXPECT_EQ(chain.FindLinkByActor(nullptr), 1);  // the first link without an actor
    Actor other(kBodyPartCode, nullptr, nullptr);
    EXPECT_EQ(chain.FindLinkByActor(&other), kInkyNoLink);

    // CopyLink takes every field but the destination's parent.
    chain.SetLinkLimits(2, -1.0f, 1.0f);
    // The destination comes first and the source second: link 0 takes over the contents of link 2
    // but stays a root with parent -1.
    EXPECT_EQ(chain.CopyLink(0, 2), 0);
    EXPECT_EQ(chain.Link(0)->actor, &hand);
    EXPECT_EQ(chain.Link(0)->origin.x, 2.0f);
    EXPECT_EQ(chain.Link(0)->minAngle, -1.0f);
    EXPECT_EQ(chain.Link(0)->parentIndex, -1);
    EXPECT_EQ(chain.CopyLink(1, 3), kInkyBadIndex);

    const std::string longName(40, 'n');
    chain.SetName(longName.c_str());
    chain.SetInternalName((longName + "x").c_str());
    // Both names keep 31 characters; the rest of the longer text is dropped.
    EXPECT_EQ(std::string(chain.name), longName.substr(0, 31));
    EXPECT_EQ(std::strlen(chain.internalName), 31u);
}

// Every per-link operation refuses an index outside the links and leaves the
// records as they were.
TEST_F(InkyChainTest, PerLinkOperationsRejectIndicesOutsideTheLinks) {
    InkyChain chain;
    BuildThree(chain);
    Actor arm(kBodyPartCode, nullptr, nullptr);
    // A byte copy of the three records, compared at the end, so that a stray write to any field of
    // them is noticed.
    std::vector<unsigned char> before(sizeof(InkyLink) * 3);
    std::memcpy(before.data(), chain.links, before.size());
    Matrix4 turn;
    MatRotateAxisAngleDeg(Vec3{0, 0, 1}, 30.0f, turn);

    // Covers one below the first index, one past the last, a number far outside and the lowest
    // integer.
    for (int32_t bad : {-1, 3, 1000, INT32_MIN}) {
        SCOPED_TRACE(bad);
        chain.SetLinkHinge(bad, Vec3{1, 1, 1});
        chain.SetLinkLimits(bad, 1.0f, 2.0f);
        chain.SetLinkAngleRange(bad, 1.0f, 2.0f);
        chain.TransformLinkPoints(bad);
        chain.SetLinkParent(bad, 0);
        chain.SetLinkParentDirect(bad, 0, 1);
        chain.SetLinkRestMatrix(bad, turn);
        chain.SetLinkOrigin(bad, Vec3{5, 5, 5});
        chain.SetLinkEndPoint(bad, Vec3{5, 5, 5});
        chain.SetLinkAxisPoint(bad, Vec3{5, 5, 5});
        chain.SetLinkJointKind(bad, 1);
        chain.SetLinkWeight(bad, 9.0f);
        chain.SetLinkMatrix(bad, turn);
        chain.SetLinkActor(bad, &arm);
        chain.SetLinkReferenceAngles(bad, 1, 2, 3);
        EXPECT_EQ(chain.CopyLink(bad, 0), kInkyBadIndex);
        EXPECT_EQ(chain.CopyLink(0, bad), kInkyBadIndex);
        EXPECT_EQ(chain.LinkActor(bad), nullptr);
        EXPECT_EQ(chain.Link(bad), nullptr);

        // Filled with a turn beforehand, so the identity found afterwards must have been written
        // by the refused call. Callers therefore get a defined matrix even for a bad index.
        Matrix4 out = turn;
        chain.GetLinkMatrix(bad, &out);
        EXPECT_TRUE(MatricesNear(out, kInkyIdentity, 0.0f));
        out = turn;
        chain.GetLinkLocalMatrix(bad, &out);
        EXPECT_TRUE(MatricesNear(out, kInkyIdentity, 0.0f));
        float x = 1, y = 1, z = 1, tx = 1, ty = 1, tz = 1;
        const int32_t order[3] = {0, 1, 2};
        EXPECT_EQ(chain.GetLinkAngles(bad, &x, &y, &z, &tx, &ty, &tz, order), kInkyBadIndex);
        // All six started at 1, so the sum of 0 shows that the angles and offsets were cleared
        // along with the error result.
        EXPECT_EQ(x + y + z + tx + ty + tz, 0.0f);
    }
    // A parent must name a link too.
    for (int32_t bad : {-2, 3, 1000}) {
        chain.SetLinkParent(1, bad);
        chain.SetLinkParentDirect(2, bad, 1);
    }
    EXPECT_EQ(std::memcmp(before.data(), chain.links, before.size()), 0);
    EXPECT_EQ(chain.LinkCount(), 3);
}

TEST_F(InkyChainTest, PrepareSolveWeightsOffsetsAndFrames) {
    struct Case {
        const char* label;
        std::vector<float> weights;
        uint8_t fromRemainder;
        std::vector<float> expected;
    };
    // Normally each weight is divided by the total: 1, 1, 2 gives 1/4, 1/4, 2/4. From the
    // remainder, it is divided by the sum of itself and the weights after it: 1/4, then 1/3, then
    // 2/2, so the last link gets 1. The result is 1e-6 where the weights are zero or tiny, even
    // though three equal tiny weights would have a plain ratio of 1/3.
    const Case cases[] = {
        {"all zero", {0, 0, 0}, 0, {1e-6f, 1e-6f, 1e-6f}},
        {"1, 1, 2", {1, 1, 2}, 0, {0.25f, 0.25f, 0.5f}},
        {"1, 1, 2 from the remainder", {1, 1, 2}, 1, {0.25f, 1.0f / 3.0f, 1.0f}},
        {"equal from the remainder", {1, 1, 1}, 1, {1.0f / 3.0f, 0.5f, 1.0f}},
        {"tiny weights", {1e-7f, 1e-7f, 1e-7f}, 0, {1e-6f, 1e-6f, 1e-6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InkyChain chain;
        for (float w : c.weights) chain.AddLink(w, Vec3{}, Vec3{1, 0, 0}, nullptr, kInkyBallJoint);
        chain.SetWeightsFromRemainder(c.fromRemainder);
        chain.PrepareSolve();
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_FLOAT_EQ(chain.Link(static_cast<int32_t>(i))->normWeight, c.expected[i]) << "link " << i;
    }

    // Offsets: the first link against its rest frame, a child against its
    // rest frame under the parent, a direct child keeps its offset.
    InkyChain chain;
    BuildThree(chain);
    Matrix4 rest, parentMatrix, turn;
    MatTranslate(0.0f, 0.0f, 2.0f, rest);
    MatRotateAxisAngleDeg(Vec3{0, 1, 0}, 40.0f, parentMatrix);
    MatRotateAxisAngleDeg(Vec3{1, 0, 0}, 15.0f, turn);
    chain.SetLinkRestMatrix(0, rest);
    chain.SetLinkMatrix(0, parentMatrix);
    Matrix4 childRest;
    // Built as the turn followed by the parent's matrix, so that taking the parent out again must
    // leave just the turn. It is link 0's current matrix that counts here, not the rest matrix set
    // for it.
    MatMultiply(turn, parentMatrix, childRest);
    chain.SetLinkRestMatrix(1, childRest);
    chain.SetLinkParentDirect(2, 1, 1);
    // Must have no influence: link 2 is a direct child, and its offset is still the identity after
    // the preparation.
    chain.SetLinkRestMatrix(2, turn);
    Matrix4 goal;
    MatTranslate(5.0f, 0.0f, 0.0f, goal);
    chain.SetGoalFrame(goal);
    chain.PrepareSolve();

    Matrix4 inverseRest;
    MatTranslate(0.0f, 0.0f, -2.0f, inverseRest);
    EXPECT_TRUE(MatricesNear(chain.Link(0)->restOffset, inverseRest, 1e-6f));
    EXPECT_TRUE(MatricesNear(chain.Link(1)->restOffset, turn, 1e-5f));
    EXPECT_TRUE(MatricesNear(chain.Link(2)->restOffset, kInkyIdentity, 0.0f));
    // The root frame is taken from the first link's matrix, and the saved copies of both frames
    // are made in the same call.
    EXPECT_TRUE(MatricesNear(chain.rootFrame, parentMatrix, 0.0f));
    EXPECT_TRUE(MatricesNear(chain.savedRootFrame, parentMatrix, 0.0f));
    EXPECT_TRUE(MatricesNear(chain.savedGoalFrame, goal, 0.0f));
    // The world points follow the matrices.
    EXPECT_NEAR(chain.Link(0)->worldEndPoint.x, std::cos(40.0f * static_cast<float>(kDegToRad)), 1e-3f);

    // Without links the root frame keeps its value.
    InkyChain empty;
    Matrix4 root;
    MatTranslate(1.0f, 2.0f, 3.0f, root);
    empty.SetRootFrame(root);
    empty.SetGoalFrame(goal);
    empty.PrepareSolve();
    EXPECT_TRUE(MatricesNear(empty.rootFrame, root, 0.0f));
    EXPECT_TRUE(MatricesNear(empty.savedGoalFrame, goal, 0.0f));
}

TEST_F(InkyChainTest, EvaluateFramesStepsTheFramesUnderTheHold) {
    std::vector<std::string> log;
    FrameActor thigh("thigh", &log), shin("shin", &log), foot("foot", &log);
    MovieInfo movie(nullptr);
    movie.Init(30, 0);
    InkyChain chain;
    BuildThree(chain);
    chain.SetLinkActor(0, &thigh);
    chain.SetLinkActor(2, &shin);  // link 1 has no actor
    // The goal is notified too, after the links' actors in each frame.
    chain.SetGoal(&foot);

    struct Case {
        const char* label;
        int32_t first, last;
        std::vector<std::string> expected;
        float frameAfter;
    };
    // A negative start is raised to 0, so -5 to 1 runs frames 0 and 1 with three entries each, and
    // the movie stays on the last frame instead of going back to 12. When the end lies before the
    // start, nothing is notified and the frame is not touched.
    const Case cases[] = {
        {"negative start",
         -5,
         1,
         {"thigh@0 hold 1", "shin@0 hold 1", "foot@0 hold 1", "thigh@1 hold 1", "shin@1 hold 1", "foot@1 hold 1"},
         1.0f},
        {"negative end", 2, -1, {}, 12.0f},
        {"empty range", 4, 2, {}, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.clear();
        movie.SetCurrentFrame(12.0f, 0, false);
        // An unusual value, to show that the hold is set to 1 during the run, not counted up to 6,
        // and put back to what it was before.
        GetSceneState().SceneUpdateHold = 5;
        chain.EvaluateFrames(c.first, c.last);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(GetSceneState().SceneUpdateHold, 5);
        EXPECT_EQ(movie.currentFrame, c.frameAfter);
    }

    log.clear();
    chain.EvaluateFrames(-5, 3);
    // Frames 0 to 3 with three actors each make 12 entries.
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(log.back(), "foot@3 hold 1");
    EXPECT_EQ(movie.currentFrame, 3.0f);
    InkyFramesBegin(0, 3);
    InkyFramesEnd();
}

TEST_F(InkyChainTest, FailedAppendsNameNoLink) {
    InkyChain chain;
    BuildThree(chain);  // fills the first room
    {
        // Array growth fails for as long as this object lives, so the block marks where the
        // refusals end.
        RefusingArrays refusing;
        EXPECT_EQ(chain.AddLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint), kInkyNoLink);
        EXPECT_EQ(chain.AddEmptyLink(), kInkyNoLink);
        // A refused insert in the middle reports a bad index although the index is valid, while
        // one at the end fails as an append does and gives kInkyNoLink.
        EXPECT_EQ(chain.InsertLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint, 1), kInkyBadIndex);
        EXPECT_EQ(chain.InsertLink(1.0f, Vec3{}, Vec3{}, nullptr, kInkyBallJoint, 3), kInkyNoLink);
        EXPECT_EQ(chain.LinkCount(), 3);
        EXPECT_NE(OutOfMemoryFlag(), 0);
    }
    // A failed growth must leave the old records in place, and the append after it succeeds again.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(chain.Link(i)->origin.x, static_cast<float>(i));
    EXPECT_EQ(chain.AddEmptyLink(), 3);

    // A chain whose array could not be made gets one on its first append.
    std::unique_ptr<InkyChain> bare;
    {
        RefusingArrays refusing;
        // Built while arrays are refused, so the constructor has to live with a null array, and
        // the calls below must cope with it too. The pointer is declared outside the block so that
        // the chain can be used once memory is available again.
        bare = std::make_unique<InkyChain>();
        EXPECT_EQ(bare->links, nullptr);
        EXPECT_EQ(bare->AddEmptyLink(), kInkyNoLink);
        EXPECT_EQ(bare->LinkCount(), 0);
        EXPECT_FALSE(bare->IsOn());
    }
    EXPECT_EQ(bare->AddEmptyLink(), 0);

    // A shrink refused under the out-of-memory flag leaves a spare record,
    // which the next append reuses.
    OutOfMemoryFlag() = 1;
    // The chain goes from four links to three, but the array keeps its four records because it
    // could not be shrunk. The link count is therefore kept apart from the array's own count.
    EXPECT_EQ(chain.RemoveLink(0), 0);
    EXPECT_EQ(chain.LinkCount(), 3);
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(chain.AddLink(1.0f, Vec3{7, 0, 0}, Vec3{}, nullptr, kInkyBallJoint), 3);
    // Still 4 and not 5: the append filled the spare record at index 3. The origin below shows
    // that its old contents were overwritten.
    EXPECT_EQ(DynArray::Count(chain.links), 4);
    EXPECT_EQ(chain.Link(3)->origin.x, 7.0f);
}

}  // namespace
