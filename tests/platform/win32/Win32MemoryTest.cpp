/*
 * Exercises the global heap calls from allocation through locking and resizing to freeing,
 * together with the hooks that make allocations fail and that set the reported memory figures.
 * Each test runs between two counts of live blocks, so a block it obtains has to be freed before
 * the test ends. The failure counter and the memory figures live outside the fixture, which is why
 * teardown resets both. Handles go through GlobalLock to reach the bytes, for fixed and moveable
 * blocks alike.
 */
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

class Win32MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = Win32GlobalBlockCount(); }
    void TearDown() override {
        // Disarms failures that a test armed but did not use up, as they would otherwise hit the
        // allocations of a later test.
        Win32FailGlobalAllocations(0);
        Win32ResetMemoryStatus();
        // Compares with the count from SetUp, not with zero, so blocks that were alive before the
        // test do not matter.
        EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore_) << "a test leaked a global block";
    }

private:
    size_t blocksBefore_ = 0;
};

// An n of 0 gives true without reading p.
bool AllZero(const void* p, size_t n) {
    auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) return false;
    }
    return true;
}

TEST_F(Win32MemoryTest, AllocationKindsAnswerSizeAddressAndFlags) {
    struct Case {
        const char* label;
        uint32_t flags;
        size_t bytes;
        // A fixed block's handle is the address of its bytes; a moveable one's handle differs from
        // the pointer that GlobalLock returns.
        bool handleIsAddress;
    };
    // GMEM_FIXED is 0, so GMEM_ZEROINIT alone asks for a fixed block, while GHND combines moveable
    // with zeroed. A request for 0 bytes still has to give a handle and a lockable address.
    const Case cases[] = {
        {"fixed", GMEM_FIXED, 100, true},
        {"fixed zeroed", GMEM_ZEROINIT, 100, true},
        {"fixed no-compact no-discard", GMEM_NOCOMPACT | GMEM_NODISCARD, 16384, true},
        {"moveable", GMEM_MOVEABLE, 37, false},
        {"moveable zeroed", GHND, 4096, false},
        {"empty fixed", GMEM_FIXED, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HGLOBAL h = GlobalAlloc(c.flags, c.bytes);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GlobalSize(h), c.bytes) << "size is exactly the request";
        EXPECT_EQ(Win32GlobalAllocFlags(h), c.flags);
        void* p = GlobalLock(h);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
        EXPECT_EQ(p == static_cast<void*>(h), c.handleIsAddress);
        EXPECT_EQ(GlobalHandle(p), h);
        if (c.flags & GMEM_ZEROINIT) {
            EXPECT_TRUE(AllZero(p, c.bytes));
        }
        GlobalUnlock(h);
        // GlobalFree answers null on success and hands the handle back on failure.
        EXPECT_EQ(GlobalFree(h), nullptr);
    }
}

TEST_F(Win32MemoryTest, MoveableLocksNest) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
    void* first = GlobalLock(h);
    void* second = GlobalLock(h);
    EXPECT_EQ(first, second);
    // Two locks are held here, so the count goes 2, 1, 0. The result is true only while a lock
    // remains after the call, hence false for the second unlock as well as for the surplus third.
    EXPECT_TRUE(GlobalUnlock(h)) << "one lock remains";
    EXPECT_FALSE(GlobalUnlock(h)) << "now unlocked";
    EXPECT_FALSE(GlobalUnlock(h)) << "not locked at all";
    GlobalFree(h);
}

