#include "engine/actors/BodyPartActor.h"

#include <gtest/gtest.h>

#include "tests/engine/actors/ActorTestSupport.h"

namespace {

using BodyPartActorTest = ActorModelTest;

TEST_F(BodyPartActorTest, TheFactoryMakesItAndItPassesNotificationsToTheOwner) {
    RecordingOwner owner;
    auto* part = dynamic_cast<BodyPartActor*>(CreateObjectByType(kBodyPartCode, scene_.get(), &owner));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTypeCode(), kBodyPartCode);
    EXPECT_EQ(part->NotifyOwner(1500, 3), owner.answer);
    ASSERT_EQ(owner.objectMessages.size(), 1u);
    EXPECT_EQ(owner.objectMessages[0].message, 1500);
    delete part;
}

}  // namespace
