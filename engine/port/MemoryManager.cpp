/*
 * Hands out small blocks from free lists inside 16,384-byte pages and larger ones as separate
 * system blocks. Allocate picks a size class with ClassIndexFor, AllocateInClass finds a page with
 * a free block or adds one through NewPage, and TakeBlock pops the block. Release and Reallocate
 * ask Locate, which consults the directory in MemoryPool, before they read a block header. The
 * pool hangs off the process state and is created on first need by EnsurePool.
 */
#include "engine/port/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <vector>

#include "engine/port/PortState.h"
#include "platform/win32/Win32Memory.h"

namespace {

constexpr size_t kPayloadAlignment = alignof(std::max_align_t);

constexpr size_t RoundUp(size_t n, size_t step) { return (n + step - 1) / step * step; }

// Page header, at the start of every 16,384-byte page.
struct PoolPage {
    PoolPage* next = nullptr;      // next page of the class
    PoolPage* previous = nullptr;  // null for the class's first page
    // Offset 0 can mean "none" because the page header lies there, so no block starts at it.
    uint16_t firstFree = 0;        // offset of the first free block; 0 = full
    uint16_t zero = 0;
    int32_t pageSize = static_cast<int32_t>(kPoolPageBytes);
    int32_t blocksInUse = 0;
    uint16_t classIndex = 0;
    uint16_t payloadSize = 0;
    uint8_t* firstBlock = nullptr;  // header of the first block
    uintptr_t limit = 0;            // page + 16,380 - payload: blocks start below it
};

// First payload on the first aligned address after the page header and one
// block header; the block header sits right in front of it.
constexpr size_t kFirstPayloadOffset = RoundUp(sizeof(PoolPage) + kPoolBlockHeaderBytes, kPayloadAlignment);
constexpr size_t kFirstBlockOffset = kFirstPayloadOffset - kPoolBlockHeaderBytes;
// A block's header must start below page + kLimitBase - payload size, which
// keeps its payload inside the page.
constexpr int64_t kLimitBase = static_cast<int64_t>(kPoolPageBytes - kPoolBlockHeaderBytes);
static_assert(kFirstBlockOffset < 0x10000 && kPoolPageBytes <= 0x10000, "offsets are 16-bit");

struct BlockHeader {
    uint8_t tag = 0;
    uint8_t classIndex = 0;
    uint16_t offset = 0;
};
static_assert(sizeof(BlockHeader) == kPoolBlockHeaderBytes);

// Copying the bytes in and out avoids treating raw page memory as a BlockHeader object.
BlockHeader ReadHeader(const uint8_t* block) {
    BlockHeader header;
    std::memcpy(&header, block, sizeof header);
    return header;
}

void WriteHeader(uint8_t* block, BlockHeader header) { std::memcpy(block, &header, sizeof header); }

// Distance between neighbouring block headers: payload 4 gives 16, payload 32 gives 48, payload
// 4,096 gives 4,112.
size_t BlockStride(size_t payloadSize) { return RoundUp(payloadSize + kPoolBlockHeaderBytes, kPayloadAlignment); }

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

// Lives in a raw system block, built by placement new in EnsurePool and destroyed by hand in
// ~MemoryManagerState. The arrays are indexed by size class; slots 0, 9-11 and 40-49 start with
// payload size 0, and AddSizeClass appends from index 50.
struct MemoryPool {
    PoolPage* headPage[kPoolClassSlots] = {};
    // Only a hint for where to look first: it may be null or name a full page, and AllocateInClass
    // then scans the chain from headPage.
    PoolPage* currentPage[kPoolClassSlots] = {};
    // Counts requests, including those that fail; a release does not lower it.
    int32_t allocationCount[kPoolClassSlots] = {};
    uint16_t payloadSize[kPoolClassSlots] = {};
    int16_t unusedWord = -1;
    int16_t classCount = kPoolInitialClassCount;
    // Directory of the pool's own system blocks: page starts in address
    // order, live large payloads.
    std::vector<uintptr_t> pages;
    std::unordered_set<uintptr_t> large;
};

namespace {

MemoryManagerState& State() { return GetPortProcessState().memory; }

uint8_t* PageBase(PoolPage* page) { return reinterpret_cast<uint8_t*>(page); }

// Signed on purpose: a class may be as large as 65,535, which gives 16,380 - 65,535 = -49,155, and
// an unsigned result would wrap to a huge limit.
int64_t LimitOffset(size_t payloadSize) { return kLimitBase - static_cast<int64_t>(payloadSize); }

// Whether offset is the header of a block laid out in this page.
bool IsBlockOffset(const PoolPage* page, size_t offset) {
    // Must come first, or the subtraction in the last test would wrap. For payload 32 the accepted
    // offsets are 60, 108, 156 and so on, below 16,348.
    if (offset < kFirstBlockOffset) return false;
    if (static_cast<int64_t>(offset) >= LimitOffset(page->payloadSize)) return false;
    return (offset - kFirstBlockOffset) % BlockStride(page->payloadSize) == 0;
}

// One system allocation: fixed memory, with the no-compaction and
// no-discard flags when the page file runs low; the locked address or null.
void* SystemAllocateOnce(size_t bytes) {
    Win32MemoryStatus status;
    GlobalMemoryStatus(&status);
    uint32_t flags = State().baseFlags;
    if (status.availablePageFile < kPoolLowPageFileBytes) flags |= GMEM_NOCOMPACT | GMEM_NODISCARD;
    HGLOBAL handle = GlobalAlloc(flags, bytes);
    if (!handle) return nullptr;
    void* address = GlobalLock(handle);
    // A handle that cannot be locked is freed at once, since the caller sees only the null address
    // and could not free it.
    if (!address) GlobalFree(handle);
    return address;
}

// Recovers the handle from the address, so it needs the start of the system block. A large payload
// must go through LargeSystemBlock first.
void SystemRelease(void* address) {
    HGLOBAL handle = GlobalHandle(address);
    if (!handle) return;
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// System allocation consulting the grow hook: up to kPoolGrowAttempts tries
// while the hook answers retry.
void* SystemAllocate(size_t bytes) {
    MemoryManagerState& state = State();
    MemoryGrowHook hook = state.growHook;
    // Without an active hook there is a single attempt. Callers such as NewPage and Allocate
    // report a failure again themselves, so the error counter counts calls and not distinct
    // failures.
    if (!hook || state.suspendFlag) {
        void* block = SystemAllocateOnce(bytes);
        if (!block && bytes != 0) MemoryManagerErrorHook();
        return block;
    }
    void* userData = state.growHookData;
    void* block = nullptr;
    for (int attempt = 1;; ++attempt) {
        // The block of the previous round is freed before the next attempt, so at most one is held
        // at a time.
        if (block) SystemRelease(block);
        block = SystemAllocateOnce(bytes);
        int32_t answer = hook(block, bytes, userData);
        if (answer == kGrowHookRetry && attempt < kPoolGrowAttempts) continue;
        // A hook that keeps answering retry is called five times; the fifth answer falls through
        // to here and is treated like giving up.
        if (answer == kGrowHookRetry || answer == kGrowHookGiveUp) {
            if (block) SystemRelease(block);
            if (bytes != 0) MemoryManagerErrorHook();
            return nullptr;
        }
        if (!block && bytes != 0) MemoryManagerErrorHook();
        return block;
    }
}

void SetInitialClasses(MemoryPool& pool) {
    // Classes 1-8: 4 to 32 bytes in steps of 4. Then seven groups of four,
    // each doubling the previous group's top size in four equal steps:
    // 40-64, 80-128, ..., 2,560-4,096 at indices 12-39.
    for (int i = 1; i <= 8; ++i) pool.payloadSize[i] = static_cast<uint16_t>(4 * i);
    // ClassIndexFor computes these same indexes by formula, so the two must change together. Group
    // 1 has base 64 and step 16: sizes 80, 96, 112 and 128 at indices 16-19.
    for (int group = 0; group < 7; ++group) {
        int base = 32 << group;
        int step = base / 4;
        for (int j = 0; j < 4; ++j) pool.payloadSize[12 + 4 * group + j] = static_cast<uint16_t>(base + step * (j + 1));
    }
}

MemoryPool* EnsurePool() {
    MemoryManagerState& state = State();
    if (state.pool) return state.pool;
    // On failure state.pool stays null, so the next call tries again.
    void* raw = SystemAllocate(sizeof(MemoryPool));
    if (!raw) {
        MemoryManagerErrorHook();
        return nullptr;
    }
    auto* pool = new (raw) MemoryPool;
    SetInitialClasses(*pool);
    state.pool = pool;
    return pool;
}

// A new page for the class, linked after the class's last page; null when
// the system gives no memory or no block of the class fits a page.
PoolPage* NewPage(MemoryPool& pool, int classIndex) {
    void* raw = SystemAllocate(kPoolPageBytes);
    if (!raw) {
        MemoryManagerErrorHook();
        return nullptr;
    }
    size_t payloadSize = pool.payloadSize[classIndex];
    int64_t limitOffset = LimitOffset(payloadSize);
    // True from a payload of 16,320 upwards: 16,380 - 16,320 = 60, which is the first block's own
    // offset. AddSizeClass accepts such sizes, so the test is needed here.
    if (static_cast<int64_t>(kFirstBlockOffset) >= limitOffset) {
        // Not even one block fits: such a page could never serve.
        SystemRelease(raw);
        MemoryManagerErrorHook();
        MemoryManagerErrorHook();
        return nullptr;
    }
    auto* page = new (raw) PoolPage;
    uint8_t* base = PageBase(page);
    page->classIndex = static_cast<uint16_t>(classIndex);
    page->payloadSize = static_cast<uint16_t>(payloadSize);
    page->firstBlock = base + kFirstBlockOffset;
    page->limit = Address(base) + kLimitBase - payloadSize;

    size_t stride = BlockStride(payloadSize);
    // Threads the free list through the block headers in address order. For payload 4,096 the
    // limit is 12,284 and the stride 4,112: headers go to 60, 4,172 and 8,284, and the last one
    // gets 0 because 12,396 is past the limit.
    for (size_t offset = kFirstBlockOffset; static_cast<int64_t>(offset) < limitOffset; offset += stride) {
        size_t next = offset + stride;
        uint16_t nextFree = static_cast<int64_t>(next) < limitOffset ? static_cast<uint16_t>(next) : 0;
        WriteHeader(base + offset, {kPoolTagFree, static_cast<uint8_t>(classIndex), nextFree});
    }
    page->firstFree = static_cast<uint16_t>(kFirstBlockOffset);

    // A reference into the array, so that assigning head stores the class's first page.
    PoolPage*& head = pool.headPage[classIndex];
    if (!head) {
        head = page;
    } else {
        // Appending at the tail keeps the head page in place, which Release relies on when it
        // decides whether a page may be returned.
        PoolPage* last = head;
        while (last->next) last = last->next;
        last->next = page;
        page->previous = last;
    }
    // Inserting at the sorted position keeps the directory in address order, which the binary
    // searches in Locate and ReturnPage need.
    pool.pages.insert(std::upper_bound(pool.pages.begin(), pool.pages.end(), Address(base)), Address(base));
    return page;
}

// Unlinks the page, drops it from the directory and frees it. It updates neither headPage nor
// currentPage: the page must not be the class's head, and the caller must clear currentPage
// beforehand, as Release does.
void ReturnPage(MemoryPool& pool, PoolPage* page) {
    if (page->previous) page->previous->next = page->next;
    if (page->next) page->next->previous = page->previous;
    uintptr_t base = Address(page);
    auto it = std::lower_bound(pool.pages.begin(), pool.pages.end(), base);
    if (it != pool.pages.end() && *it == base) pool.pages.erase(it);
    page->~PoolPage();
    SystemRelease(page);
}

// Pops the page's first free block; null when the page is full or its free
// list is corrupt (the list is then dropped and the error hook called).
void* TakeBlock(PoolPage* page) {
    uint16_t offset = page->firstFree;
    if (offset == 0) return nullptr;
    uint8_t* block = PageBase(page) + offset;
    // The offset is checked before the header is read, so a damaged link cannot lead the read
    // outside the page's blocks.
    if (!IsBlockOffset(page, offset) || ReadHeader(block).tag != kPoolTagFree) {
        page->firstFree = 0;
        MemoryManagerErrorHook();
        return nullptr;
    }
    // The link must be taken before the header is rewritten, because the same 16 bits then hold
    // the block's own offset.
    page->firstFree = ReadHeader(block).offset;
    WriteHeader(block, {kPoolTagUsed, static_cast<uint8_t>(page->classIndex), offset});
    ++page->blocksInUse;
    return block + kPoolBlockHeaderBytes;
}

// Tries the current page, then each page of the chain, then a new page. The page that serves the
// request from the chain or as a new one becomes the current page.
void* AllocateInClass(MemoryPool& pool, int classIndex) {
    ++pool.allocationCount[classIndex];
    if (PoolPage* current = pool.currentPage[classIndex]) {
        if (void* payload = TakeBlock(current)) return payload;
    }
    // With an empty chain NewPage links its page as the head, so the loop below finds it.
    if (!pool.headPage[classIndex] && !NewPage(pool, classIndex)) return nullptr;
    for (PoolPage* page = pool.headPage[classIndex]; page; page = page->next) {
        if (page->firstFree == 0) continue;
        // TakeBlock can still give null when it drops a damaged list; the search then goes on with
        // the next page.
        if (void* payload = TakeBlock(page)) {
            pool.currentPage[classIndex] = page;
            return payload;
        }
    }
    PoolPage* fresh = NewPage(pool, classIndex);
    if (!fresh) return nullptr;
    pool.currentPage[classIndex] = fresh;
    return TakeBlock(fresh);
}

enum class BlockKind { kNone, kLarge, kPool };

// page is set for pool blocks only, and header is null for kNone, so check kind before using
// either.
struct LocatedBlock {
    BlockKind kind = BlockKind::kNone;
    PoolPage* page = nullptr;
    uint8_t* header = nullptr;  // the 4-byte header in front of the payload
};

// Finds which of the pool's system blocks a payload belongs to, without
// reading any memory outside them.
LocatedBlock Locate(const MemoryPool* pool, const void* payload) {
    if (!pool || !payload) return {};
    uintptr_t address = Address(payload);
    auto* header = static_cast<uint8_t*>(const_cast<void*>(payload)) - kPoolBlockHeaderBytes;
    // Pages first (the common case); a large payload never lies in a page.
    uintptr_t block = address - kPoolBlockHeaderBytes;
    // upper_bound finds the first page above the header address, so the one before it is the only
    // page that can contain it. With a page at 0x10000, payload 0x10040 has its header at 0x1003C,
    // offset 60: the first block.
    auto it = std::upper_bound(pool->pages.begin(), pool->pages.end(), block);
    if (address >= kPoolBlockHeaderBytes && it != pool->pages.begin()) {
        uintptr_t base = *--it;
        if (block - base < kPoolPageBytes) {
            auto* page = reinterpret_cast<PoolPage*>(base);
            // An address inside a page but off the block grid cannot be a large payload either, so
            // the search ends here.
            if (!IsBlockOffset(page, block - base)) return {};
            return {BlockKind::kPool, page, header};
        }
    }
    if (pool->large.count(address)) return {BlockKind::kLarge, nullptr, header};
    return {};
}

// A live pool block: tag in use, its own offset and class matching its page.
bool IsLivePoolBlock(const LocatedBlock& at) {
    BlockHeader header = ReadHeader(at.header);
    return header.tag == kPoolTagUsed && header.classIndex == at.page->classIndex &&
           header.offset == static_cast<uint16_t>(at.header - PageBase(at.page));
}

bool IsLiveLargeBlock(const LocatedBlock& at) { return ReadHeader(at.header).tag == kPoolTagLarge; }

uint8_t* LargeSystemBlock(void* payload) { return static_cast<uint8_t*>(payload) - kPoolLargeHeaderBytes; }

}  // namespace

MemoryManagerState::~MemoryManagerState() {
    if (!pool) return;
    // Pages and large blocks go first because their directory is part of the pool; the pool's
    // destructor then frees the directory, and its raw block goes last. Blocks from AllocateFixed
    // are not in the directory and are not freed here.
    for (uintptr_t page : pool->pages) SystemRelease(reinterpret_cast<void*>(page));
    for (uintptr_t payload : pool->large) SystemRelease(LargeSystemBlock(reinterpret_cast<void*>(payload)));
    pool->~MemoryPool();
    SystemRelease(pool);
}

void MemoryManagerErrorHook() { ++State().errorHookCalls; }

namespace MemoryManager {

void* Allocate(size_t bytes) {
    MemoryPool* pool = EnsurePool();
    if (!pool || bytes == 0) return nullptr;
    if (bytes > kPoolLargestClassBytes) {
        // Adding the 16 header bytes to a larger request would wrap to a tiny block.
        if (bytes > std::numeric_limits<size_t>::max() - kPoolLargeHeaderBytes) {
            MemoryManagerErrorHook();
            return nullptr;
        }
        auto* block = static_cast<uint8_t*>(SystemAllocate(bytes + kPoolLargeHeaderBytes));
        if (!block) {
            MemoryManagerErrorHook();
            return nullptr;
        }
        uint8_t* payload = block + kPoolLargeHeaderBytes;
        WriteHeader(payload - kPoolBlockHeaderBytes, {kPoolTagLarge, 0, 0});
        // Locate recognises a large payload by this entry; without it Release would reject the
        // pointer.
        pool->large.insert(Address(payload));
        return payload;
    }
    return AllocateInClass(*pool, ClassIndexFor(bytes));
}

void Release(void* payload) {
    if (!payload) return;
    MemoryPool* pool = State().pool;
    LocatedBlock at = Locate(pool, payload);
    if (at.kind == BlockKind::kLarge && IsLiveLargeBlock(at)) {
        // The tag has to be written while the memory is still owned, before SystemRelease.
        WriteHeader(at.header, {kPoolTagLargeReleased, 0, 0});
        pool->large.erase(Address(payload));
        SystemRelease(LargeSystemBlock(payload));
        return;
    }
    if (at.kind != BlockKind::kPool || !IsLivePoolBlock(at)) {
        MemoryManagerErrorHook();
        return;
    }
    PoolPage* page = at.page;
    auto offset = static_cast<uint16_t>(at.header - PageBase(page));
    // Pushes the block onto the front of the page's free list, so it is the next one taken from
    // this page. With firstFree 108 and a released block at 60, the header at 60 gets link 108 and
    // firstFree becomes 60.
    WriteHeader(at.header, {kPoolTagFree, static_cast<uint8_t>(page->classIndex), page->firstFree});
    page->firstFree = offset;
    --page->blocksInUse;
    // An empty head page is kept, so the chain keeps its start and a class in light use does not
    // allocate and free a page over and over.
    if (page->blocksInUse <= 0 && page != pool->headPage[page->classIndex]) {
        // Cleared whichever page it names, so it cannot point at the page about to be freed; the
        // next request scans from the head.
        pool->currentPage[page->classIndex] = nullptr;
        ReturnPage(*pool, page);
    }
}

void* Reallocate(void* payload, size_t bytes) {
    // A size of 0 also gives null here, so the old block then stays allocated and still belongs to
    // the caller.
    void* fresh = Allocate(bytes);
    if (!fresh) return nullptr;
    if (!payload) return fresh;
    MemoryPool* pool = State().pool;
    LocatedBlock at = Locate(pool, payload);
    size_t oldSize = 0;
    if (at.kind == BlockKind::kLarge && IsLiveLargeBlock(at)) {
        // This is the system's size for the block, which can exceed the size once requested; the
        // min below keeps the copy within the new block.
        oldSize = GlobalSize(GlobalHandle(LargeSystemBlock(payload))) - kPoolLargeHeaderBytes;
    } else if (at.kind == BlockKind::kPool && IsLivePoolBlock(at)) {
        // The class size, not the size once requested: a block obtained for 33 bytes counts as 40.
        oldSize = at.page->payloadSize;
    } else {
        MemoryManagerErrorHook();  // copy nothing from memory the pool does not own
    }
    CopyBytes(fresh, payload, static_cast<ptrdiff_t>(std::min(bytes, oldSize)));
    Release(payload);
    return fresh;
}

void* AllocateZeroed(size_t count, size_t size) {
    // Testing size first avoids a division by zero. A zero product passes and Allocate gives null
    // for it without the error hook.
    if (size != 0 && count > std::numeric_limits<size_t>::max() / size) {
        MemoryManagerErrorHook();
        return nullptr;
    }
    size_t bytes = count * size;
    void* payload = Allocate(bytes);
    if (payload) FillBytes(0, payload, static_cast<ptrdiff_t>(bytes));
    return payload;
}

bool IsManagedBlock(const void* payload) {
    LocatedBlock at = Locate(State().pool, payload);
    if (at.kind == BlockKind::kLarge) return IsLiveLargeBlock(at);
    return at.kind == BlockKind::kPool && IsLivePoolBlock(at);
}

// The old user data is not returned; a caller that wants to restore both must fetch them with
// GetGrowHook first.
MemoryGrowHook SetGrowHook(MemoryGrowHook hook, void* userData) {
    MemoryManagerState& state = State();
    MemoryGrowHook previous = state.growHook;
    state.growHook = hook;
    state.growHookData = userData;
    return previous;
}

void GetGrowHook(MemoryGrowHook* hook, void** userData) {
    const MemoryManagerState& state = State();
    if (hook) *hook = state.growHook;
    if (userData) *userData = state.growHookData;
}

// Saving the old flag instead of clearing it on exit lets suspenders nest: the hook stays off
// until the outermost one ends.
HookSuspender::HookSuspender() : saved_(State().suspendFlag) { State().suspendFlag = 1; }

HookSuspender::~HookSuspender() { State().suspendFlag = saved_; }

int32_t Init() {
    MemoryManagerState& state = State();
    state.suspendFlag = 0;
    // The old table goes back to the pool first, so repeated calls do not pile up tables.
    if (state.initTable) Release(state.initTable);
    state.initTable = AllocateZeroed(kPoolClassSlots, sizeof(int32_t));
    return 0;
}

void AddSizeClass(int32_t payloadSize) {
    MemoryPool* pool = EnsurePool();
    if (!pool) return;
    if (pool->classCount >= kPoolClassSlots) {
        MemoryManagerErrorHook();
        return;
    }
    // ClassIndexFor yields at most 39, so Allocate does not use added classes; they are reached by
    // index through AllocateFromClass.
    pool->payloadSize[pool->classCount++] = static_cast<uint16_t>(std::clamp<int32_t>(payloadSize, 0, 0xFFFF));
}

void* AllocateFromClass(int32_t classIndex) {
    MemoryPool* pool = EnsurePool();
    if (!pool) return nullptr;
    if (classIndex < 0 || classIndex >= pool->classCount) {
        MemoryManagerErrorHook();
        return nullptr;
    }
    return AllocateInClass(*pool, classIndex);
}

void CheckPool() {
    MemoryPool* pool = State().pool;
    if (!pool) return;
    for (int c = 0; c < pool->classCount; ++c) {
        for (PoolPage* page = pool->headPage[c]; page; page = page->next) {
            size_t stride = BlockStride(page->payloadSize);
            int64_t limitOffset = LimitOffset(page->payloadSize);
            // Steps over the same offsets that NewPage laid out instead of following the free
            // links, so a damaged link cannot misdirect the walk.
            for (size_t offset = kFirstBlockOffset; static_cast<int64_t>(offset) < limitOffset; offset += stride) {
                uint8_t tag = ReadHeader(PageBase(page) + offset).tag;
                if (tag != kPoolTagFree && tag != kPoolTagUsed) MemoryManagerErrorHook();
            }
        }
    }
}

// Bypasses both the grow hook and the pool directory: Release would reject such an address and
// IsManagedBlock gives false for it.
void* AllocateFixed(size_t bytes) {
    HGLOBAL handle = GlobalAlloc(State().baseFlags | GMEM_NOCOMPACT | GMEM_NODISCARD, bytes);
    void* address = handle ? GlobalLock(handle) : nullptr;
    if (!address) {
        if (handle) GlobalFree(handle);
        MemoryManagerErrorHook();
    }
    return address;
}

void ReleaseFixed(void* address) {
    if (address) SystemRelease(address);
}

uint64_t AvailablePhysical() {
    Win32MemoryStatus status;
    GlobalMemoryStatus(&status);
    return status.availablePhysical;
}

uint64_t AvailableVirtual() {
    Win32MemoryStatus status;
    GlobalMemoryStatus(&status);
    return status.availableVirtual;
}

int32_t ClassIndexFor(size_t bytes) {
    if (bytes == 0 || bytes > kPoolLargestClassBytes) return 0;
    // Steps of 4: 1-4 bytes give class 1, 5-8 class 2, 29-32 class 8.
    if (bytes <= 32) return static_cast<int32_t>((bytes - 1) / 4 + 1);
    // e = 6 for 33..64, 7 for 65..128, ..., 12 for 2,049..4,096: the smallest
    // class whose payload holds the request.
    auto e = static_cast<int32_t>(std::bit_width(bytes - 1));
    // The shift leaves the top three bits of bytes - 1, a value from 4 to 7 that picks the quarter
    // within the group. For 100 bytes: e = 7, 99 >> 4 = 6, and 6 + 28 - 16 = 18, the 112-byte
    // class. Using bytes - 1 keeps an exact 64 in class 15.
    return static_cast<int32_t>((bytes - 1) >> (e - 3)) + 4 * e - 16;
}

int32_t ClassPayloadSize(int32_t classIndex) {
    MemoryPool* pool = EnsurePool();
    if (!pool || classIndex < 0 || classIndex >= kPoolClassSlots) return 0;
    return pool->payloadSize[classIndex];
}

int32_t ClassCount() {
    MemoryPool* pool = EnsurePool();
    return pool ? pool->classCount : 0;
}

// Unlike ClassPayloadSize this does not create the pool; without one the count is 0.
int32_t ClassAllocationCount(int32_t classIndex) {
    MemoryPool* pool = State().pool;
    if (!pool || classIndex < 0 || classIndex >= kPoolClassSlots) return 0;
    return pool->allocationCount[classIndex];
}

int32_t ClassPageCount(int32_t classIndex) {
    MemoryPool* pool = State().pool;
    if (!pool || classIndex < 0 || classIndex >= kPoolClassSlots) return 0;
    int32_t pages = 0;
    for (PoolPage* page = pool->headPage[classIndex]; page; page = page->next) ++pages;
    return pages;
}

}  // namespace MemoryManager

void FillBytes(uint8_t value, void* destination, ptrdiff_t n) {
    // The sign is tested before the cast, since a negative n would become a huge size_t.
    if (n > 0) std::memset(destination, value, static_cast<size_t>(n));
}

void CopyBytes(void* destination, const void* source, ptrdiff_t n) {
    // memmove rather than memcpy: a caller that passes overlapping regions
    // gets a defined result instead of undefined behaviour.
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
}

void CopyBytesBackward(void* destination, const void* source, ptrdiff_t n) {
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n));
}

void MoveBytes(void* destination, const void* source, ptrdiff_t n) {
    if (n <= 0 || destination == source) return;
    // Compared as integers because ordering pointers into unrelated objects with < is not
    // specified by the language.
    if (Address(destination) < Address(source)) {
        CopyBytes(destination, source, n);
    } else {
        CopyBytesBackward(destination, source, n);
    }
}
