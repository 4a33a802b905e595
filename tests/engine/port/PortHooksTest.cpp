#include "engine/port/PortHooks.h"

#include <gtest/gtest.h>

namespace {

// The hook fills callback slots: any argument, null included, and no effect.
TEST(PortHooksTest, EmptyHookTakesAnyArgument) {
    int value = 5;
    PortEmptyHook(nullptr);
    PortEmptyHook(&value);
    EXPECT_EQ(value, 5);
}

}  // namespace
