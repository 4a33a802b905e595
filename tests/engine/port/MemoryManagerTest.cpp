/*
 * Exercises the pooled allocator from outside: blocks are requested and released, and the tests
 * then read the header in front of each payload, the count of system blocks and the error hook
 * counter. Requests up to 4,096 bytes come from pages divided by size class, larger ones from a
 * system block of their own. Pool, hook and counter belong to the current port state record, and
 * each fixture test runs in its own scope, so a test may leave blocks unreleased. Several checks
 * depend on a released block being the next one handed out by its class.
 */
#include "engine/port/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32MemoryTesting.h"

namespace {

// The four bytes in front of a payload. For a pool block, offset is the distance from the start of
// the page to this header; a large block has class 0 and offset 0.
struct Header {
    uint8_t tag;
    uint8_t classIndex;
    uint16_t offset;
};

Header HeaderOf(const void* payload) {
    Header h;
    // Copied rather than read through a cast pointer, so neither alignment nor aliasing rules
    // matter.
    std::memcpy(&h, static_cast<const uint8_t*>(payload) - kPoolBlockHeaderBytes, sizeof h);
    return h;
}

// Overwrites the first header byte to imitate damage, or to undo it. The cast to int makes the
// index negative even if the constant has an unsigned type.
void SetTag(void* payload, uint8_t tag) { static_cast<uint8_t*>(payload)[-static_cast<int>(kPoolBlockHeaderBytes)] = tag; }

// The page a pool block belongs to, found as the pool does: by its own offset.
const void* PageOf(const void* payload) {
    return static_cast<const uint8_t*>(payload) - kPoolBlockHeaderBytes - HeaderOf(payload).offset;
}

// Payloads meet this because the first one starts at 60 + 4 = 64 bytes into its page and every
// stride is a multiple of 16.
bool IsAligned(const void* p) { return reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t) == 0; }

// Layout constants of the 64-bit pool (see MemoryManager.h): the first block
// header 60 bytes into a page, blocks of RoundUp(payload + 4, 16) bytes.
constexpr uint16_t kFirstBlockOffset = 60;
// A 12-byte payload gives (12 + 19) / 16 * 16 = 16, and a 40-byte one gives 59 / 16 * 16 = 48.
// Payloads of 4, 8 and 12 bytes thus share the stride of 16.
size_t Stride(size_t payload) { return (payload + 4 + 15) / 16 * 16; }

class MemoryManagerTest : public ::testing::Test {
protected:
    // The simulated memory status lies outside the port state, so it is reset on both sides of a
    // test to keep one test's figures from reaching the next.
    void SetUp() override { Win32ResetMemoryStatus(); }
    void TearDown() override { Win32ResetMemoryStatus(); }

    // Counts for the state record that is current at the time of the call. Tests compare
    // differences where earlier steps may have reported something.
    uint32_t ErrorCalls() { return GetPortProcessState().memory.errorHookCalls; }

    // As a fixture member it is built before SetUp and destroyed after TearDown, so the whole test
    // works on one state.
    PortStateScope scope_;
};

TEST_F(MemoryManagerTest, RequestsLandInTheSmallestFittingClass) {
    struct Case {
        size_t request;
        int32_t classIndex;
        int32_t payload;
    };
    // Up to 32 bytes the classes rise in steps of 4, so 10 bytes land in class 3 with 12. Indexes
    // 9 to 11 have no size, which is why 33 bytes go on to class 12. 4,096 is the largest pooled
    // request.
    const Case cases[] = {
        {1, 1, 4},       {4, 1, 4},       {5, 2, 8},       {10, 3, 12},       {32, 8, 32},
        {33, 12, 40},    {64, 15, 64},    {65, 16, 80},    {100, 18, 112},    {129, 20, 160},
        {1000, 31, 1024}, {1025, 32, 1280}, {2049, 36, 2560}, {4095, 39, 4096}, {4096, 39, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.request << " bytes");
        EXPECT_EQ(MemoryManager::ClassIndexFor(c.request), c.classIndex);
        void* a = MemoryManager::Allocate(c.request);
        void* b = MemoryManager::Allocate(c.request);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        Header h = HeaderOf(a);
        EXPECT_EQ(h.tag, kPoolTagUsed);
        EXPECT_EQ(h.classIndex, c.classIndex);
        EXPECT_EQ(MemoryManager::ClassPayloadSize(c.classIndex), c.payload);
        EXPECT_TRUE(IsAligned(a));
        EXPECT_EQ(PageOf(a), PageOf(b)) << "both blocks come from the class's first page";
        // This needs b to lie directly above a. Requests 1 and 4 share class 1, and 4095 and 4096
        // share class 39, so the second of each pair works on blocks its predecessor released.
        EXPECT_EQ(static_cast<size_t>(static_cast<uint8_t*>(b) - static_cast<uint8_t*>(a)), Stride(static_cast<size_t>(c.payload)));
        std::memset(a, 0x5A, static_cast<size_t>(c.payload));  // the whole class payload is usable
        EXPECT_EQ(HeaderOf(b).tag, kPoolTagUsed) << "writing a payload keeps the next header";
        MemoryManager::Release(b);  // b first: a heads the free list again
        MemoryManager::Release(a);
    }
    EXPECT_EQ(ErrorCalls(), 0u);
}

