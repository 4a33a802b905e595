/*
 * Checks which settings can be stored at three stages: with no context, with a context but no
 * environment, and with both. Each setter reports through its bool result whether it stored the
 * value. The first test needs no context to be current, so the other two end with the teardown
 * call that matches their setup.
 */
#include "host/PortContextOperations.h"

#include <gtest/gtest.h>

#include "engine/port/PortEnvironment.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

using PortContextOperationsTest = PortPlatformTest;

void Idle() {}
void OnEvent(int32_t, int32_t) {}

TEST_F(PortContextOperationsTest, WithoutAContextNothingIsSet) {
    ASSERT_EQ(GetCurrentPortContext(), nullptr);
    EXPECT_FALSE(SetPortContextIdleCallback(Idle));
    EXPECT_FALSE(SetPortEnvironmentEventCallback(OnEvent));
    EXPECT_FALSE(RegisterHostProgramPath(7));
}

TEST_F(PortContextOperationsTest, AContextWithoutEnvironmentTakesOnlyTheIdleCallback) {
    // Setting even a null allocator is enough here to make a context current, without starting an
    // environment.
    ASSERT_TRUE(SetPortAllocator(nullptr));
    EXPECT_TRUE(SetPortContextIdleCallback(Idle));
    EXPECT_EQ(GetCurrentPortContext()->idleCallback, &Idle);
    EXPECT_FALSE(SetPortEnvironmentEventCallback(OnEvent));
    EXPECT_FALSE(RegisterHostProgramPath(7));
    PortContextUnregister();
}

TEST_F(PortContextOperationsTest, WithAnEnvironmentEverySettingIsStored) {
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    EXPECT_TRUE(SetPortContextIdleCallback(Idle));
    EXPECT_TRUE(SetPortEnvironmentEventCallback(OnEvent));
    EXPECT_EQ(CurrentPortEnvironment()->eventCallback, &OnEvent);
    // Checked as null first, so that the non-null result below can only come from the
    // registration.
    EXPECT_EQ(PortEnvironment::GetPath(kPortExecutablePathId), nullptr);
    EXPECT_TRUE(RegisterHostProgramPath(7));
    EXPECT_NE(PortEnvironment::GetPath(kPortExecutablePathId), nullptr);
    EXPECT_FALSE(RegisterHostProgramPath(7)) << "the id is stored already";
    PortEnvironmentShutdown();
}

}  // namespace
