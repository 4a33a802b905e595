// MemoryManager: the small-block pool over system global memory that serves
// the storage of every PtrList (and so of every ObjList).
//
// Requests of up to 4,096 bytes come from 36 size classes carved out of
// 16,384-byte pages; larger requests get a system block of their own. Every
// payload has a 4-byte header directly in front of it:
//   byte 0  tag: 0xF3 free pool block, 0xA3 pool block in use,
//           0xA1 large block in use, 0xF1 large block after release;
//   byte 1  size-class index (pool blocks), 0 (large blocks);
//   bytes 2-3  16-bit offset from the page start: of the next free block (free
//           pool block; 0 = none), of the block itself (pool block in use; this
//           is how a block finds its page), 0 (large blocks).
//
// 64-bit layout. Payloads are aligned to alignof(std::max_align_t) (16):
//   - a page is its header (48 bytes: next, previous, first free offset, a
//     zero word, page size, blocks in use, class index, payload size, first
//     block address, limit address), then blocks of
//     RoundUp(payload + 4, 16) bytes whose 4-byte headers sit 12 bytes into
//     each 16-byte unit: the first block header is 60 bytes into the page, its
//     payload 64 bytes in;
//   - a block is laid out while its header address stays below the limit
//     (page start + 16,380 - payload size), which keeps every block inside the
//     page. Blocks per page: 1,020 of 4, 8 or 12 bytes, 340 of 32, 60 of 256,
//     15 of 1,024, 3 of 4,096 (the 32-bit layout, with 8-byte blocks from
//     32 bytes in, gave 2,043, 454, 62, 15 and 3);
//   - a large block is a system block of bytes + 16 with its header 12 bytes
//     in and its payload 16 bytes in, so a 4,097-byte request takes 4,113
//     bytes (4,101 on 32-bit).
// A class of 4 bytes still holds only 4 bytes of payload.
//
// The pool also keeps a directory of its own system blocks (pages in address
// order, large payloads in a hash set). A release or reallocation reads a
// block header only after the directory has shown that the address lies in a
// live page or is a live large payload, so foreign pointers, double releases
// and pointers into returned pages reach the error hook without a read of
// memory the pool does not own.
//
// All failures and inconsistencies call MemoryManagerErrorHook, which does
// nothing but count the call; the operation's result tells the caller.
#pragma once

#include <cstddef>
#include <cstdint>

// The grow hook, consulted after each system allocation when installed:
// hook(block or null, bytes requested, user data) answers 1 to release the
// block and try again (at most 5 attempts in all), 2 to give up, anything else
// to accept the block.
using MemoryGrowHook = int32_t (*)(void* block, size_t bytes, void* userData);

inline constexpr size_t kPoolPageBytes = 16384;
inline constexpr size_t kPoolBlockHeaderBytes = 4;
inline constexpr size_t kPoolLargeHeaderBytes = 16;   // padding + 4-byte header
inline constexpr size_t kPoolLargestClassBytes = 4096;
inline constexpr int kPoolClassSlots = 100;           // size of the class arrays
inline constexpr int kPoolInitialClassCount = 50;
inline constexpr int kPoolGrowAttempts = 5;
inline constexpr uint64_t kPoolLowPageFileBytes = 1024 * 1024;  // below: 0x30 flags

inline constexpr uint8_t kPoolTagFree = 0xF3;
inline constexpr uint8_t kPoolTagUsed = 0xA3;
inline constexpr uint8_t kPoolTagLarge = 0xA1;
inline constexpr uint8_t kPoolTagLargeReleased = 0xF1;

inline constexpr int32_t kGrowHookRetry = 1;
inline constexpr int32_t kGrowHookGiveUp = 2;

struct MemoryPool;

// Process-wide state of the memory manager (one copy in PortProcessState). The pool
// is created by the first allocation; destroying the state record returns
// every page and large block of its pool to the system.
struct MemoryManagerState {
    MemoryPool* pool = nullptr;
    MemoryGrowHook growHook = nullptr;
    void* growHookData = nullptr;
    int32_t suspendFlag = 0;
    uint32_t baseFlags = 0;       // flags of system allocation: 0, fixed memory
    void* initTable = nullptr;    // MemoryManager::Init's table, never read
    uint32_t errorHookCalls = 0;  // calls of MemoryManagerErrorHook so far