TEST_F(MemoryManagerTest, ClassTableAfterCreation) {
    // A size of 0 marks an index that serves no request. No block has been allocated yet, so the
    // very first query must already see the full table.
    const int32_t expected[kPoolInitialClassCount] = {
        0,    4,    8,    12,   16,   20,   24,   28,   32,   0,  0, 0,  // 0-11
        40,   48,   56,   64,   80,   96,   112,  128,  160,  192, 224, 256,
        320,  384,  448,  512,  640,  768,  896,  1024, 1280, 1536, 1792, 2048,
        2560, 3072, 3584, 4096, 0,    0,    0,    0,    0,    0,   0,   0,  0, 0};
    EXPECT_EQ(MemoryManager::ClassCount(), kPoolInitialClassCount);
    for (int32_t i = 0; i < kPoolInitialClassCount; ++i) {
        EXPECT_EQ(MemoryManager::ClassPayloadSize(i), expected[i]) << "class " << i;
    }
}

// Null is the regular answer here and not an error, so a caller cannot take null alone as a sign
// of exhausted memory.
TEST_F(MemoryManagerTest, ZeroBytesGiveNull) {
    EXPECT_EQ(MemoryManager::Allocate(0), nullptr);
    EXPECT_EQ(ErrorCalls(), 0u);
}

TEST_F(MemoryManagerTest, LargeBlocksHaveTheirOwnSystemBlock) {
    MemoryManager::Allocate(8);  // creates the pool
    // Taken after the pool exists, so that system blocks used to create it do not enter the count.
    size_t blocksBefore = Win32GlobalBlockCount();
    void* p = MemoryManager::Allocate(4097);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsAligned(p));
    Header h = HeaderOf(p);
    EXPECT_EQ(h.tag, kPoolTagLarge);
    EXPECT_EQ(h.classIndex, 0);
    EXPECT_EQ(h.offset, 0);
    // 4,097 + 16 on 64-bit (4,097 + 4 on 32-bit).
    HGLOBAL system = GlobalHandle(static_cast<uint8_t*>(p) - kPoolLargeHeaderBytes);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(GlobalSize(system), 4113u);
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore + 1);
    std::memset(p, 0x11, 4097);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(p));
    MemoryManager::Release(p);
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore);
    EXPECT_EQ(ErrorCalls(), 0u);
}

