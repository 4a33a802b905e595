/*
 * Checks that a frame's file name pads the number to four digits and keeps longer ones whole.
 */
#include <gtest/gtest.h>

#include "tools/voriz-import/ObjFrameWriter.h"

namespace vorizimport {
namespace {

TEST(ObjFileName, FrameHasAtLeastFourDigits) {
    EXPECT_EQ(ObjFileName("Wave", 1), "Wave_0001.obj");
    EXPECT_EQ(ObjFileName("Wave", 30), "Wave_0030.obj");
    EXPECT_EQ(ObjFileName("a.b", 12345), "a.b_12345.obj");
}

}  // namespace
}  // namespace vorizimport
