/*
 * Checks the port layer's time, random number and thread functions against platform values that
 * the tests set themselves. A test puts a figure into the millisecond timer, then reads it back
 * through the port functions as milliseconds, microseconds and ticks of 1/60 second. The count of
 * timer wraps outlives a single call, so the fixture resets the process state before and after
 * each test.
 */
#include "engine/port/PortClock.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/ProcessState.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/crt/CrtRand.h"
#include "platform/crt/CrtRandTesting.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32SystemTesting.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32ThreadTesting.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32TimeTesting.h"

namespace {

class PortClockTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override {
        Win32SetTimeFigure(-1);
        ResetAllProcessState();
    }

    PortStateScope state_;
};

constexpr uint64_t kWrap = uint64_t{1} << 32;

TEST_F(PortClockTest, ClocksFromTheMillisecondTimer) {
    struct Case {
        const char* label;
        int64_t milliseconds;
        uint64_t microseconds;
        uint32_t ticks;
    };
    // Ticks are milliseconds * 60 / 1000, rounded down: 1016 gives 60.96, so 60. 4294968 ms is
    // 4294968000 microseconds, just above 2^32 (4294967296), and 72000000 * 60 also exceeds 2^32,
    // so both calculations need 64 bits.
    const Case cases[] = {
        {"start", 0, 0, 0},
        {"one second", 1000, 1000000, 60},
        {"a tick is truncated", 1016, 1016000, 60},
        {"past 71 minutes the microseconds go on", 4294968, 4294968000, 257698},
        {"past 20 hours the ticks go on", 72000000, 72000000000, 4320000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32SetTimeFigure(c.milliseconds);
        EXPECT_EQ(PortMicroseconds(), c.microseconds);
        EXPECT_EQ(PortTicks(), c.ticks);
    }
}

TEST_F(PortClockTest, TheMillisecondTimerWrapIsCounted) {
    Win32SetTimeFigure(kWrap - 16);
    // This reading must come before the wrap. The figure 16 alone can't tell how much time has
    // passed, so the result kWrap + 16 rests on what an earlier call remembered.
    EXPECT_EQ(PortMilliseconds(), kWrap - 16);
    Win32SetTimeFigure(16);  // the 32-bit timer wrapped
    EXPECT_EQ(PortMilliseconds(), kWrap + 16);
    EXPECT_EQ(PortMicroseconds(), (kWrap + 16) * 1000);
    EXPECT_EQ(PortTicks(), static_cast<uint32_t>((kWrap + 16) * 60 / 1000));
    Win32SetTimeFigure(17);
    EXPECT_EQ(PortMilliseconds(), kWrap + 17) << "no second wrap while the time goes on";
}

TEST_F(PortClockTest, CalendarSecondsAndDelay) {
    Win32SetCalendarSeconds(1700000000);
    EXPECT_EQ(PortSeconds(), 1700000000);
    EXPECT_DOUBLE_EQ(PortSecondsBetween(1700000100, 1700000000), 100.0);
    // The result is the first argument minus the second and keeps its sign, so an earlier first
    // time gives a negative number.
    EXPECT_DOUBLE_EQ(PortSecondsBetween(0, 90), -90.0);
    PortDelay(3);
    EXPECT_EQ(Win32SleptMilliseconds(), 3u);
}

TEST_F(PortClockTest, RandomUnitScalesTheRuntimeGenerator) {
    CrtRandScope random;
    PortSeedRandom(1);
    // The factor is 1/32767. The runtime's largest value, 32767, therefore maps to about 1, which
    // is why the loop below allows 1.0 itself.
    EXPECT_FLOAT_EQ(PortRandomUnit(), 41 * 3.0518509e-05f) << "the runtime's first value is 41";
    PortSeedRandom(1);
    const float first = PortRandomUnit();
    EXPECT_EQ(first, 41 * 3.0518509e-05f) << "seeding restarts the sequence";
    for (int i = 0; i < 1000; ++i) {
        const float value = PortRandomUnit();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

std::atomic<int> gRuns{0};
void Routine(void* argument) {
    ++gRuns;
    // A non-null argument ends the thread between the two increments, so such a run adds 1 and a
    // run with null adds 2.
    if (argument) PortEndThread();
    ++gRuns;
}

TEST_F(PortClockTest, ThreadsStartAndEnd) {
    gRuns = 0;
    const uintptr_t ended = PortStartThread(Routine, 0, &gRuns);
    ASSERT_NE(ended, 0u);
    ASSERT_TRUE(Win32WaitForThread(ended, 10000));
    EXPECT_EQ(gRuns, 1) << "ended before the second step";
    const uintptr_t whole = PortStartThread(Routine, 4096, nullptr);
    ASSERT_TRUE(Win32WaitForThread(whole, 10000));
    // The counter isn't reset between the threads: 1 from the ended one plus 2 from the whole one.
    EXPECT_EQ(gRuns, 3);
    Win32FailThreadStarts(1);
    EXPECT_EQ(PortStartThread(Routine, 0, nullptr), 0u);
}

}  // namespace
