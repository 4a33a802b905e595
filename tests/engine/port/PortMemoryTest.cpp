/*
 * Checks the port's block and handle functions against the byte counts kept in the current
 * PortContext. A request may first pass a budget check that asks a purge callback for room, is
 * then served by global memory or by the context's function table, and finally changes bytesInUse
 * and its peak. Without a context the blocks still work, but nothing is counted or limited. Tests
 * that need a context acquire or set one up first, often write its fields directly to fix a
 * starting point, and unregister it at the end.
 */
#include "engine/port/PortMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/port/PortContext.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"

namespace {

// An empty range counts as zero, so a check with n = 0 cannot fail.
bool AllZero(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (b[i]) return false;
    }
    return true;
}

class PortMemoryTest : public ::testing::Test {
protected:
    // Disarms any failure still waiting, so a test that stops early does not make an allocation in
    // the next one fail.
    void TearDown() override { Win32FailGlobalAllocations(0); }

    // Returns a value, so it can only use EXPECT: a failed ASSERT would need a void function. Each
    // caller balances it with PortContextUnregister.
    PortContext* Acquire() {
        EXPECT_TRUE(PortContextAcquire());
        return GetCurrentPortContext();
    }

    PortStateScope scope_;
};

TEST_F(PortMemoryTest, WithoutAContextBlocksAreGlobalMemoryAndUncounted) {
    ASSERT_FALSE(HasPortContext());
    void* p = PortNewBlock(100, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 100));
    EXPECT_EQ(PortBlockSize(p), 100);
    HGLOBAL handle = GlobalHandle(p);
    ASSERT_NE(handle, nullptr) << "a global memory block";
    EXPECT_EQ(Win32GlobalAllocFlags(handle), GMEM_ZEROINIT);
    EXPECT_EQ(PortMemoryOverBudget(), 0);
    // With no context there is no budget, so any amount is granted, yet a purge fails because
    // there is no callback to ask.
    EXPECT_TRUE(PortMakeRoom(1 << 30));
    EXPECT_FALSE(PortPurgeMemory(10));
    PortAddMemoryUsage(500);  // nothing to count in
    PortDisposeBlock(p);
    // The lookup by pointer finding nothing shows that the block was really given back to global
    // memory.
    EXPECT_EQ(GlobalHandle(p), nullptr);
    PortDisposeBlock(nullptr);
    EXPECT_EQ(PortResizeBlock(nullptr, 10, 0), nullptr);
    EXPECT_EQ(PortNewBlock(-1, 0), nullptr);
}

TEST_F(PortMemoryTest, BlocksAreCountedWithPeak) {
    PortContext* context = Acquire();
    void* a = PortNewBlock(100, 0);
    void* b = PortNewBlock(300, 0);
    EXPECT_EQ(context->bytesInUse, 400);
    // A resize counts the difference: 300 to 1000 adds 700, giving 1100, and the later 1000 to 50
    // takes 950 off, giving 150. The peak stays at 1100.
    b = PortResizeBlock(b, 1000, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(AllZero(static_cast<uint8_t*>(b) + 300, 700)) << "growth is cleared";
    EXPECT_EQ(context->bytesInUse, 1100);
    b = PortResizeBlock(b, 50, 0);
    EXPECT_EQ(context->bytesInUse, 150);
    EXPECT_EQ(context->peakBytesInUse, 1100);

    // Makes the next allocation fail. The resize uses this up, so it is armed again before the new
    // block.
    Win32FailGlobalAllocations(1);
    // The result goes straight into the check and not into b, which still owns the old block after
    // the failure.
    EXPECT_EQ(PortResizeBlock(b, 5000, 0), nullptr);
    EXPECT_EQ(PortBlockSize(b), 50) << "the old block stays";
    EXPECT_EQ(context->bytesInUse, 150) << "a failure counts nothing";
    Win32FailGlobalAllocations(1);
    EXPECT_EQ(PortNewBlock(10, 0), nullptr);
    EXPECT_EQ(context->bytesInUse, 150);

    PortDisposeBlock(a);
    PortDisposeBlock(b);
    EXPECT_EQ(context->bytesInUse, 0);
    EXPECT_EQ(context->peakBytesInUse, 1100);

    int foreign = 0;
    PortDisposeBlock(&foreign);  // refused by global memory: nothing counted
    EXPECT_EQ(context->bytesInUse, 0);
    PortContextUnregister();
}

TEST_F(PortMemoryTest, UsageNeverGoesNegative) {
    PortContext* context = Acquire();
    struct Case {
        int32_t start;
        int32_t peak;
        int32_t change;
        int32_t inUse;
        int32_t newPeak;
    };
    const Case cases[] = {
        {50, 80, -100, 0, 80},     // disposing more than is in use
        {50, 80, 20, 70, 80},      // below the peak
        {50, 80, 100, 150, 150},   // a new peak
        {50, 80, -50, 0, 80},
    };
    // Usage stops at 0 and does not carry the shortfall: 50 - 100 gives 0, not -50. The peak moves
    // only when the new sum exceeds it, as 50 + 100 = 150 does over 80.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " + " << c.change);
        context->bytesInUse = c.start;
        context->peakBytesInUse = c.peak;
        PortAddMemoryUsage(c.change);
        EXPECT_EQ(context->bytesInUse, c.inUse);
        EXPECT_EQ(context->peakBytesInUse, c.newPeak);
    }

    context->bytesInUse = 50;
    context->peakBytesInUse = 50;
    void* big = PortNewBlock(100, 0);
    // The block raised usage and peak to 150. Disposing 100 with only 30 counted would give -70,
    // so usage is held at 0 and the peak keeps its 150.
    context->bytesInUse = 30;  // as if the block had been counted elsewhere
    PortDisposeBlock(big);
    EXPECT_EQ(context->bytesInUse, 0);
    EXPECT_EQ(context->peakBytesInUse, 150);
    PortContextUnregister();
}

