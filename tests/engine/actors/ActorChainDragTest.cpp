// Chain drags: linking the chain, the stages of one step, the commit into
// the rotation channels, and whole drags run through the scene's update
// passes.
#include <cmath>

#include "engine/actors/ActorState.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/FigureTestSupport.h"

void RunActorUpdatePasses(Scene* scene);

namespace {

float Distance(const Vec3& a, const Vec3& b) { return Vec3Length(Vec3Sub(a, b)); }

// A part with the transform channels and the origin channels that make its
// rotations turn about origin.
class ChainDragTest : public FigureModelTest {
protected:
    void TearDown() override {
        GetSceneState().DraggedChainActor = nullptr;
        GetSceneState().ChainStepStage = 0;
        GetActorState().CurrentActor = nullptr;
        FigureModelTest::TearDown();
    }
    Actor* Limb(Figure* f, const char* name, Actor* parent, Vec3 origin, Vec3 end) {
        Actor* a = NewPart(f, name, parent, origin, end);
        a->CreateTransformChannels(nullptr);
        a->CreateOriginChannels(origin);
        a->endPoint = end;
        a->endPointCopy = end;
        return a;
    }
    // A lone part in the chain with identity transforms, its joint points
    // in the world as they are in its own space.
    Actor* Single(const char* name, Vec3 origin, Vec3 end) {
        Actor* a = NewPart(nullptr, name, nullptr, origin, end);
        a->inChain = 1;
        a->worldOrigin = origin;
        a->worldEndPoint = end;
        a->startWorldOrigin = origin;
        a->startWorldEndPoint = end;
        a->chainAnchor = origin;
        return a;
    }
    // What the host does between drag steps: its redraw puts every part's
    // world origin where the transforms now carry it.
    static void Redraw(std::initializer_list<Actor*> parts) {
        for (Actor* a : parts) a->DeformForDraw(nullptr);
    }
    static Vec3 WorldEnd(const Actor* a) { return WorldPoint(a->endPoint, a->vertexWorldMatrix); }
    static Vec3 WorldOrigin(const Actor* a) { return WorldPoint(a->origin, a->vertexWorldMatrix); }
    static float Rotation(const Actor* a, int32_t kind) { return a->FindChannelByKind(kind)->value; }
};

TEST_F(ChainDragTest, DerivativeTurnsByAUnitAxisAndAtMostTheCappedAngle) {
    // A part from (0, 0, 0) to (1, 0, 0); the goal direction at the given
    // angle in the xy plane (or straight along / behind the axis). The turn
    // is 0.8 of the angle, the angle capped at arccos(0.8) = 0.6435 rad; in
    // stages 1 and 2 the matrix turns by half of it.
    struct Case {
        const char* label;
        Vec3 goal;
        int32_t stage;
        float angleStep;  // radians
        Vec3 axis;
        float matrixAngle;  // radians, of the motion matrix about z
    };
    const double capped = 0.8 * std::acos(0.8);
    const Case cases[] = {
        {"goal on the axis", {3.0f, 0.0f, 0.0f}, 3, 0.0f, {0, 0, 1}, 0.0f},
        {"goal straight behind", {-3.0f, 0.0f, 0.0f}, 3, 0.0f, {0, 0, 1}, 0.0f},
        {"0.3 rad, full stage", {2.0f * std::cos(0.3f), 2.0f * std::sin(0.3f), 0.0f}, 3, 0.24f, {0, 0, 1}, 0.24f},
        {"0.3 rad, half stage", {2.0f * std::cos(0.3f), 2.0f * std::sin(0.3f), 0.0f}, 1, 0.24f, {0, 0, 1}, 0.12f},
        {"45 degrees, capped", {2.0f, 2.0f, 0.0f}, 4, static_cast<float>(capped), {0, 0, 1},
         static_cast<float>(capped)},
        {"below the axis, capped", {0.0f, -5.0f, 0.0f}, 2, static_cast<float>(capped), {0, 0, -1},
         static_cast<float>(-capped / 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Single("part", {0, 0, 0}, {1, 0, 0});
        a->chainGoal = c.goal;
        GetSceneState().ChainStepStage = c.stage;
        a->ComputeChainDerivative();
        EXPECT_NEAR(a->chainAngleStep, c.angleStep, 1e-5f);
        EXPECT_NEAR(Vec3Length(a->chainAxis), 1.0f, 1e-5f);  // a unit axis, so the turn is rigid
        EXPECT_NEAR(a->chainAxis.z, c.axis.z, 1e-5f);
        EXPECT_NEAR(a->motionMatrix[0], std::cos(c.matrixAngle), 1e-3f);
        EXPECT_NEAR(a->motionMatrix[1], std::sin(c.matrixAngle), 1e-3f);
        EXPECT_NEAR(a->motionMatrix[10], 1.0f, 1e-5f);
        // The pull: (goal - end) + (anchor - origin), times 0.15.
        EXPECT_NEAR(a->chainTranslationStep.x, (c.goal.x - 1.0f) * 0.15f, 1e-6f);
        EXPECT_NEAR(a->chainTranslationStep.y, c.goal.y * 0.15f, 1e-6f);
    }
}

TEST_F(ChainDragTest, TheTurnPivotsAboutTheOriginAndTheTrialStepMovesThePoints) {
    // A part from (1, 0, 0) to (2, 0, 0), the goal a quarter turn up at
    // (1, 1, 0): capped turn 0.5148 rad about +z about the origin.
    Actor* a = Single("part", {1, 0, 0}, {2, 0, 0});
    a->chainGoal = {1, 1, 0};
    GetSceneState().ChainStepStage = 3;
    a->ComputeChainDerivative();
    const Vec3 pivot = WorldPoint(Vec3{1, 0, 0}, a->motionMatrix);
    EXPECT_NEAR(pivot.x, 1.0f, 1e-5f);
    EXPECT_NEAR(pivot.y, 0.0f, 1e-5f);
    a->ApplyChainDerivative();
    // Full stage: the end turns to (1 + cos t, sin t) and both points move
    // by the pull ((1, 1) - (2, 0)) * 0.15 = (-0.15, 0.15).
    const float t = static_cast<float>(0.8 * std::acos(0.8));
    EXPECT_NEAR(a->worldOrigin.x, 0.85f, 1e-5f);
    EXPECT_NEAR(a->worldOrigin.y, 0.15f, 1e-5f);
    EXPECT_NEAR(a->worldEndPoint.x, 1.0f + std::cos(t) - 0.15f, 1e-3f);
    EXPECT_NEAR(a->worldEndPoint.y, std::sin(t) + 0.15f, 1e-3f);
    EXPECT_NEAR(Distance(a->worldOrigin, a->worldEndPoint), 1.0f, 1e-4f);
}

TEST_F(ChainDragTest, AccumulationWeighsTheStages) {
    struct Case {
        int32_t stage;
        float weight;
    };
    const Case cases[] = {{1, 1.0f / 6}, {2, 1.0f / 3}, {3, 1.0f / 3}, {4, 1.0f / 6}, {0, 0.0f}, {5, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        Actor* a = Single("part", {0, 0, 0}, {1, 0, 0});
        a->chainTranslation = {1, 2, 3};
        a->chainAngle = 0.5f;
        a->chainTranslationStep = {6, 12, -6};
        a->chainAngleStep = 0.6f;
        GetSceneState().ChainStepStage = c.stage;
        a->Rk4Accumulate();
        EXPECT_FLOAT_EQ(a->chainTranslation.x, 1.0f + 6 * c.weight);
        EXPECT_FLOAT_EQ(a->chainTranslation.y, 2.0f + 12 * c.weight);
        EXPECT_FLOAT_EQ(a->chainTranslation.z, 3.0f - 6 * c.weight);
        EXPECT_FLOAT_EQ(a->chainAngle, 0.5f + 0.6f * c.weight);
        a->TakeChainState();  // a single full step instead
        EXPECT_EQ(a->chainTranslation.y, 12.0f);
        EXPECT_EQ(a->chainAngle, 0.6f);
    }
}

TEST_F(ChainDragTest, ALockedPartMovesOnlyAsTheCurrentActor) {
    // The goal a quarter turn away. A lock byte of 2 counts as unlocked in
    // the derivative (which compares with 1) and as locked in the trial
    // step (which compares with non-zero).
    struct Case {
        const char* label;
        uint8_t lock;
        bool current;
        bool turns;  // the derivative is computed
        bool moves;  // the trial step moves the points
        bool lockedCurrent;
    };
    const Case cases[] = {
        {"unlocked", 0, false, true, true, false},
        {"locked", 1, false, false, false, false},
        {"locked, current", 1, true, true, true, true},
        {"lock byte 2", 2, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Single("part", {0, 0, 0}, {1, 0, 0});
        a->dynamicsLock = c.lock;
        GetActorState().CurrentActor = c.current ? a : nullptr;
        a->chainGoal = {0, 2, 0};
        GetSceneState().ChainStepStage = 3;
        a->ComputeChainDerivative();
        EXPECT_EQ(a->chainAngleStep != 0.0f, c.turns);
        a->ApplyChainDerivative();
        EXPECT_EQ(a->worldEndPoint.y != 0.0f, c.moves);
        EXPECT_EQ(a->IsLockedCurrent(false), c.lockedCurrent);
        EXPECT_EQ(a->IsLockedCurrent(true), c.lockedCurrent);  // the argument is not read
    }
}

TEST_F(ChainDragTest, LinkingMarksTheLimbUpToItsAnchor) {
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    Actor* collar = NewPart(f, "lCollar", root);
    Actor* shoulder = NewPart(f, "lShldr", collar);
    Actor* forearm = NewPart(f, "lForeArm", shoulder);
    Actor* hand = NewPart(f, "lHand", forearm);
    hand->chainChild = root;  // stale, cleared

    hand->LinkDynamicsChain();
    // The part just below the figure's root anchors the chain and is locked.
    for (Actor* a : {hand, forearm, shoulder, collar}) EXPECT_EQ(a->inChain, 1) << a->internalName;
    EXPECT_EQ(root->inChain, 0);
    EXPECT_EQ(hand->chainChild, nullptr);
    EXPECT_EQ(forearm->chainChild, hand);
    EXPECT_EQ(shoulder->chainChild, forearm);
    EXPECT_EQ(collar->chainChild, shoulder);
    EXPECT_EQ(collar->dynamicsLock, 1);
    EXPECT_EQ(shoulder->dynamicsLock, 0);

    // A locked part stops the walk before it reaches the root.
    for (Actor* a : {hand, forearm, shoulder, collar}) a->inChain = 0;
    collar->dynamicsLock = 0;
    shoulder->dynamicsLock = 1;
    hand->LinkDynamicsChain();
    EXPECT_EQ(shoulder->inChain, 1);
    EXPECT_EQ(collar->inChain, 0);
    EXPECT_EQ(collar->dynamicsLock, 0);

    // A collar whose parent is its inverse-kinematics parent is no anchor:
    // the walk goes on past the root to "UNIVERSE", which has no parent.
    shoulder->dynamicsLock = 0;
    collar->inkyParent = root;
    hand->LinkDynamicsChain();
    EXPECT_EQ(collar->dynamicsLock, 0);
    EXPECT_EQ(root->inChain, 1);
    EXPECT_EQ(root->chainChild, collar);
    EXPECT_EQ(universe_->inChain, 1);
    EXPECT_EQ(universe_->chainChild, root);
    EXPECT_EQ(root->dynamicsLock, 0);
}

TEST_F(ChainDragTest, ADeepLimbLinksWithoutRecursion) {
    // Thousands of parts below each other, no figure: the walk marks every
    // one up to the top, which has no parent.
    constexpr int kDepth = 5000;
    Actor* top = NewPart(nullptr, "top", nullptr);
    Actor* below = top;
    for (int k = 0; k < kDepth; ++k) below = NewPart(nullptr, "link", below);
    below->LinkDynamicsChain();
    int marked = 0;
    for (Actor* a = below; a; a = a->parent) marked += a->inChain;
    EXPECT_EQ(marked, kDepth + 2);  // the links, the top and "UNIVERSE"
    EXPECT_EQ(top->chainChild->parent, top);
}

TEST_F(ChainDragTest, TheDragGoalStartsFromTheEndPointAndTellsTheOwner) {
    RecordingOwner owner;
    scene_->owner = &owner;
    Figure* f = NewFigure("Figure 1");
    Actor* root = NewRoot(f);
    // A forearm takes its end from its body-part child; a hand (or a hip)
    // keeps its own end point although it has a child.
    struct Case {
        const char* name;
        Vec3 goal;
    };
    const Case cases[] = {{"lForeArm", {5.5f, 5.0f, 5.0f}}, {"lHand", {1.5f, 0.0f, 0.0f}}, {"hip", {1.5f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Actor* part = NewPart(f, c.name, root, {0, 0, 0}, {1, 0, 0});
        NewPart(f, "finger", part, {5, 5, 5});
        const Vec3 offset{0.5f, 0.0f, 0.0f};
        owner.sceneMessages.clear();
        part->DragDynamicsGoal(&offset);
        EXPECT_EQ(owner.SceneMessageNumbers(), (std::vector<int32_t>{1070}));
        EXPECT_EQ(GetSceneState().DraggedChainActor, part);
        EXPECT_FLOAT_EQ(part->chainGoal.x, c.goal.x);
        EXPECT_FLOAT_EQ(part->chainGoal.y, c.goal.y);
        EXPECT_FLOAT_EQ(part->chainGoal.z, c.goal.z);
        EXPECT_FLOAT_EQ(part->endPoint.x, 1.0f);  // put back
        EXPECT_FLOAT_EQ(part->endPoint.y, 0.0f);
    }
    scene_->owner = nullptr;
}

TEST_F(ChainDragTest, TheCommitWritesTheMotionIntoTheRotationChannels) {
    const float theta = 20.0f;
    struct Case {
        const char* label;
        bool oriented;
        float x, y, z;  // degrees
    };
    // A turn of 20 degrees about x. Oriented by a quarter turn about z
    // (x to y), the same turn reads in the oriented frame as a turn about
    // y: the y axis stays, and z goes to cos(20) z + sin(20) x.
    const Case cases[] = {{"plain", false, theta, 0.0f, 0.0f}, {"oriented", true, 0.0f, theta, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actor* a = Single("part", {0, 0, 0}, {1, 0, 0});
        a->CreateTransformChannels(nullptr);
        if (c.oriented) {
            a->flags |= kActorOrientation;
            a->orientationMatrix = QuarterTurn('z');
            MatTranspose(a->orientationMatrix, a->inverseOrientationMatrix);
        }
        MatRotateAxis('x', theta * kDegToRad, a->motionMatrix);
        a->endPointCopy = {0.5f, 0.0f, 0.0f};
        CommitActorChainMotion(a);
        EXPECT_NEAR(Rotation(a, kKindRotateX), c.x, 1e-3f);
        EXPECT_NEAR(Rotation(a, kKindRotateX + 1), c.y, 1e-3f);
        EXPECT_NEAR(Rotation(a, kKindRotateZ), c.z, 1e-3f);
        EXPECT_EQ(a->endPoint.x, 0.5f);
    }
    CommitActorChainMotion(nullptr);  // nothing
    // A part out of the chain keeps its channels.
    Actor* out = Single("out", {0, 0, 0}, {1, 0, 0});
    out->CreateTransformChannels(nullptr);
    out->inChain = 0;
    MatRotateAxis('x', theta * kDegToRad, out->motionMatrix);
    CommitActorChainMotion(out);
    EXPECT_EQ(Rotation(out, kKindRotateX), 0.0f);
}

// An arm below a chest: BODY (root) - chest - lShldr - lForeArm - lHand,
// along x. The chest sits just below the root, so it anchors the chain.
class ArmDragTest : public ChainDragTest {
protected:
    void SetUp() override {
        ChainDragTest::SetUp();
        figure_ = NewFigure("Figure 1");
        Actor* root = NewRoot(figure_);
        chest_ = Limb(figure_, "chest", root, {0, 0, 0}, {0.2f, 0, 0});
        shoulder_ = Limb(figure_, "lShldr", chest_, {0.2f, 0, 0}, {0.5f, 0, 0});
        forearm_ = Limb(figure_, "lForeArm", shoulder_, {0.5f, 0, 0}, {0.8f, 0, 0});
        hand_ = Limb(figure_, "lHand", forearm_, {0.8f, 0, 0}, {0.95f, 0, 0});
        root->UpdateHierarchy();
        scene_->currentFigure = figure_;
        GetActorState().CurrentActor = hand_;
        Redraw({chest_, shoulder_, forearm_, hand_});
    }
    Figure* figure_ = nullptr;
    Actor* chest_ = nullptr;
    Actor* shoulder_ = nullptr;
    Actor* forearm_ = nullptr;
    Actor* hand_ = nullptr;
};

TEST_F(ArmDragTest, DraggingTheHandBringsItsEndToTheGoalWithRigidTurns) {
    // The goal 0.2 back and 0.3 up from the hand's end (0.95, 0, 0): within
    // reach, 0.63 from the shoulder joint for an arm 0.75 long.
    const Vec3 offset{-0.2f, 0.3f, 0.0f};
    hand_->DragDynamicsGoal(&offset);
    const Vec3 goal{0.75f, 0.3f, 0.0f};
    ASSERT_NEAR(Distance(hand_->chainGoal, goal), 0.0f, 1e-6f);
    const float lengths[3] = {0.3f, 0.3f, 0.15f};
    const float start = Distance(WorldEnd(hand_), goal);
    for (int step = 0; step < 60; ++step) {
        RunActorUpdatePasses(scene_.get());
        // The moved joint points keep every part's length.
        int k = 0;
        for (Actor* a : {shoulder_, forearm_, hand_})
            EXPECT_NEAR(Distance(a->worldOrigin, a->worldEndPoint), lengths[k++], 1e-4f) << a->internalName;
        // The shoulder's parent does not move, so its committed rotation
        // points it exactly where the step turned it.
        const Vec3 moved = Vec3Normalized(Vec3Sub(shoulder_->worldEndPoint, shoulder_->worldOrigin));
        const Vec3 posed = Vec3Normalized(Vec3Sub(WorldEnd(shoulder_), WorldOrigin(shoulder_)));
        EXPECT_NEAR(Vec3Dot(moved, posed), 1.0f, 1e-5f);
        Redraw({chest_, shoulder_, forearm_, hand_});
    }
    EXPECT_EQ(chest_->dynamicsLock, 1);
    EXPECT_LT(Distance(WorldEnd(hand_), goal), start * 0.1f);
    // The anchored joint stays; the posed parts keep their lengths; the
    // channels alone reproduce the pose.
    EXPECT_NEAR(Distance(WorldOrigin(shoulder_), Vec3{0.2f, 0, 0}), 0.0f, 1e-5f);
    EXPECT_NEAR(Distance(WorldEnd(chest_), Vec3{0.2f, 0, 0}), 0.0f, 1e-6f);
    const Vec3 end = WorldEnd(hand_);
    figure_->rootActor->UpdateHierarchy();
    EXPECT_NEAR(Distance(WorldEnd(hand_), end), 0.0f, 1e-6f);
    EXPECT_NEAR(Distance(WorldOrigin(forearm_), WorldEnd(shoulder_)), 0.0f, 1e-5f);
    EXPECT_NEAR(Distance(WorldOrigin(hand_), WorldEnd(forearm_)), 0.0f, 1e-5f);
    EXPECT_NE(Rotation(shoulder_, kKindRotateZ), 0.0f);
    for (Actor* a : {shoulder_, forearm_, hand_}) EXPECT_EQ(a->endPoint.x, a->endPointCopy.x);
}

TEST_F(ArmDragTest, ALockedForearmHoldsUnlessItIsTheCurrentActor) {
    const Vec3 offset{-0.2f, 0.3f, 0.0f};
    forearm_->dynamicsLock = 1;
    hand_->DragDynamicsGoal(&offset);
    for (int step = 0; step < 5; ++step) {
        RunActorUpdatePasses(scene_.get());
        Redraw({chest_, shoulder_, forearm_, hand_});
    }
    // The chain is the hand and the locked forearm: the shoulder is out of
    // it, and the forearm keeps its pose.
    EXPECT_EQ(shoulder_->inChain, 0);
    EXPECT_EQ(Rotation(forearm_, kKindRotateZ), 0.0f);
    EXPECT_NE(Rotation(hand_, kKindRotateZ), 0.0f);

    GetActorState().CurrentActor = forearm_;
    RunActorUpdatePasses(scene_.get());
    EXPECT_NE(Rotation(forearm_, kKindRotateZ), 0.0f);
}

}  // namespace
