#include "engine/figures/Props.h"

#include <gtest/gtest.h>

#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class PropsTest : public ModelTest {};

TEST_F(PropsTest, DeformerForgetsZonesAndPartnersThatGo) {
    MagnetDeformerProp magnet(nullptr, nullptr);
    auto* zone = new SphereZoneProp(nullptr, nullptr);
    auto* other = new SphereZoneProp(nullptr, nullptr);
    EXPECT_TRUE(magnet.AddZone(zone));
    EXPECT_TRUE(magnet.AddZone(zone));
    EXPECT_TRUE(magnet.AddZone(other));
    EXPECT_EQ(magnet.zones->Count(), 2);
    delete zone;
    EXPECT_EQ(magnet.zones->Count(), 1);
    EXPECT_EQ(magnet.zones->GetAt(1), other);

    auto* base = new BaseProp(nullptr, nullptr);
    magnet.partner = base;
    base->magnet = &magnet;
    base->AddReference(&magnet);
    delete base;
    EXPECT_EQ(magnet.partner, nullptr);
    delete other;
}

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
    EXPECT_EQ(camera.WorldMatrix(), &camera.vertexWorldMatrix);
    light.SetShadowCamera(&camera);
    light.SetShadowsOn(1);
    EXPECT_EQ(light.shadowCamera, &camera);
}

}  // namespace
