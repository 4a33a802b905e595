/*
 * Checks a growable array whose handle points straight at its first element, with a header in
 * front of the elements and a trailer word behind the full capacity. Tests build arrays, change
 * their size and read back count, capacity, grow step and contents; an operation that outgrows the
 * capacity returns a new handle, which replaces the old one. Failures are provoked by an allocator
 * that can be told to fail, or by a pretended amount of free memory. A failure sets a process-wide
 * flag that makes later requests fail until it is set back to 0, so tests clear it between
 * attempts.
 */
#include "engine/port/DynArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"

namespace {

struct Elem12 {
    int32_t a, b, c;
};

// The trailer follows the capacity, not the count: with room for 5 elements of 12 bytes it sits at
// byte 60. It is copied out with memcpy because small element sizes can leave that offset
// unaligned.
uint32_t TrailerOf(const void* array) {
    uint32_t t;
    std::memcpy(&t, static_cast<const unsigned char*>(array) + DynArray::Capacity(array) * DynArray::ElementSize(array),
                sizeof t);
    return t;
}

// Recording allocator: counts calls and can be told to fail.
struct AllocLog {
    int frees = 0, allocs = 0, callocs = 0, reallocs = 0;
    // Makes allocation, zeroed allocation and reallocation fail alike, while freeing keeps
    // working.
    bool failAlloc = false;
    std::vector<void*> freed;
};
// The allocator table holds plain functions without a context argument, so they reach the current
// test's log through this pointer.
AllocLog* gLog = nullptr;

void LogFree(void* p) {
    gLog->frees++;
    gLog->freed.push_back(p);
    std::free(p);
}
void* LogAlloc(size_t n) {
    gLog->allocs++;
    return gLog->failAlloc ? nullptr : std::malloc(n);
}
void* LogCalloc(size_t c, size_t n) {
    gLog->callocs++;
    return gLog->failAlloc ? nullptr : std::calloc(c, n);
}
void* LogRealloc(void* p, size_t n) {
    gLog->reallocs++;
    return gLog->failAlloc ? nullptr : std::realloc(p, n);
}

std::vector<int> gHandlerCalls;
// Sampled while the handler runs, because afterwards it could no longer be told whether the
// reserve was released before or after the call.
bool gReserveHeldInHandler = false;
// The argument is 1 when an allocation has just failed and 0 when a request was turned down
// because the flag was already set.
void RecordingHandler(uint8_t justFailed) {
    gHandlerCalls.push_back(justFailed);
    gReserveHeldInHandler = GetPortProcessState().arrays.reserve != nullptr;
}

class DynArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLog = &log;
        gHandlerCalls.clear();
        // A figure of -1 ends the pretended shortage, so a limit set in one test does not reach
        // another.
        ToolboxSetFreeMemoryFigure(-1, 0);
    }
    void TearDown() override {
        ToolboxSetFreeMemoryFigure(-1, 0);
        gLog = nullptr;
    }
    // Call this before creating arrays, so that they are allocated and freed through the same
    // table.
    void UseLoggingAllocator() {
        ArrayAllocator table{LogFree, LogAlloc, LogCalloc, LogRealloc};
        ASSERT_EQ(SetArrayAllocator(&table, nullptr), 0);
    }
    PortStateScope scope;
    AllocLog log;
};

