/*
 * Checks solving a leg chain towards its goal and switching the chain on and off. A solve runs
 * only when chainsStale is set and the goal hangs away from the limb; it turns the links and then
 * clears the mark. Switching walks the keyed frames, moves the goal between its two parents and
 * reports to the figure's owner. The fixture therefore records both the visited frames and the
 * owner's messages.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actors/ActorKinds.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

// A figure root that notes the frame at every linked-channel update (the
// switching loops run one per visited frame).
class FrameNotingRoot : public JointPart {
public:
    using JointPart::JointPart;
    // Replaces the real update with a note of the current frame, cut to a whole number, so the
    // list shows which frames were visited and in what order.
    void UpdateLinkedChannels(bool, int32_t) override {
        frames.push_back(static_cast<int32_t>(CurrentMovieInfo()->GetCurrentFrame()));
    }
    std::vector<int32_t> frames;
};

// A leg: thigh from (0, 1, 0) to (0, 0.5, 0), shin to (0, 0, 0), and a foot
// goal; the chain is on.
class FigureIkTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1", &owner_);
        root_ = NewPart<FrameNotingRoot>(figure_, "BODY", nullptr);
        // Set by hand because this root is made by NewPart, to get the frame-noting type.
        figure_->rootActor = root_;
        thigh_ = NewPart(figure_, "lThigh", root_, {0.0f, 1.0f, 0.0f}, {0.0f, 0.5f, 0.0f});
        shin_ = NewPart(figure_, "lShin", thigh_, {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f});
        foot_ = NewPart(figure_, "lFoot", shin_, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.1f});
        for (Actor* a : {thigh_, shin_, foot_}) a->CreateTransformChannels(nullptr);
        chain_ = figure_->GetInkyChain(figure_->AddInkyChain());
        figure_->AddActorToInkyChain(chain_, thigh_, false);
        figure_->AddActorToInkyChain(chain_, shin_, false);
        // The chain is on before the goal is added, so the goal hangs from the root at once, as
        // the assertion below requires.
        chain_->SetOn(1);
        figure_->AddActorToInkyChain(chain_, foot_, true);
        ASSERT_EQ(foot_->parent, root_);
        // Hanging the goal from the root keyed it at every frame to keep its
        // pose; the tests start from a goal without animation.
        ForEachChannelIn(foot_->channels, [](Channel* c) {
            // Left in place, those keys would add frames to the visits that the switching tests
            // list exactly.
            if (c->keyTrack) c->keyTrack->KeepFirstKeyOnly();
        });
        // Drops the messages sent during set-up, so each test sees its own alone.
        owner_.figureMessages.clear();
    }
    // Puts the goal at a world position through both of its matrices. It also sets chainsStale,
    // without which SolveInkyChains does nothing.
    void PlaceGoal(float x, float y, float z) {
        foot_->worldMatrix = foot_->vertexWorldMatrix = Translation(x, y, z);
        foot_->SetUpdatePending(1);
        figure_->chainsStale = 1;
    }
    std::vector<int32_t> FigureMessages() const {
        std::vector<int32_t> numbers;
        for (const auto& m : owner_.figureMessages) numbers.push_back(m.second);
        return numbers;
    }

    RecordingOwner owner_;
    Figure* figure_ = nullptr;
    FrameNotingRoot* root_ = nullptr;
    Actor* thigh_ = nullptr;
    Actor* shin_ = nullptr;
    Actor* foot_ = nullptr;
    InkyChain* chain_ = nullptr;
};

TEST_F(FigureIkTest, ALegReachesItsGoal) {
    // The goal is within reach: from the thigh's top at (0, 1, 0) it is about 0.85 away, and the
    // two links measure 1.0 together, so the knee has to bend.
    PlaceGoal(0.3f, 0.2f, 0.0f);
    figure_->SolveInkyChains(nullptr);
    const Vec3 end = WorldPoint(shin_->endPoint, shin_->worldMatrix);
    EXPECT_NEAR(end.x, 0.3f, 0.004f);
    EXPECT_NEAR(end.y, 0.2f, 0.004f);
    EXPECT_NEAR(end.z, 0.0f, 0.004f);
    // The joint between the links stays joined.
    const Vec3 knee = WorldPoint(thigh_->endPoint, thigh_->worldMatrix);
    const Vec3 shinTop = WorldPoint(shin_->origin, shin_->worldMatrix);
    EXPECT_NEAR(knee.x, shinTop.x, 1e-4f);
    EXPECT_NEAR(knee.y, shinTop.y, 1e-4f);
    EXPECT_EQ(figure_->chainsStale, 0);
}

TEST_F(FigureIkTest, NothingIsSolvedWhileTheChainsAreNotStale) {
    PlaceGoal(0.3f, 0.2f, 0.0f);
    // Takes back the mark that PlaceGoal set; the tolerance of 0 below then demands an untouched
    // matrix.
    figure_->chainsStale = 0;
    const Matrix4 before = shin_->worldMatrix;
    figure_->SolveInkyChains(nullptr);
    EXPECT_TRUE(MatricesNear(shin_->worldMatrix, before, 0.0f));
}

TEST_F(FigureIkTest, AGoalOnItsOwnParentIsNotSolved) {
    // Under the shin, the goal would be carried along by the very limb it should guide. PlaceGoal
    // still marks the chains stale, so the parent alone is what stops the solve.
    figure_->AttachGoalsToNonInkyParents(chain_, false);
    ASSERT_EQ(foot_->parent, shin_);
    PlaceGoal(0.3f, 0.2f, 0.0f);
    const Matrix4 before = shin_->worldMatrix;
    figure_->SolveInkyChains(nullptr);
    EXPECT_TRUE(MatricesNear(shin_->worldMatrix, before, 0.0f));
}

TEST_F(FigureIkTest, WithLimitsThePoseIsClampedAndTheGoalReplaced) {
    for (Actor* a : {thigh_, shin_}) {
        for (int32_t kind = 1; kind <= 3; ++kind) {
            Channel* c = a->FindChannelByKind(kind);
            c->SetMin(-10.0f);
            c->SetMax(10.0f);
        }
    }
    // The channel ranges count only while this switch is on. The goal is about 0.72 from the
    // thigh's top, within the leg's length of 1.0, so it is the limits that keep the foot from it.
    GetSceneState().UseLimits = 1;
    PlaceGoal(0.6f, 0.6f, 0.0f);
    figure_->SolveInkyChains(nullptr);
    GetSceneState().UseLimits = 0;
    // The limbs may turn 10 degrees at most: the end stays near the rest
    // pose, far from the goal.
    const Vec3 end = WorldPoint(shin_->endPoint, shin_->vertexWorldMatrix);
    // With both joints turned 10 degrees the same way, x reaches 0.5 sin 10 + 0.5 sin 20, about
    // 0.26, and y rises to about 0.04, so both bounds leave some room.
    EXPECT_LT(end.x, 0.3f);
    EXPECT_LT(end.y, 0.2f);
    // The goal sits on the end of its own parent, the shin.
    const Vec3 goalOrigin = WorldPoint(foot_->origin, foot_->vertexWorldMatrix);
    EXPECT_NEAR(goalOrigin.x, end.x, 1e-4f);
    EXPECT_NEAR(goalOrigin.y, end.y, 1e-4f);
    EXPECT_NEAR(goalOrigin.z, end.z, 1e-4f);
}

TEST_F(FigureIkTest, SwitchingOffVisitsTheKeyFramesAndComesBack) {
    Channel* bend = thigh_->FindChannelByKind(1);
    // Together with the key kept at frame 0, these give the visits 0, 10 and 25. Frame 5, the
    // current one, has no key and is only returned to at the end.
    bend->keyTrack->AddKey(10);
    bend->keyTrack->AddKey(25);
    scene_->movieInfo->SetCurrentFrame(5.0f, 0, false);
    figure_->TurnInkyChainOff(chain_, false, true, 0);
    EXPECT_EQ(root_->frames, (std::vector<int32_t>{0, 10, 25}));
    EXPECT_FLOAT_EQ(scene_->movieInfo->GetCurrentFrame(), 5.0f);
    EXPECT_FALSE(chain_->IsOn());
    // The running flag and the scene's update hold must both be back at rest after the walk, or
    // later updates would behave as if it were still going on.
    EXPECT_EQ(chain_->flags & kInkyRunningFrames, 0u);
    EXPECT_EQ(foot_->parent, shin_);  // on its own parent now
    EXPECT_EQ(FigureMessages(), (std::vector<int32_t>{1117, 1288}));
    EXPECT_EQ(GetSceneState().SceneUpdateHold, 0);

    // Off again: nothing happens and nothing is said.
    owner_.figureMessages.clear();
    root_->frames.clear();
    figure_->TurnInkyChainOff(chain_, false, true, 0);
    EXPECT_TRUE(owner_.figureMessages.empty());
    EXPECT_TRUE(root_->frames.empty());

    // Switching on walks the same keyed frames, but hangs the goal from the root again.
    figure_->TurnInkyChainOn(chain_, false);
    EXPECT_TRUE(chain_->IsOn());
    EXPECT_EQ(foot_->parent, root_);
    EXPECT_EQ(root_->frames, (std::vector<int32_t>{0, 10, 25}));
    EXPECT_FLOAT_EQ(scene_->movieInfo->GetCurrentFrame(), 5.0f);
    owner_.figureMessages.clear();
    figure_->TurnInkyChainOn(chain_, false);
    EXPECT_TRUE(owner_.figureMessages.empty());
}

TEST_F(FigureIkTest, WithoutKeysOnlyFrameZeroIsVisited) {
    figure_->TurnInkyChainOff(chain_, true, true, 0);
    // With single keys left on the goal and none added to the links, the walk has no later frame
    // to go to.
    EXPECT_EQ(root_->frames, std::vector<int32_t>{0});
    EXPECT_EQ(foot_->parent, root_);  // keepGoalParents
}

TEST_F(FigureIkTest, AMovieWithoutFramesEndsTheLoop) {
    // With no frames there is no next key to move to, so the loop has to stop by itself; one visit
    // at most is accepted, and the chain still ends up off.
    scene_->movieInfo->frameCount = 0;
    figure_->TurnInkyChainOff(chain_, false, true, 0);
    EXPECT_FALSE(chain_->IsOn());
    EXPECT_LE(root_->frames.size(), 1u);
}

TEST_F(FigureIkTest, ToggleByIndex) {
    // One chain exists, so index 1 is the first one out of range.
    figure_->ToggleInkyChain(1, 0, 0);  // the count: nothing
    EXPECT_TRUE(owner_.figureMessages.empty());
    EXPECT_TRUE(chain_->IsOn());
    figure_->ToggleInkyChain(0, 0, 0);
    EXPECT_FALSE(chain_->IsOn());
    // Compared with a direct switch-off, which sends 1117 and 1288, the toggle adds one more 1117
    // and a closing 1094.
    EXPECT_EQ(FigureMessages(), (std::vector<int32_t>{1117, 1117, 1288, 1094}));
    figure_->ToggleInkyChain(0, 0, 0);
    EXPECT_TRUE(chain_->IsOn());
    figure_->TurnAllInkyChainsOff();
    EXPECT_FALSE(chain_->IsOn());
}

TEST_F(FigureIkTest, ChainRelatedActors) {
    Actor* stranger = NewPart(figure_, "rThigh", root_);
    EXPECT_TRUE(IsChainRelatedActor(shin_, shin_));
    EXPECT_TRUE(IsChainRelatedActor(root_, shin_));   // an ancestor
    // The foot is the goal of the thigh's chain and so refers to its links, although it is neither
    // an ancestor of the thigh nor the thigh itself.
    EXPECT_TRUE(IsChainRelatedActor(foot_, thigh_));  // refers to the link
    // Sharing the root as parent is not enough: the stranger is not above the shin and has no tie
    // to the chain.
    EXPECT_FALSE(IsChainRelatedActor(stranger, shin_));
    EXPECT_FALSE(IsChainRelatedActor(nullptr, shin_));
}

}  // namespace
