/*
 * Checks events, waits and the interlocked operations, first on one thread for exact results and
 * then on several for lost updates. Events are created, waited on, signalled and closed through
 * the Win32 calls, with testing hooks to count open events and to make creation fail. These tests
 * have no fixture to reset shared state, so each one closes what it opens.
 */
#include "platform/win32/Win32Sync.h"
#include "platform/win32/Win32SyncTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(Win32EventTest, AutoResetEventReleasesOneWaitPerSignal) {
    // The count is compared with its starting value instead of zero, so events left open elsewhere
    // in the process do not matter.
    uint32_t openBefore = Win32OpenEventCount();
    HANDLE event = CreateEventA(nullptr, false, true, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(Win32OpenEventCount(), openBefore + 1);

    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0) << "starts signalled";
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "the wait consumed the signal";
    EXPECT_TRUE(SetEvent(event));
    // The signal is already set, so this returns at once; if SetEvent had no effect the test would
    // hang here.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_TIMEOUT);

    EXPECT_TRUE(CloseHandle(event));
    EXPECT_EQ(Win32OpenEventCount(), openBefore);
}

TEST(Win32EventTest, ManualResetEventStaysSignalled) {
    HANDLE event = CreateEventA(nullptr, true, false, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // A second wait succeeds because waiting does not consume the signal of a manual-reset event;
    // only ResetEvent clears it.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Win32EventTest, ClosedNullAndNamedEventsAreRefused) {
    HANDLE event = CreateEventA(nullptr, false, true, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event)) << "second close";
    EXPECT_FALSE(SetEvent(event));
    EXPECT_FALSE(ResetEvent(event));
    // The infinite timeout matters: a closed handle must be refused up front, not waited on.
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(CreateEventA(nullptr, false, true, "Shared"), nullptr);
}

TEST(Win32EventTest, InjectedCreationFailures) {
    // One failure is armed and the next creation uses it up, so the one after succeeds.
    Win32FailEventCreations(1);
    EXPECT_EQ(CreateEventA(nullptr, false, true, nullptr), nullptr);
    HANDLE event = CreateEventA(nullptr, false, true, nullptr);
    EXPECT_NE(event, nullptr);
    CloseHandle(event);
}

TEST(Win32EventTest, EventSerialisesThreads) {
    // The event used as a lock: each thread waits, changes a plain counter
    // non-atomically, and signals. Lost updates would show a wrong total.
    HANDLE lock = CreateEventA(nullptr, false, true, nullptr);
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                WaitForSingleObject(lock, INFINITE);
                // Read and store are kept as separate steps so that two threads inside at once
                // could overwrite each other's result.
                int seen = counter;
                counter = seen + 1;
                SetEvent(lock);
            }
        });
    }
    // The threads capture locals by reference, so they must all be joined before the counter is
    // read or the function returns.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, kThreads * kRounds);
    CloseHandle(lock);
}

TEST(Win32InterlockedTest, ResultsAreTheNewOrFoundValue) {
    // Starting at -1 makes the results pass through zero in both directions, which checks exact
    // values and not just their sign.
    int32_t value = -1;
    EXPECT_EQ(InterlockedIncrement(&value), 0);
    EXPECT_EQ(InterlockedIncrement(&value), 1);
    EXPECT_EQ(InterlockedDecrement(&value), 0);
    EXPECT_EQ(InterlockedDecrement(&value), -1);

    // The new value comes before the value to compare with: 5 is stored only if 7 is found. The
    // answer is what was found, either way.
    EXPECT_EQ(InterlockedCompareExchange(&value, 5, 7), -1) << "no match: unchanged";
    EXPECT_EQ(value, -1);
    EXPECT_EQ(InterlockedCompareExchange(&value, 5, -1), -1) << "match: stored";
    EXPECT_EQ(value, 5);

    // A plain signed increment would overflow here, which C++ leaves undefined; the interlocked
    // one must wrap.
    int32_t top = INT32_MAX;
    EXPECT_EQ(InterlockedIncrement(&top), INT32_MIN) << "wraps like the hardware";
}

TEST(Win32InterlockedTest, ConcurrentIncrementsAreNotLost) {
    int32_t value = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&value);
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(value, 40000);
}

}  // namespace
