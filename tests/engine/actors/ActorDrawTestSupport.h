// Fixture of the actor preview drawing tests: a scene whose current camera
// is "cam", a recording renderer of type R as the global renderer, and the
// prop "box" in colour (65535, 0, 32768) to draw.
#pragma once

#include "engine/actors/Actor.h"
#include "engine/figures/Camera.h"
#include "engine/scene/SceneState.h"
#include "tests/engine/actors/ActorTestSupport.h"

template <class R>
class ActorDrawFixture : public ActorModelTest {
protected:
    void SetUp() override {
        ActorModelTest::SetUp();
        camera_ = static_cast<Camera*>(NewActor("cam", kCameraCode));
        scene_->currentCamera = camera_;
        GetSceneState().GlobalRenderer = &r_;
        actor_ = NewActor("box", kPropCode);
        actor_->SetColor(65535, 0, 32768);
    }
    void TearDown() override {
        GetSceneState().GlobalRenderer = nullptr;
        ActorModelTest::TearDown();
    }

    R r_;
    Camera* camera_ = nullptr;
    Actor* actor_ = nullptr;
};
