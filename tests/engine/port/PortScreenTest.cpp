/*
 * Checks that the port's screen and system queries follow the Win32 settings behind them,
 * including defaults, changed values, a missing screen DC and a null output; the fixture supplies
 * the default settings.
 */
#include "engine/port/PortScreen.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32SystemTesting.h"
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

TEST_F(PortScreenTest, WorkAreaOperatingSystemAndProcessors) {
    PortRect area;
    ASSERT_TRUE(GetWorkArea(&area));
    EXPECT_EQ(area, (PortRect{0, 0, 1024, 740})) << "the screen less the task bar";
    Win32SetWorkArea(RECT{10, 20, 800, 600});
    ASSERT_TRUE(GetWorkArea(&area));
    EXPECT_EQ(area, (PortRect{10, 20, 800, 600}));
    EXPECT_FALSE(GetWorkArea(nullptr));

    struct Case {
        uint32_t version;
        uint32_t kind;
    };
    // Top bit clear: NT (1); set: Win32s (2) below major version 4, else
    // Windows 95 (3).
    const Case cases[] = {{0x05650004, 1}, {0x80000003, 2}, {0xC0000A04, 3}};
    // The major version is the low byte: 0x80000003 has major 3 and gives kind 2, 0xC0000A04 has
    // major 4 and gives 3, and 0x05650004 gives 1 because its top bit is clear.
    for (const Case& c : cases) {
        Win32SetVersion(c.version);
        EXPECT_EQ(GetOSKind(), c.kind) << std::hex << c.version;
    }

    Win32SetProcessorCount(6);
    EXPECT_EQ(GetProcessorCount(), 6u);
}

}  // namespace
