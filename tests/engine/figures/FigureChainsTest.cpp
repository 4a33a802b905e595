/*
 * Checks how a figure keeps its chains: finding them by name, adding and removing links and goals,
 * and moving goals between two parents. A chain and its actors point at each other, links through
 * ikChain and the goal through ikChain2, so the tests look at both sides after each change. Scene
 * flags are cleared just before a call where the test needs to know what that call alone raised.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

// One leg under a root, laid out so that each part's end point is the next part's origin. The
// chain starts empty and off, so each test picks its own links and goal.
class FigureChainsTest : public FigureModelTest {
protected:
    void SetUp() override {
        FigureModelTest::SetUp();
        figure_ = NewFigure("Figure 1");
        root_ = NewRoot(figure_);
        thigh_ = NewPart(figure_, "lThigh", root_, {0.1f, 0.9f, 0.0f}, {0.1f, 0.5f, 0.0f});
        shin_ = NewPart(figure_, "lShin", thigh_, {0.1f, 0.5f, 0.0f}, {0.1f, 0.1f, 0.0f});
        foot_ = NewPart(figure_, "lFoot", shin_, {0.1f, 0.1f, 0.0f}, {0.1f, 0.0f, 0.1f});
        // AddInkyChain returns an index and GetInkyChain turns it into a pointer. This one takes
        // index 0, so a chain added by a test starts at 1.
        chain_ = figure_->GetInkyChain(figure_->AddInkyChain());
    }

    Figure* figure_ = nullptr;
    Actor* root_ = nullptr;
    Actor* thigh_ = nullptr;
    Actor* shin_ = nullptr;
    Actor* foot_ = nullptr;
    InkyChain* chain_ = nullptr;
};

TEST_F(FigureChainsTest, ChainsAreMadeAndFoundByInternalName) {
    const int32_t second = figure_->AddInkyChain();
    EXPECT_EQ(second, 1);
    EXPECT_EQ(figure_->InkyChainCount(), 2);
    figure_->GetInkyChain(second)->SetInternalName("rLeg");
    figure_->GetInkyChain(second)->SetName("lLeg");
    EXPECT_EQ(figure_->FindInkyChain("rLeg"), figure_->GetInkyChain(second));
    EXPECT_EQ(figure_->FindInkyChain("lLeg"), nullptr);  // the display name is not compared
    EXPECT_EQ(figure_->FindInkyChain("RLEG"), nullptr);
    // Valid indexes run from 0 to the count less one; with two chains, -1 and 2 are the nearest
    // values outside and both give null.
    EXPECT_EQ(figure_->GetInkyChain(-1), nullptr);
    EXPECT_EQ(figure_->GetInkyChain(2), nullptr);
    // SetInkyChainGoal writes the chain's side only, unlike AddActorToInkyChain with asGoal, which
    // also sets the actor's ikChain2 and parents.
    figure_->SetInkyChainGoal(second, foot_);
    EXPECT_EQ(figure_->GetInkyChain(second)->Goal(), foot_);
    EXPECT_EQ(foot_->ikChain2, nullptr);  // the actor's own fields are not touched
}

TEST_F(FigureChainsTest, ManyChainsAreFoundByTheFirstHolderOfTheirName) {
    // As a figure block reads its chains: each name looked up, then a chain
    // made and named.
    constexpr int32_t kChains = 30000;
    auto name = [](int32_t i) { return "c" + std::to_string(i); };
    chain_->SetInternalName(name(0).c_str());
    for (int32_t i = 1; i < kChains; ++i) {
        // A miss and a hit are asked for before each chain is added, so the lookup has to stay
        // right while the list grows and names change. Scanning from the start would cost about
        // 900 million name comparisons over the loop.
        ASSERT_EQ(figure_->FindInkyChain(name(i).c_str()), nullptr);
        ASSERT_EQ(figure_->FindInkyChain(name(i - 1).c_str()), figure_->GetInkyChain(i - 1));
        figure_->GetInkyChain(figure_->AddInkyChain())->SetInternalName(name(i).c_str());
    }
    for (int32_t i = 0; i < kChains; ++i) ASSERT_EQ(figure_->FindInkyChain(name(i).c_str()), figure_->GetInkyChain(i));

    // A second holder of a name is found once the first gives the name up;
    // an earlier chain taking a later one's name is found before it.
    const int32_t twin = figure_->AddInkyChain();
    // Chains 7 and 30000 now share "c7", and the lower index wins until chain 7 is renamed.
    figure_->GetInkyChain(twin)->SetInternalName("c7");
    EXPECT_EQ(figure_->FindInkyChain("c7"), figure_->GetInkyChain(7));
    figure_->GetInkyChain(7)->SetInternalName("moved");
    EXPECT_EQ(figure_->FindInkyChain("c7"), figure_->GetInkyChain(twin));
    EXPECT_EQ(figure_->FindInkyChain("moved"), figure_->GetInkyChain(7));
    // Both directions of a clash: chain 29999 takes "c3" but chain 3 comes first and keeps it,
    // while chain 5 takes "c29998" and now comes before chain 29998. The old names "c5" and
    // "c29999" are left without a holder.
    figure_->GetInkyChain(kChains - 1)->SetInternalName("c3");
    figure_->GetInkyChain(5)->SetInternalName(name(kChains - 2).c_str());
    EXPECT_EQ(figure_->FindInkyChain("c3"), figure_->GetInkyChain(3));
    EXPECT_EQ(figure_->FindInkyChain(name(kChains - 2).c_str()), figure_->GetInkyChain(5));
    EXPECT_EQ(figure_->FindInkyChain("c5"), nullptr);
    EXPECT_EQ(figure_->FindInkyChain(name(kChains - 1).c_str()), nullptr);
}

TEST_F(FigureChainsTest, ThreeLinksCarryFallingRawWeights) {
    for (Actor* a : {thigh_, shin_, foot_}) figure_->AddActorToInkyChain(chain_, a, false);
    ASSERT_EQ(chain_->LinkCount(), 3);
    // Each link weighs a fifth of the one before: 0.2, then 0.2 x 0.2 = 0.04, then 0.008. They are
    // raw because they are not scaled to add up to 1.
    const float expected[3] = {0.2f, 0.04f, 0.008f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(chain_->Link(i)->weight, expected[i]) << i;
        EXPECT_EQ(chain_->LinkActor(i)->ikChain, chain_);
    }
    // parentIndex is a position in the chain's own link list, with -1 for the first link.
    EXPECT_EQ(chain_->Link(0)->parentIndex, -1);
    EXPECT_EQ(chain_->Link(1)->parentIndex, 0);
    EXPECT_EQ(chain_->Link(2)->parentIndex, 1);
    // The last link refers to each earlier link, not just to its direct parent.
    EXPECT_TRUE(foot_->RefersTo(thigh_));
    EXPECT_TRUE(foot_->RefersTo(shin_));
}

TEST_F(FigureChainsTest, AddingAMemberAgainChangesNothing) {
    figure_->AddActorToInkyChain(chain_, thigh_, false);
    figure_->AddActorToInkyChain(chain_, shin_, false);
    figure_->AddActorToInkyChain(chain_, foot_, true);
    struct Case {
        const char* label;
        Actor* actor;
        bool asGoal;
    } cases[] = {{"link as link", thigh_, false}, {"link as goal", shin_, true}, {"goal as goal", foot_, true},
                 {"goal as link", foot_, false}};
    for (const Case& c : cases) {
        // Clearing the flags for each case means a zero afterwards proves that the repeated add
        // did not mark the scene.
        scene_->flags = 0;
        figure_->AddActorToInkyChain(chain_, c.actor, c.asGoal);
        EXPECT_EQ(chain_->LinkCount(), 2) << c.label;
        EXPECT_EQ(chain_->Goal(), foot_) << c.label;
        EXPECT_EQ(scene_->flags, 0u) << c.label;
    }
}

TEST_F(FigureChainsTest, ANewGoalDemotesTheOldOneToTheLastLink) {
    figure_->AddActorToInkyChain(chain_, thigh_, false);
    figure_->AddActorToInkyChain(chain_, shin_, true);
    EXPECT_EQ(shin_->ikChain2, chain_);
    // A goal remembers two parents: the body part it belongs to, here the thigh, and the actor it
    // hangs from when attached to its inky parent, here the root.
    EXPECT_EQ(shin_->nonInkyParent, thigh_);
    EXPECT_EQ(shin_->inkyParent, root_);
    EXPECT_TRUE(shin_->chainFlags & 1u);
    scene_->flags = 0;
    // The shin must lose its goal state as well as gain a link: ikChain2, both remembered parents
    // and the chainFlags bit are cleared, or it would count as link and goal at once.
    figure_->AddActorToInkyChain(chain_, foot_, true);
    EXPECT_EQ(chain_->Goal(), foot_);
    ASSERT_EQ(chain_->LinkCount(), 2);
    EXPECT_EQ(chain_->LinkActor(1), shin_);
    EXPECT_EQ(chain_->Link(1)->parentIndex, 0);
    EXPECT_EQ(shin_->ikChain, chain_);
    EXPECT_EQ(shin_->ikChain2, nullptr);
    EXPECT_EQ(shin_->inkyParent, nullptr);
    EXPECT_EQ(shin_->nonInkyParent, nullptr);
    EXPECT_FALSE(shin_->chainFlags & 1u);
    EXPECT_EQ(foot_->nonInkyParent, shin_);
    EXPECT_TRUE(scene_->flags & kSceneActorAdded);
}

TEST_F(FigureChainsTest, RemovingTheGoalPromotesTheLastLink) {
    for (Actor* a : {thigh_, shin_}) figure_->AddActorToInkyChain(chain_, a, false);
    figure_->AddActorToInkyChain(chain_, foot_, true);
    scene_->flags = 0;
    // The reverse of demotion: the last link leaves the list, so two links become one, and the
    // shin gets both parents as if it had been added as a goal.
    figure_->RemoveActorFromInkyChain(chain_, foot_);
    EXPECT_EQ(foot_->ikChain2, nullptr);
    EXPECT_FALSE(foot_->chainFlags & 1u);
    EXPECT_EQ(chain_->Goal(), shin_);
    EXPECT_EQ(chain_->LinkCount(), 1);
    EXPECT_EQ(shin_->ikChain, nullptr);
    EXPECT_EQ(shin_->ikChain2, chain_);
    EXPECT_EQ(shin_->nonInkyParent, thigh_);
    EXPECT_EQ(shin_->inkyParent, root_);
    EXPECT_TRUE(scene_->flags & kSceneStructureChanged);

    // Neither link nor goal: only the structure mark.
    scene_->flags = 0;
    figure_->RemoveActorFromInkyChain(chain_, foot_);
    EXPECT_EQ(chain_->Goal(), shin_);
    EXPECT_TRUE(scene_->flags & kSceneStructureChanged);
}

TEST_F(FigureChainsTest, ALinkIsBoundOnlyWhenItWasAdded) {
    for (Actor* a : {thigh_, shin_, foot_}) figure_->AddActorToInkyChain(chain_, a, false);
    Actor* toe = NewPart(figure_, "lToe", foot_);
    {
        RefusingArrays refusing;  // the chain's link array cannot grow past its room
        EXPECT_EQ(AddLinkIfAbsent(chain_, toe), kInkyNoLink);
        // The actor may be bound only after the link is stored; otherwise the toe would point at a
        // chain that does not list it.
        figure_->AddActorToInkyChain(chain_, toe, false);
    }
    EXPECT_EQ(chain_->LinkCount(), 3);
    EXPECT_EQ(chain_->FindLinkByActor(toe), kInkyNoLink);
    EXPECT_EQ(toe->ikChain, nullptr);
    // An actor already in the chain needs no room, so its existing index comes back: the shin is
    // the second link, index 1.
    EXPECT_EQ(AddLinkIfAbsent(chain_, shin_), 1);
}

TEST_F(FigureChainsTest, GoalRotationsAreClampedWhileTheChainIsOff) {
    figure_->AddActorToInkyChain(chain_, thigh_, false);
    figure_->AddActorToInkyChain(chain_, foot_, true);
    foot_->CreateTransformChannels(nullptr);
    // Counts the clamp flags on the three rotation channels, two per channel, so fully clamped
    // reads 6 and free reads 0.
    auto clamps = [&] {
        int32_t on = 0;
        for (int32_t kind = 1; kind <= 3; ++kind) {
            Channel* c = foot_->FindChannelByKind(kind);
            on += c->clampMin + c->clampMax;
        }
        return on;
    };
    // Starting from 0 shows that the 6 below comes from UpdateInkyGoalChannels.
    Figure::SetGoalRotationClamping(foot_, false);
    ASSERT_EQ(clamps(), 0);
    figure_->UpdateInkyGoalChannels();  // the chain is off
    EXPECT_EQ(clamps(), 6);
    chain_->SetOn(1);
    figure_->UpdateInkyGoalChannels();
    EXPECT_EQ(clamps(), 0);
    Figure::SetGoalRotationClamping(nullptr, true);  // ignored
}

TEST_F(FigureChainsTest, GoalsMoveBetweenTheirTwoParents) {
    figure_->AddActorToInkyChain(chain_, thigh_, false);
    figure_->AddActorToInkyChain(chain_, shin_, false);
    figure_->AddActorToInkyChain(chain_, foot_, true);
    // A null chain applies the move to the figure's chains in general; a given chain limits it to
    // that one.
    figure_->AttachGoalsToInkyParents(nullptr);
    EXPECT_EQ(foot_->parent, root_);
    figure_->AttachGoalsToNonInkyParents(chain_, true);  // keepParents: nothing moves
    EXPECT_EQ(foot_->parent, root_);
    figure_->AttachGoalsToNonInkyParents(nullptr, false);
    EXPECT_EQ(foot_->parent, shin_);
    figure_->AttachGoalsToInkyParents(chain_);
    EXPECT_EQ(foot_->parent, root_);
}

TEST_F(FigureChainsTest, ADeletedMemberLeavesItsChains) {
    figure_->AddActorToInkyChain(chain_, thigh_, false);
    figure_->AddActorToInkyChain(chain_, shin_, false);
    chain_->SetOn(1);
    figure_->AddActorToInkyChain(chain_, foot_, true);
    // Deleting the goal leaves the chain without one. Unlike RemoveActorFromInkyChain, it does not
    // promote the last link: the shin is still a link until its own deletion takes the count from
    // 2 to 1.
    delete foot_;
    EXPECT_EQ(chain_->Goal(), nullptr);
    shin_->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
    delete shin_;
    EXPECT_EQ(chain_->LinkCount(), 1);
    EXPECT_EQ(chain_->FindLinkByActor(shin_), kInkyNoLink);
    // A chain with links but no goal must still let the solve finish and clear the stale mark.
    figure_->chainsStale = 1;
    figure_->SolveInkyChains(nullptr);  // nothing left to reach for
    EXPECT_EQ(figure_->chainsStale, 0);
}

}  // namespace