// Script and record of the purge callback: answer, frees and allocateInside steer it, while
// requests and innerBlocks collect what happened. A test that sets allocateInside has to dispose
// the inner blocks itself.
struct PurgeLog {
    std::vector<int32_t> requests;
    uint8_t answer = 1;
    int32_t frees = 0;               // bytes the callback takes off the use
    int32_t allocateInside = 0;      // bytes the callback allocates through PortNewBlock
    std::vector<void*> innerBlocks;
};
// The callback receives only a byte count, so its log is reached through this global. It must
// point to a live log before anything can trigger a purge.
PurgeLog* gPurge = nullptr;

uint8_t Purge(int32_t bytes) {
    gPurge->requests.push_back(bytes);
    if (gPurge->allocateInside) gPurge->innerBlocks.push_back(PortNewBlock(gPurge->allocateInside, 0));
    // Lowers only the counter; no memory is released. That is enough to play a successful purge,
    // since the tests watch the change in usage.
    PortAddMemoryUsage(-gPurge->frees);
    return gPurge->answer;
}

TEST_F(PortMemoryTest, PurgeResults) {
    struct Case {
        const char* label;
        int32_t budget;
        bool callback;
        uint8_t answer;
        int32_t frees;
        bool result;
        size_t calls;
    };
    // A purge succeeds only if there is a budget and a callback, the callback answers nonzero, and
    // usage really drops by the amount asked. 199 of 200 is a failure despite the answer 1, and
    // without budget or callback nothing is called.
    const Case cases[] = {
        {"success and enough freed", 1000, true, 1, 200, true, 1},
        {"success, more than enough", 1000, true, 1, 500, true, 1},
        {"success but too little freed", 1000, true, 1, 199, false, 1},
        {"failure although freed", 1000, true, 0, 200, false, 1},
        {"no budget", 0, true, 1, 200, false, 0},
        {"no callback", 1000, false, 1, 200, false, 0},
    };
    PortContext* context = Acquire();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PurgeLog log;
        log.answer = c.answer;
        log.frees = c.frees;
        gPurge = &log;
        context->budget = c.budget;
        context->purgeCallback = c.callback ? Purge : nullptr;
        // 900 lies within the budget of 1000, yet the callback runs: a direct purge does not first
        // check whether room is short.
        context->bytesInUse = 900;
        EXPECT_EQ(PortPurgeMemory(200), c.result);
        EXPECT_EQ(log.requests.size(), c.calls);
        // The in-progress mark has to be clear after failures too, or later purges would be
        // blocked.
        EXPECT_EQ(context->purgeInProgress, 0);
    }
    PortContextUnregister();
}

