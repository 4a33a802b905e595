/*
 * Checks the values a light and a camera hold once their defaults and setters have run, ending
 * with the light using the camera for its shadows.
 */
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
    EXPECT_EQ(light.green, 1.0f);
    Camera camera(nullptr, nullptr);
    camera.SetModel(kCameraModelReal);
    camera.SetViewRect(0.0f, 1.0f, 0.0f, 0.75f);
    EXPECT_EQ(camera.model, 2);
    EXPECT_EQ(camera.screenTop, 0.75f);
    // The answer is the address of the camera's own matrix, not a copy.
    EXPECT_EQ(camera.WorldMatrix(), &camera.vertexWorldMatrix);
    light.SetShadowCamera(&camera);
    light.SetShadowsOn(1);
    EXPECT_EQ(light.shadowCamera, &camera);
}

}  // namespace
