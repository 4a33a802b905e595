/*
 * Tests GrowArray, a record of element size, count, capacity and flags around one block of
 * storage. Init gives it storage of its own that grows by a rule, while InitFixed wraps a buffer
 * that can never grow. The count and the capacity are changed by separate calls, and a failed
 * change must leave the record as it was. The tests make chosen allocations fail and read the
 * block size and the context's byte count to check the storage itself.
 */
#include "engine/port/GrowArray.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"

namespace {

class GrowArrayTest : public ::testing::Test {
protected:
    // Clears any allocation failure still pending, for instance when a fatal check ended the test
    // early, so it cannot hit a later test.
    void TearDown() override { Win32FailGlobalAllocations(0); }

    PortStateScope scope_;
};

// Growing may move the storage, so the tests call this again for each access and do not keep the
// pointer.
int32_t* Ints(const GrowArray& a) { return static_cast<int32_t*>(a.data); }

// With step 0 the capacity doubles until the count fits, starting from the count itself if there
// is none yet: for 13 elements 3 goes to 6, 12 and 24. Otherwise it is rounded up to a multiple of
// the step, so 9 elements with step 8 need 16.
TEST_F(GrowArrayTest, GrowthRule) {
    struct Case {
        const char* label;
        uint32_t step;
        uint32_t startCapacity;
        uint32_t newCount;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"step 0 from nothing: exactly the count", 0, 0, 5, 5},
        {"step 0 doubles", 0, 5, 6, 10},
        {"step 0 doubles until it fits", 0, 3, 13, 24},
        {"step 8 from nothing", 8, 0, 9, 16},
        {"step 8 at a multiple", 8, 16, 16, 16},
        {"step 8 past a multiple", 8, 16, 17, 24},
        {"step 3", 3, 0, 1, 3},
        {"within the capacity nothing moves", 0, 10, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GrowArray a;
        ASSERT_TRUE(a.Init(12, 0, c.startCapacity, c.step, 0));
        ASSERT_TRUE(a.SetCount(c.newCount));
        EXPECT_EQ(a.count, c.newCount);
        EXPECT_EQ(a.capacity, c.capacity);
        // Elements are 12 bytes, so a capacity of 24 must show a block of 288 bytes.
        EXPECT_EQ(PortBlockSize(a.data), static_cast<int32_t>(12 * c.capacity)) << "storage of exactly the capacity";
        EXPECT_TRUE(a.Free());
    }
}

TEST_F(GrowArrayTest, InitialisationAndRelease) {
    GrowArray a;
    ASSERT_TRUE(a.Init(12, 0, 0, 0, 0));
    EXPECT_EQ(a.data, nullptr) << "no storage until needed";
    EXPECT_EQ(a.flags, kGrowArrayInitialised);
    ASSERT_TRUE(a.SetCount(5));
    EXPECT_EQ(a.capacity, 5u);
    ASSERT_TRUE(a.SetCount(6));
    EXPECT_EQ(a.capacity, 10u);
    // 6 + 5 = 11 elements no longer fit in 10, so the capacity doubles to 20.
    ASSERT_TRUE(a.GrowBy(5));
    EXPECT_EQ(a.count, 11u);
    EXPECT_EQ(a.capacity, 20u);
    // 11 plus UINT32_MAX wraps round to 10, which would seem to fit; the call has to refuse it
    // before the sum is used.
    EXPECT_FALSE(a.GrowBy(UINT32_MAX)) << "a count that would wrap";
    EXPECT_EQ(a.count, 11u);

    EXPECT_TRUE(a.Free());
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.elementSize, 0);
    EXPECT_FALSE(a.Free()) << "a zeroed record is not initialised";

    GrowArray bad;
    // A count of 5 does not fit the starting capacity of 4. The element size is stored before this
    // is checked, so it is the one field that remains set.
    EXPECT_FALSE(bad.Init(4, 5, 4, 0, 1));
    EXPECT_EQ(bad.elementSize, 4);
    EXPECT_EQ(bad.flags, 0u) << "nothing else is set";
    EXPECT_EQ(bad.data, nullptr);

    GrowArray stepped;
    // Step and flag bits share one word. A step with all bits set must be masked, or it would
    // spill into the flags.
    ASSERT_TRUE(stepped.Init(2, 3, 4, 0xFFFFFFFFu, 1));
    EXPECT_EQ(stepped.flags, kGrowArrayInitialised | kGrowArrayZeroFill | kGrowArrayStepMask)
        << "only the low 29 bits are the step";
    EXPECT_EQ(stepped.count, 3u);
    stepped.Free();
}

TEST_F(GrowArrayTest, ZeroFillClearsNewStorageAndGrowth) {
    GrowArray a;
    ASSERT_TRUE(a.Init(4, 4, 4, 0, 1));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ints(a)[i], 0);
    for (int i = 0; i < 4; ++i) Ints(a)[i] = 100 + i;
    ASSERT_TRUE(a.SetCount(12));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Ints(a)[i], 100 + i);
    // Doubling from 4 for a count of 12 gives a capacity of 16. The loop runs to 16 and not to 12,
    // because storage beyond the count is cleared too.
    for (int i = 4; i < 16; ++i) EXPECT_EQ(Ints(a)[i], 0) << i;
    a.Free();
}