TEST_F(PortMemoryTest, RoomIsMadeAgainstTheBudgetButAllocationGoesAhead) {
    PortContext* context = Acquire();
    PurgeLog log;
    log.answer = 0;  // purging always fails
    gPurge = &log;
    context->budget = 1000;
    context->purgeCallback = Purge;

    void* a = PortNewBlock(900, 0);
    EXPECT_TRUE(log.requests.empty()) << "within the budget";
    // 900 + 300 is 200 over the budget of 1000, and exactly that excess is asked for. The purge
    // fails, so usage ends at 1200.
    void* b = PortNewBlock(300, 0);
    ASSERT_NE(b, nullptr) << "a failed purge does not stop the allocation";
    EXPECT_EQ(log.requests, std::vector<int32_t>{200});
    EXPECT_EQ(PortMemoryOverBudget(), 200);

    log.requests.clear();
    // Growing by 50 from a usage of 1200 gives 1250, so 250 is asked for. Counting the full 350
    // would have asked for 550.
    b = PortResizeBlock(b, 350, 0);
    EXPECT_EQ(log.requests, std::vector<int32_t>{250}) << "growth counts only the difference";
    log.requests.clear();
    b = PortResizeBlock(b, 10, 0);
    EXPECT_TRUE(log.requests.empty()) << "shrinking needs no room";

    struct Case {
        int32_t bytes;
        bool result;
    };
    context->bytesInUse = 900;
    // From 900, a request of 100 fits exactly. With 101 the sum is one byte over, a purge is
    // needed, and this callback refuses it.
    const Case rooms[] = {{100, true}, {50, true}, {101, false}};
    for (const Case& c : rooms) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(PortMakeRoom(c.bytes), c.result);
    }
    // Restores the true sum of both blocks, 900 + 10, after the value was set by hand for the room
    // checks.
    context->bytesInUse = 910;
    PortDisposeBlock(a);
    PortDisposeBlock(b);
    PortContextUnregister();
}

