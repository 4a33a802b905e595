#include "engine/channels/ZoneChannel.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/Actor.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ZoneChannelTest : public ModelTest {};

TEST_F(ZoneChannelTest, JointAnglesRelativeToTheReference) {
    JointChannel joint;
    joint.SetAngles(300.0f, 200.0f, 100.0f, 30.0f);
    EXPECT_EQ(joint.reference, 330.0f);
    float a, b, c, d;
    joint.GetAngles(&a, &b, &c, &d);
    EXPECT_FLOAT_EQ(a, 270.0f);
    EXPECT_FLOAT_EQ(b, 170.0f);
    EXPECT_FLOAT_EQ(c, 70.0f);
    EXPECT_FLOAT_EQ(d, 0.0f);
    joint.SetAngles(10.0f, -20.0f, 370.0f, 0.0f);
    joint.GetAngles(&a, &b, &c, &d);
    EXPECT_FLOAT_EQ(a, 10.0f);
    EXPECT_FLOAT_EQ(b, 340.0f);
    EXPECT_FLOAT_EQ(c, 10.0f);
}

TEST_F(ZoneChannelTest, SettersAndDefaultSlots) {
    JointChannel joint;
    joint.SetPosBulgeLeft(1.0f);
    joint.SetPosBulgeRight(2.0f);
    joint.SetNegBulgeLeft(3.0f);
    joint.SetNegBulgeRight(4.0f);
    EXPECT_EQ(joint.bulge[3], 4.0f);
    joint.SetTwistRange(1, nullptr, 0.25f, 0.75f);
    EXPECT_EQ(joint.twistStart, 0.25f);
    EXPECT_EQ(joint.twistEnd, 0.75f);
    Matrix4 a, b;
    MatIdentity(a);
    MatScale(2.0f, 2.0f, 2.0f, b);
    joint.SetZoneMatrices(a, b, 1);
    EXPECT_EQ(joint.zoneMatrixB.m[0], 2.0f);
    EXPECT_EQ(joint.zoneFlag, 1);
    EXPECT_FALSE(joint.ZoneSlotB(1, 2, 3, 4));
    EXPECT_FALSE(joint.ZoneSlotC(1, 2));
}

TEST_F(ZoneChannelTest, JointUsesBothActorsAndForgetsOneThatGoes) {
    JointChannel joint;
    auto* owner = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    auto* second = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    joint.Init("jointX", 1, 30, owner, 0);
    joint.secondActor = second;
    second->AddReference(&joint);
    EXPECT_TRUE(joint.UsesActor(owner));
    EXPECT_TRUE(joint.UsesActor(second));
    EXPECT_FALSE(joint.UsesActor(nullptr));
    delete second;
    EXPECT_EQ(joint.secondActor, nullptr);
    delete owner;
}

}  // namespace
