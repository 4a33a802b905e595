/*
 * Checks that message boxes, beeps and system colours go to recorded state that tests can read
 * back, and that ResetAllProcessState clears the counts and restores the default colour.
 */
#include "platform/win32/Win32MessageBox.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "platform/win32/Win32MessageBoxTesting.h"

namespace {

TEST(Win32MessageBoxTest, BoxesAndBeepsAreRecorded) {
    ResetAllProcessState();
    EXPECT_EQ(MessageBoxA(nullptr, "Text", nullptr, MB_ICONEXCLAMATION), 1);
    Win32MessageBoxShown box = Win32LastMessageBox();
    EXPECT_EQ(box.text, "Text");
    // A null caption is recorded as absent, whereas null text, as in the second box, is recorded
    // as an empty string.
    EXPECT_FALSE(box.hasCaption);
    EXPECT_FALSE(box.hasOwner);
    EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
    MessageBoxA(nullptr, nullptr, "Caption", 0);
    EXPECT_EQ(Win32LastMessageBox().text, "");
    EXPECT_EQ(Win32LastMessageBox().caption, "Caption");
    EXPECT_EQ(Win32MessageBoxCount(), 2);
    EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
    EXPECT_EQ(Win32BeepCount(), 1);
    EXPECT_EQ(Win32LastBeepType(), 0xFFFFFFFFu);
    ResetAllProcessState();
    EXPECT_EQ(Win32MessageBoxCount(), 0);
    EXPECT_EQ(Win32BeepCount(), 0);
}

TEST(Win32MessageBoxTest, SystemColours) {
    ResetAllProcessState();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u) << "the classic button face";
    Win32SetSysColor(COLOR_BTNFACE, 0x123456);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x123456u);
    EXPECT_EQ(GetSysColor(-1), 0u);
    // The count is one past the last valid index; out-of-range indexes on both sides give 0.
    EXPECT_EQ(GetSysColor(kWin32SysColorCount), 0u);
    ResetAllProcessState();
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xC0C0C0u);
}

}  // namespace