TEST_F(PortMemoryTest, PurgeIsNotReentered) {
    PortContext* context = Acquire();
    PurgeLog log;
    log.allocateInside = 5000;  // the callback allocates through the same service
    gPurge = &log;
    context->budget = 100;
    context->purgeCallback = Purge;
    // 200 bytes against a budget of 100 start a purge, whose callback allocates 5000 more. Without
    // the in-progress mark that inner request would purge again and the recursion would have no
    // end.
    void* p = PortNewBlock(200, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(log.requests.size(), 1u) << "the inner room check returns at once";
    ASSERT_EQ(log.innerBlocks.size(), 1u);
    EXPECT_NE(log.innerBlocks[0], nullptr);
    EXPECT_EQ(context->purgeInProgress, 0);
    PortDisposeBlock(log.innerBlocks[0]);
    PortDisposeBlock(p);
    PortContextUnregister();
}

TEST_F(PortMemoryTest, HandlesAreMoveableAndCounted) {
    PortContext* context = Acquire();
    PortHandle h = PortNewHandle(10, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(context->bytesInUse, 10);
    EXPECT_EQ(Win32GlobalAllocFlags(reinterpret_cast<HGLOBAL>(h)), GHND);
    auto* p = static_cast<uint8_t*>(PortLockHandle(h));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllZero(p, 10));
    // A nonzero pattern tells the old contents, which must survive the resize, from the growth,
    // which must be cleared.
    std::memset(p, 7, 10);
    PortUnlockHandle(h);

    PortHandle grown = PortSetHandleSize(h, 100, 1);
    EXPECT_EQ(grown, h) << "a moveable block keeps its handle";
    EXPECT_EQ(PortHandleSize(grown), 100);
    EXPECT_EQ(context->bytesInUse, 100);
    // Locked anew because resizing may move the block; the pointer from the first lock must not be
    // used any more.
    p = static_cast<uint8_t*>(PortLockHandle(grown));
    EXPECT_EQ(p[9], 7);
    EXPECT_TRUE(AllZero(p + 10, 90));
    PortUnlockHandle(grown);

    EXPECT_EQ(PortSetHandleSize(nullptr, 10, 0), nullptr);
    EXPECT_EQ(PortLockHandle(nullptr), nullptr);
    EXPECT_EQ(PortHandleSize(nullptr), 0);
    PortDisposeHandle(grown);
    PortDisposeHandle(nullptr);
    EXPECT_EQ(context->bytesInUse, 0);
    EXPECT_EQ(context->peakBytesInUse, 100);
    PortContextUnregister();
}

// A replacement table over malloc with a size prefix; counts its calls.
struct TableLog {
    // Indexed in the order in which Table() fills the function entries: the four pointer functions
    // are 0 to 3, the six handle functions 4 to 9.
    int calls[10] = {};
};
// The table functions get no context argument, so they count through this global; set it before
// the table is used.
TableLog* gTable = nullptr;

// Room in front of each block for its size. Only the first four bytes are used; 16 keeps the
// pointer handed out on the usual malloc alignment.
constexpr size_t kPrefix = 16;
void* TNew(int32_t bytes, uint8_t clear) {
    ++gTable->calls[0];
    auto* b = static_cast<uint8_t*>(clear ? std::calloc(1, kPrefix + static_cast<size_t>(bytes)) : std::malloc(kPrefix + static_cast<size_t>(bytes)));
    std::memcpy(b, &bytes, sizeof bytes);
    return b + kPrefix;
}
void TDispose(void* p) {
    ++gTable->calls[1];
    std::free(static_cast<uint8_t*>(p) - kPrefix);
}
// Ignores the clear flag, so growth holds arbitrary bytes. The tests that use this table therefore
// resize without asking for clearing.
void* TResize(void* p, int32_t bytes, uint8_t) {
    ++gTable->calls[2];
    auto* b = static_cast<uint8_t*>(std::realloc(static_cast<uint8_t*>(p) - kPrefix, kPrefix + static_cast<size_t>(bytes)));
    std::memcpy(b, &bytes, sizeof bytes);
    return b + kPrefix;
}
int32_t TSize(void* p) {
    ++gTable->calls[3];
    int32_t bytes;
    std::memcpy(&bytes, static_cast<uint8_t*>(p) - kPrefix, sizeof bytes);
    return bytes;
}
// A handle is a small heap cell that holds the block's pointer, so the block can move while the
// handle stays the same.
PortHandle TNewHandle(int32_t bytes, uint8_t clear) {
    ++gTable->calls[4];
    auto** cell = new void*(TNew(bytes, clear));
    // Takes back the count made by the inner TNew, so that entry 0 shows only direct pointer
    // requests. TResizeHandle does the same for entry 2.
    --gTable->calls[0];
    return reinterpret_cast<PortHandle>(cell);
}
void TDisposeHandle(PortHandle h) {
    ++gTable->calls[5];
    auto** cell = reinterpret_cast<void**>(h);
    // Frees the block here instead of through TDispose, which would count a pointer disposal.
    std::free(static_cast<uint8_t*>(*cell) - kPrefix);
    delete cell;
}
PortHandle TResizeHandle(PortHandle h, int32_t bytes, uint8_t clear) {
    ++gTable->calls[6];
    auto** cell = reinterpret_cast<void**>(h);
    *cell = TResize(*cell, bytes, clear);
    --gTable->calls[2];
    return h;
}
int32_t THandleSize(PortHandle h) {
    ++gTable->calls[7];
    int32_t bytes;
    std::memcpy(&bytes, static_cast<uint8_t*>(*reinterpret_cast<void**>(h)) - kPrefix, sizeof bytes);
    return bytes;
}
void* TLock(PortHandle h) {
    ++gTable->calls[8];
    return *reinterpret_cast<void**>(h);
}
void TUnlock(PortHandle) { ++gTable->calls[9]; }

// Takes the enabled value as a full word so that a test can set bits outside its low byte.
PortMemoryFunctions Table(uintptr_t enabled) {
    PortMemoryFunctions t;
    t.NewPointer = TNew;
    t.DisposePointer = TDispose;
    t.ResizePointer = TResize;
    t.PointerSize = TSize;
    t.NewHandle = TNewHandle;
    t.DisposeHandle = TDisposeHandle;
    t.ResizeHandle = TResizeHandle;
    t.HandleSize = THandleSize;
    t.LockHandle = TLock;
    t.UnlockHandle = TUnlock;
    t.enabled = enabled;
    return t;
}

TEST_F(PortMemoryTest, AnEnabledTableServesEveryOperation) {
    TableLog log;
    gTable = &log;
    PortMemoryFunctions table = Table(1);
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, &table));
    PortContext* context = GetCurrentPortContext();

    void* p = PortNewBlock(40, 1);
    EXPECT_EQ(GlobalHandle(p), nullptr) << "not global memory";
    EXPECT_TRUE(AllZero(p, 40));
    p = PortResizeBlock(p, 80, 0);
    EXPECT_EQ(PortBlockSize(p), 80);
    // Usage is kept by the port functions whichever allocator serves: the resize from 40 to 80
    // counts just as with global memory.
    EXPECT_EQ(context->bytesInUse, 80);
    PortDisposeBlock(p);

    PortHandle h = PortNewHandle(8, 0);
    h = PortSetHandleSize(h, 16, 0);
    EXPECT_EQ(PortHandleSize(h), 16);
    EXPECT_NE(PortLockHandle(h), nullptr);
    PortUnlockHandle(h);
    PortDisposeHandle(h);
    EXPECT_EQ(context->bytesInUse, 0);
    // The handle reached only 16 bytes after the block was gone, so the peak is still the block's
    // 80.
    EXPECT_EQ(context->peakBytesInUse, 80);
    // Each entry must have been called at least once. An operation that went to global memory
    // instead would leave its count at 0.
    for (int word = 0; word < 10; ++word) EXPECT_GT(log.calls[word], 0) << "word " << word;
    PortContextUnregister();
}

