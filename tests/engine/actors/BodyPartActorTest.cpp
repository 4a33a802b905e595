/*
 * Checks that the factory builds a BodyPartActor for kBodyPartCode and that its NotifyOwner ends
 * in the owner's Reserved1, with the actor itself and the first argument.
 */
#include "engine/actors/BodyPartActor.h"

#include <gtest/gtest.h>

#include "tests/engine/actors/ActorTestSupport.h"

namespace {

using BodyPartActorTest = ActorModelTest;

// Also records the owner's first operation.
class FirstOperationOwner : public RecordingOwner {
public:
    int32_t Reserved1(void* first, int32_t second) override {
        firstCalls.emplace_back(first, second);
        return answer;
    }
    std::vector<std::pair<void*, int32_t>> firstCalls;
};

TEST_F(BodyPartActorTest, TheFactoryMakesItAndItPassesNotificationsToTheOwnersFirstOperation) {
    FirstOperationOwner owner;
    auto* part = dynamic_cast<BodyPartActor*>(CreateObjectByType(kBodyPartCode, scene_.get(), &owner));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTypeCode(), kBodyPartCode);
    // The value handed back is the owner's own answer, and the one recorded call carries 1500; the
    // 3 is not among its arguments.
    EXPECT_EQ(part->NotifyOwner(1500, 3), owner.answer);
    ASSERT_EQ(owner.firstCalls.size(), 1u);
    EXPECT_EQ(owner.firstCalls[0].first, static_cast<void*>(part));
    EXPECT_EQ(owner.firstCalls[0].second, 1500);
    EXPECT_TRUE(owner.objectMessages.empty());
    delete part;
}

}  // namespace
