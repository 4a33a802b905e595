/*
 * Exercises the clock behind timeGetTime and GetTickCount: pinned to a figure, advanced by a step
 * on each read, and released to run again. The scripted input queue hangs on the same clock, so
 * the last test reads the time first and then checks which key, cursor and message changes have
 * come due. The stepping tests use the fixture that resets process state around them, while the
 * first is a plain TEST and releases the clock itself.
 */
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32TimeTesting.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32Window.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

TEST(Win32Time, FigureCanBePinnedAndReleased) {
    Win32SetTimeFigure(123456);
    EXPECT_EQ(timeGetTime(), 123456u);
    Win32SetTimeFigure(0x100000005LL);  // the counter wraps at 2^32
    EXPECT_EQ(timeGetTime(), 5u);
    // A negative figure releases the clock. This test has no fixture to reset it, so a figure left
    // pinned here would carry over into later tests.
    Win32SetTimeFigure(-1);
    const uint32_t first = timeGetTime();
    const uint32_t second = timeGetTime();
    // Unsigned subtraction gives the elapsed time even if the counter wraps between the two reads.
    EXPECT_LT(second - first, 10000u);  // a running, steady count
}

}  // namespace


namespace {

using Win32TimeStepTest = Win32UserTest;

TEST_F(Win32TimeStepTest, EveryReadAdvancesBothClocksByTheStep) {
    Win32SetTimeFigure(1000);
    Win32SetTimeStep(10);
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 1010u) << "one clock behind both calls";
    EXPECT_EQ(timeGetTime(), 1020u);
    Win32SetTimeStep(0);
    // The read that returned 1020 had already moved the clock to 1030, so the new step of 0 shows
    // from the following read on.
    EXPECT_EQ(timeGetTime(), 1030u);
    EXPECT_EQ(timeGetTime(), 1030u) << "step 0 keeps the figure";
    Win32SetTimeFigure(0xFFFFFFFFLL);
    Win32SetTimeStep(2);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFFFu);
    // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1.
    EXPECT_EQ(GetTickCount(), 1u) << "wraps like the counter";
    Win32SetTimeFigure(-1);
    const uint32_t first = GetTickCount();
    EXPECT_LT(GetTickCount() - first, 10000u) << "running again, no step";
}

TEST_F(Win32TimeStepTest, ScriptedInputArrivesWhenTheClockReachesIt) {
    Win32SetTimeFigure(0);
    Win32SetTimeStep(5);
    Win32TimedInput down;
    down.kind = Win32TimedInputKind::KeyDown;
    down.virtualKey = VK_LBUTTON;
    Win32TimedInput move;
    move.kind = Win32TimedInputKind::CursorMove;
    move.cursor = POINT{30, 40};
    Win32TimedInput post;
    post.kind = Win32TimedInputKind::PostMessage;
    post.message = WM_LBUTTONUP;
    // Copies the virtual key from down, so the release is for the same button.
    Win32TimedInput up = down;
    up.kind = Win32TimedInputKind::KeyUp;
    // Queued out of order: applied by time, equal times in queued order.
    Win32QueueTimedInput(12, post);
    Win32QueueTimedInput(12, up);
    Win32QueueTimedInput(5, down);
    Win32QueueTimedInput(7, move);
    EXPECT_EQ(timeGetTime(), 0u);
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0) << "nothing due at 0";
    EXPECT_EQ(timeGetTime(), 5u);
    EXPECT_LT(GetKeyState(VK_LBUTTON), 0) << "due exactly at 5";
    POINT cursor;
    GetCursorPos(&cursor);
    // The read that returned 5 has already moved the clock on to 10, yet input due at 7 is held
    // back: due times are compared with the value a read returns.
    EXPECT_EQ(cursor.x, 0) << "the move waits for 7";
    EXPECT_EQ(timeGetTime(), 10u);
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 30);
    EXPECT_EQ(cursor.y, 40);
    // The message and the key release, both due at 12, are still queued after the read of 10.
    EXPECT_EQ(Win32PendingTimedInputCount(), 2);
    EXPECT_EQ(timeGetTime(), 15u);
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
    EXPECT_EQ(Win32PendingTimedInputCount(), 0);
    const std::vector<Win32PostedMessage> posted = Win32TakePostedMessages();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, WM_LBUTTONUP);
}

}  // namespace