TEST_F(PortMemoryTest, TheTableNeedsItsEnabledByte) {
    TableLog log;
    gTable = &log;
    // The word is nonzero but its low byte is 0, so a test of the whole word would wrongly switch
    // the table on.
    PortMemoryFunctions table = Table(0x100);  // low byte clear
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, &table));
    void* p = PortNewBlock(40, 0);
    EXPECT_NE(GlobalHandle(p), nullptr) << "global memory serves";
    PortDisposeBlock(p);
    for (int word = 0; word < 10; ++word) EXPECT_EQ(log.calls[word], 0);

    PortMemoryFunctions partial;  // enabled, but no functions
    partial.enabled = 1;
    // Written straight into the live context. An enabled table is final: a missing function makes
    // the request return null, with no fall back to global memory.
    GetCurrentPortContext()->memoryFunctions = partial;
    EXPECT_EQ(PortNewBlock(40, 0), nullptr);
    EXPECT_EQ(PortNewHandle(40, 0), nullptr);
    PortContextUnregister();
}

TEST_F(PortMemoryTest, ByteHelpers) {
    uint8_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 9};
    struct Case {
        int32_t n;
        int32_t equal;
    };
    // The arrays differ only in their last byte, so 7 bytes are equal and 8 are not. Zero and
    // negative counts compare nothing and count as equal.
    const Case cases[] = {{0, 1}, {-3, 1}, {7, 1}, {8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(PortEqualBytes(a, b, c.n), c.equal);
    }

    uint8_t buffer[11];
    // The 0xFF fill makes the bytes after the cleared nine act as guards against writing too far.
    std::memset(buffer, 0xFF, sizeof buffer);
    EXPECT_FALSE(PortZeroBytes(buffer, 9));  // whole words, then the rest
    EXPECT_TRUE(AllZero(buffer, 9));
    EXPECT_EQ(buffer[9], 0xFF);

    PortFillBytes(buffer, 3, 0x42);
    EXPECT_EQ(buffer[2], 0x42);
    EXPECT_EQ(buffer[3], 0);

    uint16_t words[4] = {};
    // The count is in 16-bit words, not bytes: three words are filled and the fourth stays 0.
    PortFillWords(words, 3, 0xBEEF);
    EXPECT_EQ(words[0], 0xBEEF);
    EXPECT_EQ(words[2], 0xBEEF);
    EXPECT_EQ(words[3], 0);

    uint8_t move[6] = {1, 2, 3, 4, 5, 6};
    // Source and destination overlap by four bytes. A plain forward copy would spread the first 1
    // over everything; the result shows each byte moved up by one.
    PortMoveBytes(move + 1, move, 5);
    const uint8_t moved[6] = {1, 1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(move, moved, 6), 0);
}

}  // namespace