TEST_F(DynArrayTest, CreateLaysOutHeaderStorageAndTrailer) {
    void* a = DynArray::Create(3, 12, 2);
    ASSERT_NE(a, nullptr);
    // The header in front must not spoil the alignment, since elements of any ordinary type may be
    // stored at the handle.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(DynArray::IsValid(a));
    EXPECT_EQ(DynArray::Count(a), 3);
    EXPECT_EQ(DynArray::Capacity(a), 5);
    // Create uses its last argument as spare room alone: 3 + 2 gives capacity 5 but no grow step.
    // CreateWithGrowStep below also remembers it as the step.
    EXPECT_EQ(DynArray::GrowStep(a), 0);
    EXPECT_EQ(DynArray::ElementSize(a), 12);
    const unsigned char* bytes = static_cast<const unsigned char*>(a);
    // 5 x 12 = 60 bytes, so the spare elements are zeroed as well as the counted ones.
    for (int i = 0; i < 60; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(TrailerOf(a), kDynArrayTrailer);
    DynArray::Verify(a);
    DynArray::Free(a);

    void* g = DynArray::CreateWithGrowStep(3, 12, 2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(DynArray::GrowStep(g), 2);
    EXPECT_EQ(TrailerOf(g), kDynArrayTrailer);
    DynArray::Free(g);
}

TEST_F(DynArrayTest, NullHandleQueries) {
    EXPECT_FALSE(DynArray::IsValid(nullptr));
    EXPECT_EQ(DynArray::GrowStep(nullptr), 0);
    DynArray::Clear(nullptr);  // ignored
    DynArray::Free(nullptr);   // ignored
}

TEST_F(DynArrayTest, IsValidReadsTheMagicWord) {
    // The pointer passed below lies 32 bytes in, so that looking for a header in front of it reads
    // zeros from this buffer.
    alignas(16) unsigned char fake[64] = {};
    EXPECT_FALSE(DynArray::IsValid(fake + 32));
    void* a = DynArray::Create(1, 4, 0);
    EXPECT_TRUE(DynArray::IsValid(a));
    DynArray::Free(a);
}

TEST_F(DynArrayTest, AppendMovesByGrowStep) {
    UseLoggingAllocator();
    Elem12* a = DynArray::CreateWithGrowStepOf<Elem12>(3, 2);
    DynArray::SetGrowStep(a, 4);
    for (int i = 0; i < 3; ++i) a[i] = {i, i, i};
    Elem12 src[5];
    for (int i = 0; i < 5; ++i) src[i] = {10 + i, 0, 0};
    // Starts non-zero, so the check below proves that success writes 0.
    int16_t failed = 7;
    // 3 + 5 = 8 elements exceed the capacity of 5, so the array moves to a block for 8 + 4 = 12,
    // using the step set above and not the 2 given at creation.
    Elem12* b = DynArray::AppendOf(a, src, 5, &failed);
    EXPECT_EQ(failed, 0);
    ASSERT_NE(b, a);
    ASSERT_EQ(log.freed.size(), 1u);
    // The allocator is given the start of the block, which lies kDynArrayPrefixBytes before the
    // handle. Passing the handle itself to free would be an error.
    EXPECT_EQ(log.freed[0], static_cast<void*>(reinterpret_cast<unsigned char*>(a) - kDynArrayPrefixBytes));
    EXPECT_EQ(DynArray::Count(b), 8);
    EXPECT_EQ(DynArray::Capacity(b), 12);
    EXPECT_EQ(DynArray::GrowStep(b), 4);
    EXPECT_EQ(TrailerOf(b), kDynArrayTrailer);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i].a, i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(b[3 + i].a, 10 + i);

    // Within the spare room the handle stays.
    Elem12* c = DynArray::AppendOf(b, src, 4, &failed);
    // 8 + 4 = 12 fills the capacity exactly, which still counts as fitting.
    EXPECT_EQ(c, b);
    EXPECT_EQ(DynArray::Count(c), 12);
    EXPECT_EQ(DynArray::Capacity(c), 12);
    DynArray::Free(c);
}

TEST_F(DynArrayTest, AppendWithGrowStepZeroMovesEveryTime) {
    Elem12* a = DynArray::CreateOf<Elem12>(0, 0);
    Elem12 e{1, 2, 3};
    int16_t failed = 0;
    for (int i = 0; i < 3; ++i) {
        a = DynArray::AppendOf(a, &e, 1, &failed);
        ASSERT_EQ(failed, 0);
        // Without a step the new capacity is just the new count, 1, 2 and then 3, so no spare room
        // is left for the next append. Loops that append one element at a time need a step to
        // avoid this.
        EXPECT_EQ(DynArray::Capacity(a), i + 1);
    }
    DynArray::Free(a);
}

TEST_F(DynArrayTest, AppendZeroKeepsHandle) {
    void* a = DynArray::Create(2, 4, 0);
    int16_t failed = 9;
    // A null source is accepted when there is nothing to copy.
    EXPECT_EQ(DynArray::Append(a, nullptr, 0, &failed), a);
    EXPECT_EQ(failed, 0);
    DynArray::Free(a);
}

TEST_F(DynArrayTest, ResizeTable) {
    struct Case {
        const char* label;
        int32_t newCount;
        bool sameHandle;
        int32_t count, capacity;
    };
    // The capacity starts at 3 + 2 = 5 and the step is then changed to 3, so growing to 9 gives 9
    // + 3 = 12. Shrinking lowers the count and keeps the storage.
    const Case cases[] = {
        {"shrink", 1, true, 1, 5},
        {"exactly capacity", 5, true, 5, 5},
        {"grow within capacity", 4, true, 4, 5},
        {"grow beyond capacity moves", 9, false, 9, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        void* a = DynArray::CreateWithGrowStep(3, 8, 2);
        DynArray::SetGrowStep(a, 3);
        void* b = DynArray::Resize(a, c.newCount);
        EXPECT_EQ(b == a, c.sameHandle);
        EXPECT_EQ(DynArray::Count(b), c.count);
        EXPECT_EQ(DynArray::Capacity(b), c.capacity);
        EXPECT_EQ(DynArray::GrowStep(b), 3);
        DynArray::Free(b);
    }
}

TEST_F(DynArrayTest, ReserveKeepsCountAndContents) {
    int32_t* a = static_cast<int32_t*>(DynArray::CreateWithGrowStep(2, 4, 0));
    a[0] = 7;
    a[1] = 8;
    DynArray::SetGrowStep(a, 5);
    // Reserve makes room without changing the count, unlike Resize, which sets it.
    int32_t* b = static_cast<int32_t*>(DynArray::Reserve(a, 10));
    EXPECT_EQ(DynArray::Count(b), 2);
    EXPECT_EQ(DynArray::Capacity(b), 15);  // moved: n + grow step
    EXPECT_EQ(DynArray::GrowStep(b), 5);
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 8);
    // Already large enough: nothing moves.
    EXPECT_EQ(DynArray::Reserve(b, 4), b);
    EXPECT_EQ(DynArray::Capacity(b), 15);
    DynArray::Free(b);
}

TEST_F(DynArrayTest, ReallocateRewritesHeader) {
    int32_t* a = static_cast<int32_t*>(DynArray::Create(2, 4, 1));
    a[0] = 5;
    // Reallocate takes the new count, element size and spare room, so the capacity is 6 + 3 = 9
    // and the 3 also becomes the grow step. ResizeByReallocation below reuses that step: 20 + 3 =
    // 23.
    int32_t* b = static_cast<int32_t*>(DynArray::Reallocate(a, 6, 4, 3));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(DynArray::IsValid(b));
    EXPECT_EQ(DynArray::Count(b), 6);
    EXPECT_EQ(DynArray::Capacity(b), 9);
    EXPECT_EQ(DynArray::GrowStep(b), 3);
    EXPECT_EQ(b[0], 5);
    EXPECT_EQ(TrailerOf(b), kDynArrayTrailer);
    int32_t* c = static_cast<int32_t*>(DynArray::ResizeByReallocation(b, 20));
    EXPECT_EQ(DynArray::Count(c), 20);
    EXPECT_EQ(DynArray::Capacity(c), 23);
    EXPECT_EQ(c[0], 5);
    DynArray::Free(c);
}

TEST_F(DynArrayTest, CopyContentsAndClear) {
    int32_t src[] = {1, 2, 3, 4};
    int16_t failed = 0;
    void* s = DynArray::Append(DynArray::Create(0, 4, 0), src, 4, &failed);
    void* d = DynArray::Create(1, 4, 0);
    // The destination has room for one element and must grow to four, so the returned handle has
    // to replace the old one.
    d = DynArray::CopyContents(s, d);
    ASSERT_EQ(DynArray::Count(d), 4);
    EXPECT_EQ(std::memcmp(d, src, sizeof src), 0);
    DynArray::Clear(d);
    EXPECT_EQ(DynArray::Count(d), 0);
    EXPECT_EQ(DynArray::Capacity(d), 4);
    DynArray::Free(s);
    DynArray::Free(d);
}

TEST_F(DynArrayTest, FailedCreationSetsStickyFlagAndReleasesReserveFirst) {
    UseLoggingAllocator();
    SetOutOfMemoryHandler(RecordingHandler);
    // Installing a handler also sets aside a block of memory to be given back when allocation
    // fails.
    ASSERT_NE(GetPortProcessState().arrays.reserve, nullptr);
    log.failAlloc = true;
    EXPECT_EQ(DynArray::Create(4, 4, 0), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    ASSERT_EQ(gHandlerCalls, (std::vector<int>{1}));
    // The reserve is released before the handler is called, so the handler runs with that memory
    // available again.
    EXPECT_FALSE(gReserveHeldInHandler);
    EXPECT_EQ(GetPortProcessState().arrays.reserve, nullptr);

    // Sticky: further calls are refused with 0 and never reach the allocator.
    log.failAlloc = false;
    int before = log.allocs + log.callocs;
    EXPECT_EQ(DynArray::CreateWithGrowStep(1, 4, 0), nullptr);
    EXPECT_EQ(log.allocs + log.callocs, before);
    EXPECT_EQ(gHandlerCalls.back(), 0);
}

TEST_F(DynArrayTest, AppendFailuresKeepTheArray) {
    UseLoggingAllocator();
    int32_t* a = static_cast<int32_t*>(DynArray::Create(1, 4, 0));
    a[0] = 42;
    int32_t v = 1;
    int16_t failed = 0;

    log.failAlloc = true;
    // The two kinds of failure return different values. When the allocation itself fails the old
    // array comes back, but once the flag is set the answer is null although the array still
    // exists. Callers must check the failure result before overwriting their handle, or they lose
    // the array.
    EXPECT_EQ(DynArray::Append(a, &v, 1, &failed), a);  // own allocation failed
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(OutOfMemoryFlag(), 1);

    failed = 0;
    EXPECT_EQ(DynArray::Append(a, &v, 1, &failed), nullptr);  // refused by the flag
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(DynArray::Resize(a, 100), nullptr);
    EXPECT_TRUE(DynArray::IsValid(a));
    EXPECT_EQ(DynArray::Count(a), 1);
    EXPECT_EQ(a[0], 42);
    // Asking for zero bytes is granted even while the flag is set.
    EXPECT_EQ(DynArray::CanAllocate(0), 1);
    EXPECT_EQ(DynArray::CanAllocate(1), 0);
    log.failAlloc = false;
    OutOfMemoryFlag() = 0;
    DynArray::Free(a);
}

TEST_F(DynArrayTest, ResizeFailureReturnsArrayPassedIn) {
    UseLoggingAllocator();
    void* a = DynArray::Create(1, 4, 0);
    log.failAlloc = true;
    EXPECT_EQ(DynArray::Resize(a, 50), a);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    EXPECT_EQ(DynArray::Count(a), 1);
    // Without clearing the flag, the next call would be refused up front instead of reaching its
    // own failing allocation.
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(DynArray::Reserve(a, 50), a);
    OutOfMemoryFlag() = 0;
    // Reallocate is the exception here: it answers null on its own failure, while Resize, Reserve
    // and ResizeByReallocation hand back the array they were given.
    EXPECT_EQ(DynArray::Reallocate(a, 50, 4, 0), nullptr);  // block stays valid
    EXPECT_TRUE(DynArray::IsValid(a));
    OutOfMemoryFlag() = 0;
    EXPECT_EQ(DynArray::ResizeByReallocation(a, 50), a);
    log.failAlloc = false;
    OutOfMemoryFlag() = 0;
    DynArray::Free(a);
}

TEST_F(DynArrayTest, OversizedRequestsFailWithoutOverflow) {
    struct Case {
        const char* label;
        int32_t count, elementSize, spare;
    };
    // 0x10000 x 0x10000 is 2 to the power 32, which wraps to 0 in 32 bits and would ask for a far
    // too small block. INT32_MAX twice does not fit a signed 32-bit count either.
    const Case cases[] = {
        {"product overflows 32 bits", 0x10000, 0x10000, 0},
        {"count plus spare overflows", INT32_MAX, 1, INT32_MAX},
        {"negative count", -1, 4, 0},
        {"negative element size", 1, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The flag left by the previous row would refuse this request by itself, and the size
        // check would go untested.
        OutOfMemoryFlag() = 0;
        EXPECT_EQ(DynArray::CreateWithGrowStep(c.count, c.elementSize, c.spare), nullptr);
        EXPECT_EQ(OutOfMemoryFlag(), 1);
    }
    OutOfMemoryFlag() = 0;
}

TEST_F(DynArrayTest, LowFreeMemoryPurgesThenFails) {
    // Below the reserve but purging recovers enough: creation succeeds.
    ToolboxSetFreeMemoryFigure(100000, 300000);
    // The figures above are the free bytes and what purging can add, so 100000 can rise to 400000.
    void* a = DynArray::Create(1, 4, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_GE(ToolboxFreeMemory(), kMemoryReserveBytes);
    DynArray::Free(a);

    // Nothing to purge: creation fails and sets the flag; CanAllocate refuses
    // without setting it.
    ToolboxSetFreeMemoryFigure(kMemoryReserveBytes - 1, 0);
    // Sixteen bytes would easily fit, yet being one byte under the reserve is enough to refuse.
    // The reserve is a floor that small requests must respect too.
    EXPECT_EQ(DynArray::CanAllocate(16), 0);
    EXPECT_EQ(OutOfMemoryFlag(), 0);
    EXPECT_EQ(DynArray::Create(1, 4, 0), nullptr);
    EXPECT_EQ(OutOfMemoryFlag(), 1);
    OutOfMemoryFlag() = 0;

    ToolboxSetFreeMemoryFigure(-1, 0);
    EXPECT_EQ(DynArray::CanAllocate(16), 1);
}

TEST_F(DynArrayTest, ToolboxBlockProbe) {
    // Here 0 means the block can be had and -1 means it cannot, the reverse of the truth values
    // that CanAllocate returns.
    EXPECT_EQ(CanAllocateToolboxBlock(1000), 0);
    ToolboxSetFreeMemoryFigure(500, 0);
    EXPECT_EQ(CanAllocateToolboxBlock(1000), -1);
}

TEST_F(DynArrayTest, AllocatorTableIsReplaceable) {
    ArrayAllocator old;
    // A null table is rejected with -1, but the current table is still copied out, which makes
    // this call a way to query it.
    EXPECT_EQ(SetArrayAllocator(nullptr, &old), -1);
    EXPECT_EQ(old.Alloc, DynArrayState::DefaultArrayAllocator().Alloc);
    UseLoggingAllocator();
    void* a = DynArray::Create(1, 4, 0);
    void* b = DynArray::CreateWithGrowStep(1, 4, 0);
    // The two creators use different entries of the table, so a replacement must supply both
    // Calloc and Alloc.
    EXPECT_EQ(log.callocs, 1);
    EXPECT_EQ(log.allocs, 1);
    DynArray::Free(a);
    DynArray::Free(b);
    EXPECT_EQ(log.frees, 2);
    ArrayAllocator current;
    // The old table returns after both arrays are freed, since a block must go back to the
    // allocator that supplied it.
    SetArrayAllocator(&old, &current);
    EXPECT_EQ(current.Free, &LogFree);
}

TEST_F(DynArrayTest, HandlerReplacementTakesNewReserve) {
    EXPECT_EQ(SetOutOfMemoryHandler(RecordingHandler), nullptr);
    void* first = GetPortProcessState().arrays.reserve;
    ASSERT_NE(first, nullptr);
    // Installing a handler returns the previous one, here the same function, and must leave a
    // reserve in place afterwards.
    EXPECT_EQ(SetOutOfMemoryHandler(RecordingHandler), RecordingHandler);
    EXPECT_NE(GetPortProcessState().arrays.reserve, nullptr);
    FreeMemoryReserve();
    EXPECT_EQ(GetPortProcessState().arrays.reserve, nullptr);
    ReportOutOfMemory(0);
    EXPECT_EQ(gHandlerCalls, (std::vector<int>{0}));
}

}  // namespace
