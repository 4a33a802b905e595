#include "engine/port/PortScreen.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32ScreenTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using PortScreenTest = Win32UserTest;

TEST_F(PortScreenTest, ScreenBitsComeFromTheScreenDC) {
    EXPECT_EQ(GetScreenBitsPerPixel(), 32);
    Win32SetScreenBitsPerPixel(16);
    EXPECT_EQ(GetScreenBitsPerPixel(), 16);
    EXPECT_EQ(Win32OpenDCCount(), 0) << "the DC is released";
    Win32SetScreenDCAvailable(false);
    EXPECT_EQ(GetScreenBitsPerPixel(), 0);
}

}  // namespace