TEST_F(MemoryManagerTest, BadReleasesOnlyCallTheErrorHook) {
    struct Case {
        const char* label;
        size_t request;
    };
    const Case cases[] = {{"pool block", 24}, {"large block", 10000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without a second live block, releasing p could empty the page, and the test would then
        // depend on what happens to empty pages.
        void* keep = MemoryManager::Allocate(c.request);  // keeps the page of the class alive
        void* p = MemoryManager::Allocate(c.request);
        MemoryManager::Release(p);
        size_t blocks = Win32GlobalBlockCount();
        uint32_t errors = ErrorCalls();
        // The second release must be recognised and must not link p into the free list again. With
        // p listed twice, the two allocations below would both return it.
        MemoryManager::Release(p);
        EXPECT_EQ(ErrorCalls(), errors + 1);
        EXPECT_EQ(Win32GlobalBlockCount(), blocks);
        EXPECT_FALSE(MemoryManager::IsManagedBlock(p));
        // The free list is intact: two new blocks are distinct.
        void* x = MemoryManager::Allocate(c.request);
        void* y = MemoryManager::Allocate(c.request);
        EXPECT_NE(x, y);
        MemoryManager::Release(x);
        MemoryManager::Release(y);
        MemoryManager::Release(keep);
        // The three regular releases add no error of their own.
        EXPECT_EQ(ErrorCalls(), errors + 1);
    }
}

TEST_F(MemoryManagerTest, ForeignPointersAreRefused) {
    void* pooled = MemoryManager::Allocate(64);
    // Here a check of the tag byte alone would pass, so the pool has to find out by other means
    // that it does not own the address.
    std::vector<uint8_t> buffer(64, 0xA3);  // looks like "in use" tags everywhere
    // This address lies within a page of the pool but not at the start of a payload, so belonging
    // to a page is not enough either.
    uint8_t* inside = static_cast<uint8_t*>(pooled) + 16;
    struct Case {
        const char* label;
        void* pointer;
    };
    const Case cases[] = {
        {"heap buffer", buffer.data() + 16},
        {"middle of a pool payload", inside},
        {"global block", GlobalLock(GlobalAlloc(GMEM_FIXED, 64))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        uint32_t errors = ErrorCalls();
        EXPECT_FALSE(MemoryManager::IsManagedBlock(c.pointer));
        MemoryManager::Release(c.pointer);
        EXPECT_EQ(ErrorCalls(), errors + 1);
    }
    EXPECT_TRUE(MemoryManager::IsManagedBlock(pooled)) << "the real block is untouched";
    // The refused release left this block with the system, so the test still owns it and has to
    // free it.
    GlobalFree(GlobalHandle(cases[2].pointer));
    MemoryManager::Release(pooled);
    MemoryManager::Release(nullptr);  // ignored, no error
    EXPECT_FALSE(MemoryManager::IsManagedBlock(nullptr));
}

TEST_F(MemoryManagerTest, BlocksOfAnotherStateRecordAreRefused) {
    void* outer = MemoryManager::Allocate(40);
    {
        // The inner scope brings its own pool and counter. The pool of the outer block is out of
        // reach until the scope closes, so the release is refused and counted on the inner record
        // only.
        PortStateScope inner;
        MemoryManager::Allocate(40);  // creates the inner pool
        MemoryManager::Release(outer);
        EXPECT_EQ(GetPortProcessState().memory.errorHookCalls, 1u);
    }
    EXPECT_TRUE(MemoryManager::IsManagedBlock(outer));
    MemoryManager::Release(outer);
    EXPECT_EQ(ErrorCalls(), 0u);
}

// Fills a block with a recognisable pattern of n bytes.
void Fill(void* p, size_t n, uint8_t first) {
    // Values wrap at 256: with first = 1, byte 254 holds 255 and byte 255 holds 0.
    for (size_t i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(first + i);
}

TEST_F(MemoryManagerTest, ReallocationCopiesTheSmallerOfNewAndOldPayload) {
    struct Case {
        const char* label;
        size_t oldRequest;
        size_t newRequest;
        size_t copied;  // bytes of the old block that reach the new one
    };
    // The old size is the payload of the class, not the number of bytes once requested: 10 bytes
    // occupy a 12-byte block, so growing to 100 copies min(12, 100) = 12. A large block counts
    // with its exact request, so 4,097 bytes growing to 5,000 copy 4,097.
    const Case cases[] = {
        {"10 bytes live in the 12-byte class: 12 copied", 10, 100, 12},
        {"shrinking copies the new size", 100, 10, 10},
        {"large to larger copies the old size", 4097, 5000, 4097},
        {"large to small copies the new size", 5000, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Seed the block the new request will get (the head of its class's
        // free list) so that bytes beyond the copy are recognisable.
        void* seed = MemoryManager::Allocate(c.newRequest);
        std::memset(seed, 0xEE, c.newRequest);
        MemoryManager::Release(seed);

        void* old = MemoryManager::Allocate(c.oldRequest);
        // Fills the block up to what the pool regards as its size, so that the bytes between the
        // request and the class payload have known values as well.
        size_t oldPayload = c.oldRequest > 4096 ? c.oldRequest
                                                : static_cast<size_t>(MemoryManager::ClassPayloadSize(
                                                      MemoryManager::ClassIndexFor(c.oldRequest)));
        Fill(old, oldPayload, 1);
        auto* fresh = static_cast<uint8_t*>(MemoryManager::Reallocate(old, c.newRequest));
        ASSERT_NE(fresh, nullptr);
        for (size_t i = 0; i < c.copied; ++i) ASSERT_EQ(fresh[i], static_cast<uint8_t>(1 + i)) << i;
        // Only a pooled new block is sure to be the seeded one, and bytes beyond the copy exist
        // only when the block grows. That leaves the first case: byte 12 must still hold 0xEE.
        if (c.newRequest <= 4096 && c.copied < c.newRequest) {
            EXPECT_EQ(fresh[c.copied], 0xEE) << "nothing beyond the old payload is copied";
        }
        EXPECT_FALSE(MemoryManager::IsManagedBlock(old)) << "the old block is released";
        MemoryManager::Release(fresh);
    }
    EXPECT_EQ(ErrorCalls(), 0u);
}

TEST_F(MemoryManagerTest, ReallocationEdgeCases) {
    void* p = MemoryManager::Reallocate(nullptr, 16);
    ASSERT_NE(p, nullptr) << "a null old block just allocates";
    EXPECT_TRUE(MemoryManager::IsManagedBlock(p));

    // Size 0 yields null but does not release p, so the caller keeps ownership and releases it at
    // the end.
    EXPECT_EQ(MemoryManager::Reallocate(p, 0), nullptr);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(p)) << "a failed reallocation keeps the old block";

    std::vector<uint8_t> foreign(32, 7);
    uint32_t errors = ErrorCalls();
    // The request is still served with a new block. Only the copy and the release of the old
    // pointer are left out, and the error hook is told.
    void* q = MemoryManager::Reallocate(foreign.data() + 16, 16);
    ASSERT_NE(q, nullptr);
    EXPECT_GT(ErrorCalls(), errors);
    EXPECT_EQ(foreign[16], 7) << "foreign memory is neither copied nor freed";
    MemoryManager::Release(q);
    MemoryManager::Release(p);
}

// User data for ScriptedHook: the answers to give and a record of what the hook was passed. The
// list must hold at least one answer, because the index is limited to its size minus 1.
struct HookScript {
    explicit HookScript(std::vector<int32_t> script) : answers(std::move(script)) {}
    std::vector<int32_t> answers;  // the last answer repeats
    int calls = 0;
    std::vector<size_t> sizes;
    int nullBlocks = 0;
};

int32_t ScriptedHook(void* block, size_t bytes, void* userData) {
    auto* script = static_cast<HookScript*>(userData);
    // Once the script has run out, the index stays on the last entry, so {1} means retry every
    // time.
    size_t i = std::min<size_t>(static_cast<size_t>(script->calls), script->answers.size() - 1);
    ++script->calls;
    script->sizes.push_back(bytes);
    if (!block) ++script->nullBlocks;
    return script->answers[i];
}

TEST_F(MemoryManagerTest, GrowHookRetriesAtMostFiveTimes) {
    struct Case {
        const char* label;
        std::vector<int32_t> answers;
        int expectedCalls;
        bool succeeds;
    };
    // Answer 1 rejects the attempt and asks for another, up to five in total; 2 ends the request
    // with null. 0 and other values such as 7 accept the block.
    const Case cases[] = {
        {"accepted at once", {0}, 1, true},
        {"retry four times, then accept", {1, 1, 1, 1, 0}, 5, true},
        {"retry always: five attempts, then null", {1}, 5, false},
        {"give up", {2}, 1, false},
        {"retry, then give up", {1, 2}, 2, false},
        {"any other answer accepts", {7}, 1, true},
    };
    // Otherwise the creation of the pool could call the hook too and use up answers of the script.
    MemoryManager::Allocate(8);  // the pool exists before the hook goes in
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HookScript script{c.answers};
        MemoryManager::SetGrowHook(ScriptedHook, &script);
        size_t blocks = Win32GlobalBlockCount();
        uint32_t errors = ErrorCalls();
        void* p = MemoryManager::Allocate(6000);  // a large block: one system allocation
        // The hook holds the address of script, which ends with this pass of the loop, so it has
        // to come out before then.
        MemoryManager::SetGrowHook(nullptr, nullptr);
        EXPECT_EQ(script.calls, c.expectedCalls);
        EXPECT_EQ(script.nullBlocks, 0) << "the hook sees each attempt's block";
        // The hook is told the size of the system block, 6,000 bytes plus the large-block header,
        // not the size the caller asked for.
        for (size_t size : script.sizes) EXPECT_EQ(size, 6000 + kPoolLargeHeaderBytes);
        EXPECT_EQ(p != nullptr, c.succeeds);
        if (p) {
            EXPECT_EQ(Win32GlobalBlockCount(), blocks + 1) << "rejected attempts are released";
            MemoryManager::Release(p);
        } else {
            EXPECT_EQ(Win32GlobalBlockCount(), blocks) << "rejected attempts are released";
            EXPECT_GT(ErrorCalls(), errors);
        }
    }
}

TEST_F(MemoryManagerTest, GrowHookSeesNullAttemptsAndServesPages) {
    MemoryManager::Allocate(8);
    HookScript script{{0}};
    MemoryManager::SetGrowHook(ScriptedHook, &script);
    // Makes one system allocation fail. The hook is called all the same, with a null block, and
    // its answer 0 accepts that null as the final result.
    Win32FailGlobalAllocations(1);
    EXPECT_EQ(MemoryManager::Allocate(6000), nullptr);
    EXPECT_EQ(script.nullBlocks, 1);

    // Assigning a new script clears the recorded calls while the address registered as user data
    // stays valid.
    script = HookScript{{2}};
    EXPECT_EQ(MemoryManager::Allocate(200), nullptr) << "a new page is refused by the hook";
    // A pooled request reaches the hook only when its class needs a page, and then with the size
    // of the page instead of the 200 bytes.
    EXPECT_EQ(script.sizes, std::vector<size_t>{kPoolPageBytes});
    MemoryManager::SetGrowHook(nullptr, nullptr);
    // The refused page must not have spoilt the class: without the hook the same request succeeds.
    void* p = MemoryManager::Allocate(200);
    EXPECT_NE(p, nullptr);
    MemoryManager::Release(p);
}

TEST_F(MemoryManagerTest, HookSuspenderMakesOneAttemptWithoutTheHook) {
    MemoryManager::Allocate(8);
    // This answer rejects every attempt, so an allocation can succeed only if the hook is passed
    // over.
    HookScript script{{1}};
    MemoryGrowHook previous = MemoryManager::SetGrowHook(ScriptedHook, &script);
    EXPECT_EQ(previous, nullptr);
    MemoryGrowHook hook = nullptr;
    void* data = nullptr;
    MemoryManager::GetGrowHook(&hook, &data);
    EXPECT_EQ(hook, &ScriptedHook);
    EXPECT_EQ(data, &script);
    {
        MemoryManager::HookSuspender suspend;
        void* p = MemoryManager::Allocate(6000);
        EXPECT_NE(p, nullptr);
        EXPECT_EQ(script.calls, 0);
        MemoryManager::Release(p);
        {
            MemoryManager::HookSuspender nested;
        }
        // The inner suspender has to put back the value it found. Clearing the flag would bring
        // the hook back while the outer suspender is still in force.
        EXPECT_EQ(GetPortProcessState().memory.suspendFlag, 1) << "a nested suspender restores, not clears";
    }
    EXPECT_EQ(GetPortProcessState().memory.suspendFlag, 0);
    // With the flag back at 0 the hook takes part again and rejects all five attempts.
    EXPECT_EQ(MemoryManager::Allocate(6000), nullptr);
    EXPECT_EQ(script.calls, 5);
    MemoryManager::SetGrowHook(nullptr, nullptr);
}

TEST_F(MemoryManagerTest, BlocksPerPage) {
    // 64-bit figures; 32-bit pages held 2,043, 454, 62, 15 and 3.
    struct Case {
        size_t payload;
        int perPage;
    };
    // The count is the room after the first header offset divided by the stride. 4 and 12 bytes
    // both use 16 bytes per block and give 1,020; 32 bytes use 48 and give 340; 256 bytes use 272
    // and give 60. Each of these fills 16,320 bytes.
    const Case cases[] = {{4, 1020}, {12, 1020}, {32, 340}, {256, 60}, {1024, 15}, {4096, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.payload << "-byte class");
        int32_t cls = MemoryManager::ClassIndexFor(c.payload);
        std::vector<void*> blocks;
        for (int i = 0; i < c.perPage; ++i) blocks.push_back(MemoryManager::Allocate(c.payload));
        EXPECT_EQ(MemoryManager::ClassPageCount(cls), 1);
        EXPECT_EQ(HeaderOf(blocks.front()).offset, kFirstBlockOffset);
        // The last block ends inside its page.
        auto* lastEnd = static_cast<const uint8_t*>(blocks.back()) + c.payload;
        EXPECT_LE(lastEnd, static_cast<const uint8_t*>(PageOf(blocks.back())) + kPoolPageBytes);
        // One block more than fits has to open a second page.
        blocks.push_back(MemoryManager::Allocate(c.payload));
        EXPECT_EQ(MemoryManager::ClassPageCount(cls), 2);
        EXPECT_NE(PageOf(blocks.back()), PageOf(blocks.front()));
        for (void* p : blocks) MemoryManager::Release(p);
        // The figure counts allocations made, not blocks in use: everything has been released by
        // now and it still includes them all.
        EXPECT_EQ(MemoryManager::ClassAllocationCount(cls), c.perPage + 1);
    }
    EXPECT_EQ(ErrorCalls(), 0u);
}

TEST_F(MemoryManagerTest, EmptyPagesGoBackExceptTheFirst) {
    const int32_t cls = MemoryManager::ClassIndexFor(4096);  // 3 blocks per page
    std::vector<void*> b;
    // Blocks 0 to 2 fill the first page, 3 to 5 the second and 6 to 8 the third.
    for (int i = 0; i < 9; ++i) b.push_back(MemoryManager::Allocate(4096));
    ASSERT_EQ(MemoryManager::ClassPageCount(cls), 3);
    size_t systemBlocks = Win32GlobalBlockCount();

    // Emptying the middle page returns it and joins its neighbours.
    MemoryManager::Release(b[3]);
    MemoryManager::Release(b[4]);
    EXPECT_EQ(MemoryManager::ClassPageCount(cls), 3);
    MemoryManager::Release(b[5]);
    EXPECT_EQ(MemoryManager::ClassPageCount(cls), 2);
    EXPECT_EQ(Win32GlobalBlockCount(), systemBlocks - 1);

    // Emptying the first page keeps it.
    for (size_t i = 0; i < 3; ++i) MemoryManager::Release(b[i]);
    EXPECT_EQ(MemoryManager::ClassPageCount(cls), 2);
    EXPECT_EQ(Win32GlobalBlockCount(), systemBlocks - 1);

    // The first page serves again before any new page is made.
    void* again = MemoryManager::Allocate(4096);
    EXPECT_TRUE(again == b[0] || again == b[1] || again == b[2]);
    MemoryManager::Release(again);

    for (size_t i = 6; i < 9; ++i) MemoryManager::Release(b[i]);
    EXPECT_EQ(MemoryManager::ClassPageCount(cls), 1);
    EXPECT_EQ(Win32GlobalBlockCount(), systemBlocks - 2);

    uint32_t errors = ErrorCalls();
    MemoryManager::Release(b[7]);  // its page is gone: refused without a read
    EXPECT_EQ(ErrorCalls(), errors + 1);
    // Walks what is left after two pages were taken out. A broken link between pages or free
    // blocks would show up as a further error.
    MemoryManager::CheckPool();
    EXPECT_EQ(ErrorCalls(), errors + 1);
}

TEST_F(MemoryManagerTest, LowPageFileAddsNoCompactNoDiscardFlags) {
    struct Case {
        const char* label;
        uint64_t availablePageFile;
        size_t request;
        uint32_t flags;
    };
    // The limit is strict: one byte less than 1 MB adds the flags, exactly 1 MB does not. Flags
    // are passed only when a page is created, so the requests fall into three different classes,
    // of 320, 512 and 768 bytes.
    const Case cases[] = {
        {"plenty of page file", 512ull << 20, 300, GMEM_FIXED},
        {"just under 1 MB", (1u << 20) - 1, 500, GMEM_NOCOMPACT | GMEM_NODISCARD},
        {"exactly 1 MB", 1u << 20, 700, GMEM_FIXED},
    };
    MemoryManager::Allocate(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32MemoryStatus status;
        status.availablePageFile = c.availablePageFile;
        Win32SetMemoryStatus(status);
        void* p = MemoryManager::Allocate(c.request);  // the first block of a new class: a new page
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Win32GlobalAllocFlags(GlobalHandle(PageOf(p))), c.flags);
        MemoryManager::Release(p);
    }
}

TEST_F(MemoryManagerTest, AddedClassesAndClassLimits) {
    // New classes are appended behind the 50 initial ones, not sorted by size. This one gets index
    // 50 although class 5 already holds 20 bytes, and it is used here by its index.
    MemoryManager::AddSizeClass(20);
    ASSERT_EQ(MemoryManager::ClassCount(), 51);
    void* p = MemoryManager::AllocateFromClass(50);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(HeaderOf(p).classIndex, 50);
    EXPECT_EQ(MemoryManager::ClassPayloadSize(50), 20);
    MemoryManager::Release(p);

    MemoryManager::AddSizeClass(-5);
    EXPECT_EQ(MemoryManager::ClassPayloadSize(51), 0) << "sizes below 1 become 0";

    // The class is entered in the table without complaint; the errors come only when a block is
    // requested from it.
    MemoryManager::AddSizeClass(20000);  // no block of it fits a page
    uint32_t errors = ErrorCalls();
    size_t blocks = Win32GlobalBlockCount();
    EXPECT_EQ(MemoryManager::AllocateFromClass(52), nullptr);
    EXPECT_EQ(ErrorCalls(), errors + 2);
    EXPECT_EQ(Win32GlobalBlockCount(), blocks) << "the useless page is not kept";

    // Three classes were added, so the count is 53 and the valid indexes end at 52. 53 tests the
    // first one beyond.
    const int32_t badIndexes[] = {-1, 53, 99};
    for (int32_t index : badIndexes) {
        SCOPED_TRACE(index);
        errors = ErrorCalls();
        EXPECT_EQ(MemoryManager::AllocateFromClass(index), nullptr);
        EXPECT_EQ(ErrorCalls(), errors + 1);
    }

    while (MemoryManager::ClassCount() < kPoolClassSlots) MemoryManager::AddSizeClass(8);
    errors = ErrorCalls();
    // A full table refuses the class and stays unchanged, with one error.
    MemoryManager::AddSizeClass(8);
    EXPECT_EQ(MemoryManager::ClassCount(), kPoolClassSlots);
    EXPECT_EQ(ErrorCalls(), errors + 1);
    // The last slot must work like any other, including its index, which has to fit the single
    // byte in the block header.
    p = MemoryManager::AllocateFromClass(kPoolClassSlots - 1);
    EXPECT_NE(p, nullptr);
    MemoryManager::Release(p);
}

TEST_F(MemoryManagerTest, CorruptTagsAreReportedNotFollowed) {
    // Holds a sound block in the same class, so the checks cover a mix of good and damaged tags.
    void* keep = MemoryManager::Allocate(48);
    void* a = MemoryManager::Allocate(48);
    MemoryManager::CheckPool();
    EXPECT_EQ(ErrorCalls(), 0u);

    SetTag(a, 0x00);  // a stray write over a block in use
    MemoryManager::CheckPool();
    EXPECT_EQ(ErrorCalls(), 1u);
    MemoryManager::Release(a);
    EXPECT_EQ(ErrorCalls(), 2u) << "a block without its in-use tag is not released";
    // The refused release changed nothing else, so putting the tag back is enough to make the
    // block releasable again.
    SetTag(a, kPoolTagUsed);
    MemoryManager::Release(a);
    EXPECT_EQ(ErrorCalls(), 2u);

    // a now heads the free list; corrupt it: the allocation drops the list
    // and takes its block elsewhere.
    SetTag(a, 0x00);
    void* b = MemoryManager::Allocate(48);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(ErrorCalls(), 3u) << "the corrupt free list is reported once";
    MemoryManager::Release(b);
    MemoryManager::Release(keep);
}

TEST_F(MemoryManagerTest, ZeroedAllocation) {
    void* seed = MemoryManager::Allocate(96);
    std::memset(seed, 0xFF, 96);
    MemoryManager::Release(seed);
    // 12 x 8 = 96 is exactly a class payload, so the request returns to the block just filled with
    // 0xFF, and every zero found must have been written by the call.
    auto* p = static_cast<uint8_t*>(MemoryManager::AllocateZeroed(12, 8));
    ASSERT_EQ(p, seed) << "reuses the dirty block";
    for (int i = 0; i < 96; ++i) EXPECT_EQ(p[i], 0) << i;
    MemoryManager::Release(p);
    EXPECT_EQ(MemoryManager::AllocateZeroed(SIZE_MAX / 2, 4), nullptr) << "overflowing product";
}

TEST_F(MemoryManagerTest, InitClearsSuspendFlagAndKeepsItsTable) {
    // Set by hand as if a suspender were active, since a fresh state would not show whether Init
    // clears it.
    GetPortProcessState().memory.suspendFlag = 1;
    EXPECT_EQ(MemoryManager::Init(), 0);
    EXPECT_EQ(GetPortProcessState().memory.suspendFlag, 0);
    void* table = GetPortProcessState().memory.initTable;
    ASSERT_TRUE(MemoryManager::IsManagedBlock(table));
    // The table is an ordinary pool block, and here the first one of its page.
    EXPECT_EQ(HeaderOf(table).offset, kFirstBlockOffset);
    EXPECT_EQ(MemoryManager::Init(), 0);
    // The old table went back first, so the new one takes the same block.
    EXPECT_EQ(GetPortProcessState().memory.initTable, table);
    EXPECT_TRUE(MemoryManager::IsManagedBlock(table));
}

TEST_F(MemoryManagerTest, FixedBlocksAndMemoryFigures) {
    void* p = MemoryManager::AllocateFixed(1000);
    ASSERT_NE(p, nullptr);
    // The system knows the block by the very address returned, so no pool header lies in front of
    // it. It must go back through ReleaseFixed, not Release.
    EXPECT_EQ(Win32GlobalAllocFlags(GlobalHandle(p)), GMEM_NOCOMPACT | GMEM_NODISCARD);
    MemoryManager::ReleaseFixed(p);
    EXPECT_EQ(GlobalHandle(p), nullptr);

    Win32FailGlobalAllocations(1);
    EXPECT_EQ(MemoryManager::AllocateFixed(1000), nullptr);
    EXPECT_EQ(ErrorCalls(), 1u);

    Win32MemoryStatus status;
    status.availablePhysical = 123456;
    status.availableVirtual = 654321;
    Win32SetMemoryStatus(status);
    EXPECT_EQ(MemoryManager::AvailablePhysical(), 123456u);
    EXPECT_EQ(MemoryManager::AvailableVirtual(), 654321u);
}

// Runs without the fixture, so that the count can be taken before the state is made and after it
// is gone. Pooled and large blocks are deliberately left unreleased; the state has to return both
// kinds.
TEST(MemoryManagerStateTest, DestroyingTheStateReturnsItsSystemBlocks) {
    size_t before = Win32GlobalBlockCount();
    {
        PortStateScope scope;
        for (size_t size : {size_t{8}, size_t{300}, size_t{4096}, size_t{9000}, size_t{20000}}) MemoryManager::Allocate(size);
        EXPECT_GT(Win32GlobalBlockCount(), before);
    }
    EXPECT_EQ(Win32GlobalBlockCount(), before);
}

TEST(ByteRoutinesTest, FillCopyAndMove) {
    uint8_t buffer[16];
    auto reset = [&] {
        for (int i = 0; i < 16; ++i) buffer[i] = static_cast<uint8_t>(i);
    };
    struct Case {
        const char* label;
        int destination;
        int source;
        ptrdiff_t n;
        uint8_t expected[16];
    };
    // Moving up needs a copy from the end. Copying forwards from 0 to 3 would read bytes already
    // overwritten and give 0 1 2 0 1 2 0 instead of 0 to 6. Counts of zero and below must change
    // nothing.
    const Case cases[] = {
        {"move down, overlapping", 0, 3, 7, {3, 4, 5, 6, 7, 8, 9, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"move up, overlapping", 3, 0, 7, {0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15}},
        {"same place", 4, 4, 5, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"zero bytes", 0, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"negative count", 0, 8, -4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        MoveBytes(buffer + c.destination, buffer + c.source, c.n);
        EXPECT_EQ(0, std::memcmp(buffer, c.expected, 16));
    }

    reset();
    // The value comes before the destination here, unlike in memset. Bytes 0 and 8 are the
    // neighbours that must survive.
    FillBytes(0xAB, buffer + 1, 7);  // a length that is not a multiple of four
    EXPECT_EQ(buffer[0], 0);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(buffer[i], 0xAB);
    EXPECT_EQ(buffer[8], 8);
    FillBytes(0xCD, buffer, 0);
    EXPECT_EQ(buffer[0], 0);

    uint8_t target[16] = {};
    reset();
    // Takes the bytes from 5 to 15, the end of the buffer. target[11] is the first byte past the
    // copy and must stay 0.
    CopyBytes(target, buffer + 5, 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(target[i], 5 + i);
    EXPECT_EQ(target[11], 0);
}

}  // namespace
