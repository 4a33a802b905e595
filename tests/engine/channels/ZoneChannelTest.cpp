#include "engine/channels/ZoneChannel.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/actors/Actor.h"
#include "engine/scene/ObjectFactory.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace {

class ZoneChannelTest : public ModelTest {};

TEST_F(ZoneChannelTest, UsesTheOtherActorAndForgetsOneThatGoes) {
    JointChannel joint;
    auto* owner = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    auto* second = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
    joint.Init("jointX", 1, 30, owner, 0);
    joint.otherActor = second;
    second->AddReference(&joint);
    EXPECT_FALSE(joint.UsesActor(owner));  // the owner is not the other side
    EXPECT_TRUE(joint.UsesActor(second));
    EXPECT_FALSE(joint.UsesActor(nullptr));
    delete second;
    EXPECT_EQ(joint.otherActor, nullptr);
    delete owner;
}

}  // namespace