TEST_F(GrowArrayTest, FixedStorageBelongsToTheCaller) {
    int32_t buffer[4] = {1, 2, 3, 4};
    GrowArray a;
    ASSERT_TRUE(a.InitFixed(4, buffer, 2, 4));
    EXPECT_EQ(a.flags, 0xA0000000u);
    EXPECT_TRUE(a.SetCount(4));
    EXPECT_FALSE(a.SetCount(5));
    EXPECT_EQ(a.count, 4u) << "a failed growth leaves the count";
    EXPECT_FALSE(a.SetCapacity(8));
    // Shrinking below the count is allowed even for a fixed buffer: the count of 4 is cut to 3 and
    // the buffer stays in place.
    EXPECT_TRUE(a.SetCapacity(3));
    EXPECT_EQ(a.capacity, 3u);
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a.data, buffer);
    EXPECT_TRUE(a.Free());
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.capacity, 0u);
    EXPECT_EQ(buffer[3], 4) << "the caller's buffer is left alone";

    GrowArray bad;
    EXPECT_FALSE(bad.InitFixed(4, buffer, 5, 4));
}

// Later elements move down over the gap, and the capacity is kept. Removing two at index 1 from 0
// to 4 leaves 0, 3, 4.
TEST_F(GrowArrayTest, RemoveRange) {
    struct Case {
        const char* label;
        uint32_t index;
        uint32_t n;
        bool result;
        std::vector<int32_t> left;
    };
    // A length running past the end is cut to what is there. Removing nothing succeeds even at
    // index 9, but with a length above zero the index must lie below the count.
    const Case cases[] = {
        {"cut to the count", 2, 10, true, {0, 1}},
        {"middle", 1, 2, true, {0, 3, 4}},
        {"last", 4, 1, true, {0, 1, 2, 3}},
        {"nothing", 9, 0, true, {0, 1, 2, 3, 4}},
        {"index at the count", 5, 1, false, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GrowArray a;
        ASSERT_TRUE(a.Init(4, 5, 5, 0, 0));
        for (int i = 0; i < 5; ++i) Ints(a)[i] = i;
        EXPECT_EQ(a.RemoveRange(c.index, c.n), c.result);
        ASSERT_EQ(a.count, c.left.size());
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(Ints(a)[i], c.left[i]);
        EXPECT_EQ(a.capacity, 5u);
        a.Free();
    }
}

TEST_F(GrowArrayTest, FailuresLeaveTheRecord) {
    GrowArray a;
    ASSERT_TRUE(a.Init(4, 3, 3, 0, 0));
    void* data = a.data;
    // The failure is armed again before each call that should fail. Growing to 4 needs a new block
    // of 6 elements, and when that is refused the old block, count and capacity all remain.
    Win32FailGlobalAllocations(1);
    EXPECT_FALSE(a.SetCount(4));
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a.capacity, 3u);
    EXPECT_EQ(a.data, data);
    Win32FailGlobalAllocations(1);
    // Success would have cut the count to 1, so the count may only change once the new block has
    // been obtained.
    EXPECT_FALSE(a.SetCapacity(1)) << "a failed shrink keeps the count too";
    EXPECT_EQ(a.count, 3u);
    EXPECT_EQ(a.capacity, 3u);
    a.Free();

    Win32FailGlobalAllocations(1);
    GrowArray b;
    EXPECT_FALSE(b.Init(4, 1, 8, 2, 0));
    EXPECT_EQ(b.count, 0u);
    EXPECT_EQ(b.capacity, 0u);
    EXPECT_EQ(b.flags, 0u);
    EXPECT_EQ(b.elementSize, 0) << "a failed allocation zeroes the whole record";

    GrowArray huge;
    // 2^20 bytes times 2^12 elements is 2^32, which becomes 0 in 32 bits. The size must be checked
    // before it is cut down, or a tiny block would pass as enough.
    ASSERT_TRUE(huge.Init(1 << 20, 0, 0, 0, 0));
    EXPECT_FALSE(huge.SetCount(1 << 12)) << "more bytes than a block can hold";
    EXPECT_EQ(huge.capacity, 0u);
}

TEST_F(GrowArrayTest, StorageIsCountedInTheCurrentContext) {
    // The context has to be acquired before the array allocates, since storage is charged to the
    // context that is current then.
    ASSERT_TRUE(PortContextAcquire());
    PortContext* context = GetCurrentPortContext();
    GrowArray a;
    ASSERT_TRUE(a.Init(4, 0, 100, 0, 0));
    EXPECT_EQ(context->bytesInUse, 400);
    ASSERT_TRUE(a.SetCapacity(50));
    EXPECT_EQ(context->bytesInUse, 200);
    // From 50 the capacity doubles to 100 and then 200, which is 800 bytes at 4 bytes each.
    ASSERT_TRUE(a.SetCount(120));
    EXPECT_EQ(a.capacity, 200u);
    EXPECT_EQ(context->bytesInUse, 800);
    EXPECT_TRUE(a.Free());
    EXPECT_EQ(context->bytesInUse, 0);
    // The peak is 800 and not 1000, so the old 200 bytes and the new block are not counted
    // together during the move.
    EXPECT_EQ(context->peakBytesInUse, 800);
    PortContextUnregister();
}

}  // namespace
