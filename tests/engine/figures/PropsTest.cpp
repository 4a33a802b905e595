#include "engine/figures/Props.h"

#include <gtest/gtest.h>

#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class PropsTest : public ModelTest {};

TEST_F(PropsTest, CameraAndLightDefaults) {
    Light light(nullptr, nullptr);
    light.InitDefaults();
    EXPECT_EQ(light.depthMapSize, 256);
    EXPECT_EQ(light.color[1], 1.0f);
    Camera camera(nullptr, nullptr);
    camera.SetModel(kCameraModelReal);
    camera.SetViewRect(0.0f, 1.0f, 0.0f, 0.75f);
    EXPECT_EQ(camera.model, 2);
    EXPECT_EQ(camera.viewRect[3], 0.75f);
    EXPECT_EQ(camera.WorldMatrix(), &camera.worldMatrix);
    light.SetDepthCamera(&camera);
    light.SetDoShadow(1);
    EXPECT_EQ(light.depthCamera, &camera);
}

}  // namespace