    MemoryManagerState() = default;
    MemoryManagerState(const MemoryManagerState&) = delete;
    MemoryManagerState& operator=(const MemoryManagerState&) = delete;
    ~MemoryManagerState();
};

// Called on every failure and inconsistency. Does nothing but count the call
// in the current state record.
void MemoryManagerErrorHook();

namespace MemoryManager {

// 0 bytes -> null; up to 4,096 from the pool; larger: an own system block.
void* Allocate(size_t bytes);
// Null is ignored. A pointer that is not a live block of this pool (foreign,
// already released, or from another state record's pool) calls the error hook
// and frees nothing.
void Release(void* payload);
// Allocates the new block first (null: null, the old block untouched), copies
// min(new size, old payload size) bytes, releases the old block. A null old
// payload just allocates. An old pointer that is not a live block calls the
// error hook and copies nothing.
void* Reallocate(void* payload, size_t bytes);
// Allocate(count * size) zero-filled; null also when the product overflows.
void* AllocateZeroed(size_t count, size_t size);
// True for a live pool block or large block of this pool; false for null.
bool IsManagedBlock(const void* payload);

// Installs the grow hook; returns the previous one.
MemoryGrowHook SetGrowHook(MemoryGrowHook hook, void* userData);
void GetGrowHook(MemoryGrowHook* hook, void** userData);

// Suspends the grow hook for its lifetime (system allocations then make a
// single attempt); the previous suspend flag comes back on destruction.
class HookSuspender {
public:
    HookSuspender();
    ~HookSuspender();
    HookSuspender(const HookSuspender&) = delete;
    HookSuspender& operator=(const HookSuspender&) = delete;

private:
    int32_t saved_;
};

// Clears the suspend flag and sets aside a zeroed table of 100 words from the
// pool (nothing reads it; a second call replaces it). Returns 0.
int32_t Init();
// Appends a size class at index = class count (sizes below 1 become 0; sizes
// above 65,535 are clamped, and a class whose blocks do not fit a page yields
// no block). With all 100 slots taken: error hook, nothing added.
void AddSizeClass(int32_t payloadSize);
// A block of the given class; null (and the error hook) for an index outside
// 0..class count - 1 or when no block can be had.
void* AllocateFromClass(int32_t classIndex);
// Walks every block of every page of the existing classes; a tag other than
// free or in use calls the error hook.
void CheckPool();
// A system block allocated with the no-compaction and no-discard flags,
// locked; null and the error hook on failure. Freed with ReleaseFixed.
void* AllocateFixed(size_t bytes);
void ReleaseFixed(void* address);
// Available physical and virtual memory from the system's memory status.
uint64_t AvailablePhysical();
uint64_t AvailableVirtual();

// Introspection for tests and diagnostics.
// Class index chosen for a request of 1..4,096 bytes (0 outside).
int32_t ClassIndexFor(size_t bytes);
// Payload size of a class (0 for an index without a class); the pool is
// created on demand.
int32_t ClassPayloadSize(int32_t classIndex);
int32_t ClassCount();
// Requests counted for a class; pages currently in its chain.
int32_t ClassAllocationCount(int32_t classIndex);
int32_t ClassPageCount(int32_t classIndex);

}  // namespace MemoryManager

// Byte routines. FillBytes and CopyBytes do nothing for n <= 0; CopyBytes is a
// forward copy for regions that do not overlap (use MoveBytes otherwise).
// MoveBytes copies forward when the destination lies below the source,
// backward when above, and nothing when they are equal.
void FillBytes(uint8_t value, void* destination, ptrdiff_t n);
void CopyBytes(void* destination, const void* source, ptrdiff_t n);
void MoveBytes(void* destination, const void* source, ptrdiff_t n);
void CopyBytesBackward(void* destination, const void* source, ptrdiff_t n);
