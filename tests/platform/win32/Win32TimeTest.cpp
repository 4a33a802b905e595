#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32TimeTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32Time, FigureCanBePinnedAndReleased) {
    Win32SetTimeFigure(123456);
    EXPECT_EQ(timeGetTime(), 123456u);
    Win32SetTimeFigure(0x100000005LL);  // the counter wraps at 2^32
    EXPECT_EQ(timeGetTime(), 5u);
    Win32SetTimeFigure(-1);
    const uint32_t first = timeGetTime();
    const uint32_t second = timeGetTime();
    EXPECT_LT(second - first, 10000u);  // a running, steady count
}

}  // namespace
