/*
 * Checks the simulated screen: its metrics, its work area and the device context for the whole
 * screen. Each test first relies on the default figures, then changes them through the testing
 * setters and reads them back through the Win32 calls.
 */
#include "platform/win32/Win32Screen.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32ScreenTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ScreenTest = Win32UserTest;

TEST_F(Win32ScreenTest, DefaultScreenAndWorkArea) {
    struct Case {
        int32_t index;
        int32_t value;
    };
    // The last two indexes, -1 and 99, lie outside the known metrics and must answer 0 rather than
    // fail.
    const Case metrics[] = {{SM_CXSCREEN, 1024}, {SM_CYSCREEN, 768}, {SM_SWAPBUTTON, 0},
                            {SM_CXFRAME, 4},     {SM_CYCAPTION, 19}, {-1, 0},
                            {99, 0}};
    for (const Case& c : metrics) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(GetSystemMetrics(c.index), c.value);
    }
    RECT area;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    EXPECT_EQ(area.right, 1024);
    // The default work area ends 28 pixels above the bottom of the screen: 768 - 28 = 740.
    EXPECT_EQ(area.bottom, 740);
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA + 1, 0, &area, 0));
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETWORKAREA, 0, nullptr, 0));
}

TEST_F(Win32ScreenTest, FiguresCanBeSet) {
    Win32SetScreenSize(1280, 1024);
    RECT area;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.bottom, 1024 - kWin32TaskBarHeight) << "the work area follows the screen";
    Win32SetWorkArea(RECT{0, 30, 1280, 1024});
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    EXPECT_EQ(area.top, 30);
    Win32SetSystemMetric(SM_SWAPBUTTON, 1);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 1);
    // Setting -1 takes the override away, so the metric falls back to its default of 0.
    Win32SetSystemMetric(SM_SWAPBUTTON, -1);
    EXPECT_EQ(GetSystemMetrics(SM_SWAPBUTTON), 0);
}

TEST_F(Win32ScreenTest, ScreenDeviceContext) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 1024);
    EXPECT_EQ(GetDeviceCaps(screen, PLANES), 1);
    EXPECT_EQ(Win32OpenDCCount(), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 0) << "released twice";
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 0) << "a released context answers nothing";

    // The depth is set before the context is obtained, so the new context reports 16 instead of
    // the default 32.
    Win32SetScreenBitsPerPixel(16);
    screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    ReleaseDC(nullptr, screen);
    Win32SetScreenDCAvailable(false);
    EXPECT_EQ(GetDC(nullptr), nullptr);
    // Still exactly 0: the refused GetDC added nothing, and the second release of the first
    // context did not push the count below zero.
    EXPECT_EQ(Win32OpenDCCount(), 0);
}

}  // namespace