TEST_F(Win32MemoryTest, ReallocationKeepsContentsAndZeroesGrowth) {
    struct Case {
        const char* label;
        uint32_t allocFlags;
        uint32_t reallocFlags;
        size_t newSize;
        bool succeeds;
        bool handleKept;
    };
    const Case cases[] = {
        {"moveable grows, handle kept", GMEM_MOVEABLE, GMEM_MOVEABLE | GMEM_ZEROINIT, 5000, true, true},
        {"moveable shrinks", GMEM_MOVEABLE, GMEM_MOVEABLE, 8, true, true},
        {"fixed grows when allowed to move", GMEM_FIXED, GMEM_MOVEABLE | GMEM_ZEROINIT, 5000, true, false},
        {"fixed shrinks in place", GMEM_FIXED, GMEM_FIXED, 8, true, true},
        {"fixed may not grow in place", GMEM_FIXED, GMEM_FIXED, 5000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HGLOBAL h = GlobalAlloc(c.allocFlags, 16);
        auto* p = static_cast<unsigned char*>(GlobalLock(h));
        // The bytes 0xA0 to 0xAF are distinct and nonzero, so zeroed or shifted contents would
        // show after the resize.
        for (int i = 0; i < 16; ++i) p[i] = static_cast<unsigned char>(0xA0 + i);
        GlobalUnlock(h);

        HGLOBAL grown = GlobalReAlloc(h, c.newSize, c.reallocFlags);
        if (!c.succeeds) {
            EXPECT_EQ(grown, nullptr);
            // A refused resize leaves the old handle valid, so the test still has to free it.
            EXPECT_EQ(GlobalSize(h), 16u) << "the block stays as it was";
            GlobalFree(h);
            continue;
        }
        ASSERT_NE(grown, nullptr);
        // A fixed block that moves may get a new address and so a new handle; nothing is claimed
        // about it when handleKept is false.
        if (c.handleKept) {
            EXPECT_EQ(grown, h);
        }
        EXPECT_EQ(GlobalSize(grown), c.newSize);
        auto* q = static_cast<unsigned char*>(GlobalLock(grown));
        // The smaller of the old and new sizes survives: 8 bytes when shrinking to 8, all 16 when
        // growing to 5000.
        size_t kept = c.newSize < 16 ? c.newSize : 16;
        for (size_t i = 0; i < kept; ++i) EXPECT_EQ(q[i], 0xA0 + i);
        if (c.newSize > 16 && (c.reallocFlags & GMEM_ZEROINIT)) {
            EXPECT_TRUE(AllZero(q + 16, c.newSize - 16));
        }
        GlobalUnlock(grown);
        EXPECT_EQ(GlobalFree(grown), nullptr);
    }
}

// Bytes 8 to 63 held 0xFF before the shrink. Growing back to 64 must zero all 56 of them, so the
// zeroing has to start at the current size of 8, not at the 64 first allocated.
TEST_F(Win32MemoryTest, GrowthAfterInPlaceShrinkZeroesFromTheShrunkSize) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 64);
    std::memset(GlobalLock(h), 0xFF, 64);
    h = GlobalReAlloc(h, 8, GMEM_FIXED);
    h = GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
    ASSERT_NE(h, nullptr);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    EXPECT_EQ(p[7], 0xFF);
    EXPECT_TRUE(AllZero(p + 8, 56));
    GlobalFree(h);
}

TEST_F(Win32MemoryTest, UnknownAndFreedHandlesAreRefused) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 32);
    void* p = GlobalLock(h);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalFree(h), nullptr);

    EXPECT_EQ(GlobalFree(h), h) << "second free";
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalReAlloc(h, 64, GMEM_MOVEABLE), nullptr);
    // The stale p serves only as a value to look up; it is not dereferenced after the free.
    EXPECT_EQ(GlobalHandle(p), nullptr);
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GlobalHandle(nullptr), nullptr);
    EXPECT_FALSE(GlobalUnlock(nullptr));
}

TEST_F(Win32MemoryTest, InjectedFailuresHitAllocationAndResize) {
    HGLOBAL keep = GlobalAlloc(GMEM_MOVEABLE, 16);
    // Armed after keep is allocated, so the two failures fall on the next allocation and the
    // resize, and the third request succeeds.
    Win32FailGlobalAllocations(2);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 16), nullptr);
    EXPECT_EQ(GlobalReAlloc(keep, 32, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalSize(keep), 16u);
    HGLOBAL after = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_NE(after, nullptr) << "only the requested number fail";
    GlobalFree(after);
    GlobalFree(keep);
}

TEST_F(Win32MemoryTest, InjectedFailuresCanWaitForGrantedOnes) {
    // The second argument is how many requests are granted first: two allocations pass, the resize
    // fails, and the fourth request passes again.
    Win32FailGlobalAllocations(1, 2);
    HGLOBAL first = GlobalAlloc(GMEM_FIXED, 16);
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 16);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(GlobalReAlloc(second, 32, GMEM_MOVEABLE), nullptr) << "the third is the one that fails";
    EXPECT_EQ(GlobalSize(second), 16u);
    HGLOBAL after = GlobalAlloc(GMEM_FIXED, 16);
    EXPECT_NE(after, nullptr);
    for (HGLOBAL block : {first, second, after}) GlobalFree(block);
}

TEST_F(Win32MemoryTest, MemoryStatusFiguresCanBeSet) {
    // Read before any figures are set, to compare with after the reset.
    Win32MemoryStatus defaults;
    GlobalMemoryStatus(&defaults);
    EXPECT_GE(defaults.availablePageFile, 1024u * 1024u);
    EXPECT_GT(defaults.availablePhysical, 0u);
    EXPECT_GT(defaults.availableVirtual, 0u);

    Win32MemoryStatus low;
    low.availablePhysical = 1000;
    low.availablePageFile = 2000;
    low.availableVirtual = 3000;
    Win32SetMemoryStatus(low);
    Win32MemoryStatus read;
    GlobalMemoryStatus(&read);
    EXPECT_EQ(read.availablePhysical, 1000u);
    EXPECT_EQ(read.availablePageFile, 2000u);
    EXPECT_EQ(read.availableVirtual, 3000u);

    Win32ResetMemoryStatus();
    GlobalMemoryStatus(&read);
    EXPECT_EQ(read.availablePageFile, defaults.availablePageFile);
    GlobalMemoryStatus(nullptr);  // tolerated
}

}  // namespace
