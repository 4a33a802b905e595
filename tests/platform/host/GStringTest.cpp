#include "platform/host/GString.h"

#include <gtest/gtest.h>

TEST(GStringTest, Placeholder) { EXPECT_TRUE(GString().empty()); }
