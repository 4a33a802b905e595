/*
 * Checks system information, the calendar clock, sleeping, the exception filter, DrawDib handles
 * and thread start and end. Most tests read a value through a Win32 call, override it with a
 * testing setter and read it again. The thread test uses a probe shared with the started routine
 * to see how far the routine got, and waits for it before looking.
 */
#include "platform/win32/Win32DrawDibTesting.h"
#include "platform/win32/Win32System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32SystemTesting.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32ThreadTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32SystemTest = Win32UserTest;

// Does nothing; the test only needs a function address to recognise when the filter is handed
// back.
int32_t Filter(EXCEPTION_POINTERS*) { return 0; }

TEST_F(Win32SystemTest, ReportsWindowsNT4AndTheHostsProcessors) {
    const uint32_t version = GetVersion();
    // The low byte of the version is the major number, and a clear top bit marks the NT family.
    EXPECT_EQ(version & 0xFF, 4u) << "major version";
    EXPECT_EQ(version & 0x80000000u, 0u) << "Windows NT";
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    Win32SetProcessorCount(3);
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwNumberOfProcessors, 3u);
    // One bit is set per processor, so three of them give binary 111, which is 7.
    EXPECT_EQ(info.dwActiveProcessorMask, 7u);
    Win32SetVersion(0xC0000A03);
    EXPECT_EQ(GetVersion(), 0xC0000A03u);
}

TEST_F(Win32SystemTest, CalendarTimeCanBePinned) {
    Win32SetCalendarSeconds(86400);
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    const uint64_t units = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    // 86400 seconds is one day after 1970; the epoch constant shifts it to the FILETIME start in
    // 1601 before it is scaled to time units.
    EXPECT_EQ(units, uint64_t(86400 + kWin32FileTimeEpochSeconds) * kWin32FileTimeUnitsPerSecond);
    // A value of -1 removes the pin, and the time follows the host again.
    Win32SetCalendarSeconds(-1);
    GetSystemTimeAsFileTime(&time);
    const uint64_t now = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    const int64_t seconds = static_cast<int64_t>(now / kWin32FileTimeUnitsPerSecond) - kWin32FileTimeEpochSeconds;
    EXPECT_GT(seconds, 1600000000) << "the host's clock, after September 2020";
}

TEST_F(Win32SystemTest, SleepAndExceptionFilter) {
    Sleep(2);
    Sleep(3);
    EXPECT_EQ(Win32SleptMilliseconds(), 5u);
    EXPECT_EQ(SetUnhandledExceptionFilter(Filter), nullptr);
    // Each call returns the filter it replaces, so clearing it gives back the one set above.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), Filter);
}

TEST_F(Win32SystemTest, DrawDibHandlesOpenAndClose) {
    HDRAWDIB handle = DrawDibOpen();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Win32OpenDrawDibCount(), 1);
    EXPECT_TRUE(DrawDibClose(handle));
    EXPECT_FALSE(DrawDibClose(handle));
    Win32FailDrawDibOpens(1);
    EXPECT_EQ(DrawDibOpen(), nullptr);
    EXPECT_EQ(Win32OpenDrawDibCount(), 0);
}

// The counters are atomic because the started thread writes them while the test owns the probe.
// The end flag is plain, as it is set before the thread starts and not changed afterwards.
struct ThreadProbe {
    std::atomic<int> before{0};
    std::atomic<int> after{0};
    bool end = false;
};

void ThreadRoutine(void* argument) {
    auto* probe = static_cast<ThreadProbe*>(argument);
    ++probe->before;
    // On a started thread EndThread does not return, so the second counter stays 0.
    if (probe->end) EndThread();
    ++probe->after;
}

TEST(Win32Thread, RunsTheRoutineAndEndsEarlyOnRequest) {
    for (bool end : {false, true}) {
        SCOPED_TRACE(end ? "ended by EndThread" : "ends by returning");
        ThreadProbe probe;
        probe.end = end;
        const uintptr_t handle = BeginThread(ThreadRoutine, 0, &probe);
        ASSERT_NE(handle, kBeginThreadFailed);
        // The wait must succeed before this round ends, because the thread holds a pointer to the
        // probe on this stack.
        ASSERT_TRUE(Win32WaitForThread(handle, 10000));
        EXPECT_EQ(probe.before, 1);
        EXPECT_EQ(probe.after, end ? 0 : 1);
    }
    EndThread();  // not a started thread: nothing happens
    Win32FailThreadStarts(1);
    ThreadProbe probe;
    EXPECT_EQ(BeginThread(ThreadRoutine, 0, &probe), kBeginThreadFailed);
    // The armed failure was used up by the call above; this one fails because there is no routine.
    EXPECT_EQ(BeginThread(nullptr, 0, nullptr), kBeginThreadFailed);
}

}  // namespace
