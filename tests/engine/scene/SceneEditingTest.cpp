#include <gtest/gtest.h>

#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneBuilders.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class SceneEditingTest : public ModelTest {
protected:
    void TearDown() override {
        GetActorState().CurrentActor = nullptr;
        ModelTest::TearDown();
    }
};

TEST_F(SceneEditingTest, DeletingTheCurrentActorTakesItOutOfItsList) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Actor* ball = AddUniverseActor(scene, "ball");
    Light* light = AddUniverseActor<Light>(scene, "light");
    Figure* figure = AddFigure(scene, "Figure 1");
    AddPart(figure, "BODY");
    Actor* hip = AddPart(figure, "hip");

    // Without a current actor nothing goes.
    const int32_t before = scene.actors->Count();
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.actors->Count(), before);
    // A figure's actor leaves the figure; the set-up actor is forgotten.
    scene.SetSetupActor(hip);
    GetActorState().CurrentActor = hip;
    scene.DeleteCurrentActor();
    EXPECT_EQ(figure->actors->Count(), 1);
    EXPECT_EQ(figure->FindActorByInternalName("hip"), nullptr);
    EXPECT_EQ(scene.setupActor, nullptr);
    EXPECT_EQ(CurrentActor(), nullptr);
    // Universe-level actors leave the scene's lists, a light the light list.
    GetActorState().CurrentActor = ball;
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.FindActorByName("ball"), nullptr);
    GetActorState().CurrentActor = light;
    scene.DeleteCurrentActor();
    EXPECT_EQ(scene.LightCount(), 0);
    EXPECT_EQ(scene.actors->Count(), 1);
}

TEST_F(SceneEditingTest, TheSetupFigureIsRememberedInItsResetPose) {
    Scene scene(nullptr, nullptr);
    AddUniverseActor(scene, "UNIVERSE");
    Figure* figure = AddFigure(scene, "Figure 1");
    Actor* hip = AddPart(figure, "hip");
    hip->CreateStandardChannels();
    scene.movieInfo->SetFrameCount(30, 0, false);
    for (int32_t kind = 1; kind <= 10; ++kind) hip->FindChannelByKind(kind)->SetValue(0.5f);

    scene.ResetFigurePose(figure);
    EXPECT_EQ(scene.setupFigure, figure);
    for (int32_t kind = 1; kind <= 10; ++kind) {
        Channel* c = hip->FindChannelByKind(kind);
        float v = -1.0f;
        c->GetValue(&v);
        EXPECT_EQ(v, kind >= 7 ? 1.0f : 0.0f) << "kind " << kind;
        EXPECT_TRUE(c->keyTrack->IsStatic()) << "kind " << kind;
    }
    // The keys are untouched: the pose comes back with the keys.
    hip->SetKeyTracksStatic(false);
    float v = -1.0f;
    hip->FindChannelByKind(1)->GetValue(&v);
    EXPECT_EQ(v, 0.5f);
    scene.ResetFigurePose(nullptr);
    EXPECT_EQ(scene.setupFigure, nullptr);

    // A figure that goes is forgotten, as is a set-up actor.
    Actor* prop = AddUniverseActor(scene, "prop");
    scene.SetSetupActor(prop);
    scene.ResetFigurePose(figure);
    scene.figures->Remove(figure);
    delete figure;
    EXPECT_EQ(scene.setupFigure, nullptr);
    scene.actors->Remove(prop);
    delete prop;
    EXPECT_EQ(scene.setupActor, nullptr);
}

}  // namespace
