/*
 * Checks how an actor takes values worked out from something else: its mass from a density, its
 * orientation from a point-at target, and its channel values from a figure's balance. The tests
 * write the input fields and channels directly, run a single step such as ApplyPointAt or
 * SolveBalance, and read the result from the vertex world matrix or the channels. Channels keep
 * their values between table rows, so the balance loops zero them before solving.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Light.h"
#include "tests/engine/figures/FigureTestSupport.h"

namespace {

class JointLight : public WorldPoints<Light> {
public:
    using WorldPoints<Light>::WorldPoints;
};

class ActorConformTest : public FigureModelTest {
protected:
    // The world direction of a local direction through the actor's vertex
    // world matrix.
    static Vec3 WorldDirection(const Actor* a, const Vec3& local) {
        // Subtracting the transformed origin cancels the translation, and normalizing cancels
        // uniform scale, so what remains is the rotation's effect on the direction.
        return Vec3Normalized(Vec3Sub(WorldPoint(local, a->vertexWorldMatrix), WorldPoint({}, a->vertexWorldMatrix)));
    }
};

TEST_F(ActorConformTest, MassFromDensity) {
    Actor* a = NewPart(nullptr, "hip", nullptr);
    a->volume = 1.0;
    struct Case {
        double density;
        // With volume 1 the mass is the reciprocal of the density, so 4 gives 0.25; density 0
        // gives 1 instead of a division by zero.
        float mass;
    } cases[] = {{0.0, 1.0f}, {2.0, 0.5f}, {4.0, 0.25f}};
    for (const Case& c : cases) {
        a->SetMassFromDensity(c.density);
        EXPECT_FLOAT_EQ(a->mass, c.mass) << c.density;
    }
}

TEST_F(ActorConformTest, PointAtTurnsByTheChannelValue) {
    struct Case {
        float value;
        // The target lies on +x, a quarter turn from the resting -z axis. A value of 0.5 gives 45
        // degrees, hence 0.7071 on both axes, and 1 points straight at the target.
        Vec3 axis;  // the world direction of the actor's axis afterwards
    } cases[] = {{0.0f, {0.0f, 0.0f, -1.0f}}, {0.5f, {0.70710678f, 0.0f, -0.70710678f}}, {1.0f, {1.0f, 0.0f, 0.0f}}};
    Actor* target = NewPart(nullptr, "ball", nullptr, {1.0f, 0.0f, 0.0f});
    for (const Case& c : cases) {
        // A fresh actor per row keeps the previous row's turn out of the matrix.
        Actor* a = NewPart(nullptr, "arrow", nullptr);
        a->SetPointAtTarget(target);
        ASSERT_NE(a->pointAtChannel, nullptr);
        ASSERT_EQ(a->channels->GetAt(1), a->pointAtChannel);
        EXPECT_EQ(a->pointAtChannel->kind, 66);
        EXPECT_FLOAT_EQ(a->pointAtChannel->maxValue, 1.0f);
        a->pointAtChannel->SetValue(c.value);
        a->ApplyPointAt(false);
        const Vec3 d = WorldDirection(a, {0.0f, 0.0f, -1.0f});
        EXPECT_NEAR(d.x, c.axis.x, 1e-4f) << c.value;
        EXPECT_NEAR(d.y, c.axis.y, 1e-4f) << c.value;
        EXPECT_NEAR(d.z, c.axis.z, 1e-4f) << c.value;
    }
}

TEST_F(ActorConformTest, ALightAimsItsMinusZAxisAndKeepsItsEndPoint) {
    Actor* target = NewPart(nullptr, "ball", nullptr, {0.0f, 2.0f, 0.0f});
    auto* light = new JointLight(scene_.get(), nullptr);
    scene_->actors->Append(light);
    light->origin = Vec3{0.0f, 0.0f, 0.0f};
    light->endPoint = Vec3{3.0f, 4.0f, 0.0f};
    light->SetPointAtTarget(target);
    light->ApplyPointAt(false);
    const Vec3 d = WorldDirection(light, {0.0f, 0.0f, -1.0f});
    EXPECT_NEAR(d.x, 0.0f, 1e-4f);
    EXPECT_NEAR(d.y, 1.0f, 1e-4f);
    EXPECT_NEAR(d.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(light->endPoint.x, 3.0f);
    EXPECT_FLOAT_EQ(light->endPoint.y, 4.0f);
}

TEST_F(ActorConformTest, DeletedPointAtTargetLeavesTheChannelWithout) {
    Actor* target = NewPart(nullptr, "ball", nullptr, {1.0f, 0.0f, 0.0f});
    Actor* a = NewPart(nullptr, "arrow", nullptr);
    a->SetPointAtTarget(target);
    // The target leaves the scene's list before it is deleted, so the list holds no dangling
    // pointer. The point-at channel still has to let go of it, or ApplyPointAt would use a deleted
    // actor.
    scene_->actors->RemoveAt(scene_->actors->IndexOf(target));
    delete target;
    a->ApplyPointAt(false);  // no target: no turn
    EXPECT_TRUE(MatricesNear(a->vertexWorldMatrix, Translation(0.0f, 0.0f, 0.0f)));
}

using BalanceTest = BalanceFixture;

TEST_F(BalanceTest, TheHipMovesByTheOffsetTimesItsMass) {
    struct Case {
        const char* label;
        Vec3 anchor;
        // x and z get offset times mass, 0.1 * 0.5 = 0.05 and 0.2 * 0.5 = 0.1, while the 5 in y is
        // ignored. Offsets under the dead zone leave exact zeros.
        float dx, dz;
    } cases[] = {{"offset", {0.1f, 5.0f, 0.2f}, 0.05f, 0.1f}, {"below the dead zone", {0.0005f, 0.0f, -0.0009f}, 0, 0}};
    for (const Case& c : cases) {
        for (int32_t kind = 4; kind <= 6; ++kind) hip_->FindChannelByKind(kind)->SetValue(0.0f);
        hip_->mass = 0.5f;
        figure_->balanceAnchor = c.anchor;
        figure_->centreOfMass = Vec3{};
        hip_->SolveBalance();
        EXPECT_FLOAT_EQ(Value(hip_, 4), c.dx) << c.label;
        EXPECT_FLOAT_EQ(Value(hip_, 5), 0.0f) << c.label;
        EXPECT_FLOAT_EQ(Value(hip_, 6), c.dz) << c.label;
    }
}

TEST_F(BalanceTest, APartTurnsOnlyWithinTheTurnLimit) {
    struct Case {
        const char* label;
        // The angles fit the offset times the mass of 0.5 over a height of 1: atan(0.5) is about
        // 27 degrees and atan(2) about 63.
        float dx;
        bool turns;
    } cases[] = {{"about 27 degrees apart", 1.0f, true}, {"about 63 degrees apart", 4.0f, false}};
    for (const Case& c : cases) {
        for (int32_t kind = 1; kind <= 3; ++kind) chest_->FindChannelByKind(kind)->SetValue(0.0f);
        chest_->mass = 0.5f;
        chest_->subtreeMass = 0.0;
        chest_->subtreeMassCentre = Vec3{};
        chest_->worldCentre = Vec3{0.0f, 1.0f, 0.0f};
        figure_->balanceAnchor = Vec3{c.dx, 0.0f, 0.0f};
        figure_->centreOfMass = Vec3{};
        chest_->SolveBalance();
        float turned = 0.0f;
        // Absolute values keep opposite turns on different axes from cancelling.
        for (int32_t kind = 1; kind <= 3; ++kind) turned += std::fabs(Value(chest_, kind));
        EXPECT_EQ(turned > 0.01f, c.turns) << c.label << " " << turned;
    }
}

TEST_F(BalanceTest, NoBalanceForChainPartsTheRootOrTheCurrentActor) {
    EXPECT_TRUE(hip_->CanBalance());
    EXPECT_FALSE(root_->CanBalance());
    EXPECT_FALSE(universe_->CanBalance());
    GetActorState().CurrentActor = hip_;
    EXPECT_FALSE(hip_->CanBalance());
    GetActorState().CurrentActor = nullptr;
    InkyChain* chain = figure_->GetInkyChain(figure_->AddInkyChain());
    figure_->AddActorToInkyChain(chain, chest_, false);
    EXPECT_TRUE(chest_->CanBalance());  // the chain is off
    chain->SetOn(1);
    EXPECT_FALSE(chest_->CanBalance());
}

}  // namespace
