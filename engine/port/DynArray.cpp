/*
 * Keeps growable arrays in single blocks of header, elements and trailer, with the address of the
 * first element as the handle. CreateArray sizes a block, checks free memory and lets LayOut write
 * the bookkeeping; growing operations return the handle to use from then on. A failed creation or
 * growth raises one process-wide flag, and while it is set further creation and growth are
 * refused. Allocator, flag, handler and reserve share the state behind Arrays().
 */
#include "engine/port/DynArray.h"

#include <cstdlib>
#include <cstring>

#include "engine/port/PortState.h"
#include "platform/toolbox/ToolboxMemory.h"

namespace {

static_assert(kDynArrayPrefixBytes % alignof(std::max_align_t) == 0,
              "storage must keep the strictest alignment");

// Header words sit directly in front of the storage.
struct DynArrayHeader {
    uint32_t magic;
    int32_t used;
    int32_t spare;
    int32_t elementSize;
    int32_t growStep;
};
static_assert(sizeof(DynArrayHeader) == 20);

DynArrayState& Arrays() { return GetPortProcessState().arrays; }

DynArrayHeader* HeaderOf(void* array) {
    return reinterpret_cast<DynArrayHeader*>(static_cast<unsigned char*>(array) - sizeof(DynArrayHeader));
}
const DynArrayHeader* HeaderOf(const void* array) {
    return reinterpret_cast<const DynArrayHeader*>(static_cast<const unsigned char*>(array) -
                                                   sizeof(DynArrayHeader));
}
void* BlockOf(void* array) { return static_cast<unsigned char*>(array) - kDynArrayPrefixBytes; }

// Block bytes for (count + spare) elements; false when the sizes are negative
// or the block would not fit the 32-bit sizes the arrays are built on.
// Bytes of count elements; both are never negative here.
size_t ByteCount(int32_t count, int32_t elementSize) {
    return static_cast<size_t>(count) * static_cast<size_t>(elementSize);
}

// Sizes a whole block: 3 used and 2 spare elements of 8 bytes need 32 + 40 + 4 = 76 bytes. On
// false, *bytes is left unset.
bool BlockBytes(int32_t count, int32_t spare, int32_t elementSize, size_t* bytes) {
    if (count < 0 || spare < 0 || elementSize < 0) return false;
    // In 64 bits even the largest int32_t arguments cannot overflow the sum or the product, so the
    // limit below sees the true total.
    int64_t elements = int64_t{count} + spare;
    int64_t storage = elements * elementSize;
    int64_t total = storage + int64_t{kDynArrayPrefixBytes + kDynArrayTrailerBytes};
    if (total > INT32_MAX) return false;
    *bytes = static_cast<size_t>(total);
    return true;
}

// Writes the header and trailer of a fresh block and returns its handle.
void* LayOut(void* block, int32_t used, int32_t spare, int32_t elementSize, int32_t growStep) {
    void* array = static_cast<unsigned char*>(block) + kDynArrayPrefixBytes;
    DynArrayHeader* header = HeaderOf(array);
    header->magic = kDynArrayMagic;
    header->used = used;
    header->spare = spare;
    header->elementSize = elementSize;
    header->growStep = growStep;
    // The trailer comes after the spare elements, at an offset that need not be a multiple of
    // four, hence the bytewise copy.
    uint32_t trailer = kDynArrayTrailer;
    std::memcpy(static_cast<unsigned char*>(array) + (int64_t{used} + spare) * elementSize, &trailer,
                sizeof trailer);
    return array;
}

// The free-memory check shared by creation and CanAllocate: check, purge,
// compact, check again.
bool HasReserveFree() {
    if (ToolboxFreeMemory() >= kMemoryReserveBytes) return true;
    int32_t total = 0, contiguous = 0;
    ToolboxPurgeSpace(&total, &contiguous);
    ToolboxPurgeMemory(contiguous);
    ToolboxCompactMemory(contiguous);
    return ToolboxFreeMemory() >= kMemoryReserveBytes;
}

// The handler runs before the flag is set, so the flag is 1 afterwards whatever the handler did to
// it.
void FailAllocation() {
    ReportOutOfMemory(1);
    OutOfMemoryFlag() = 1;
}

// A set flag refuses the call and reports 0; bad sizes, low memory or a failed allocation report 1
// and set the flag through FailAllocation.
void* CreateArray(int32_t count, int32_t elementSize, int32_t spare, bool zeroed) {
    if (OutOfMemoryFlag()) {
        ReportOutOfMemory(0);
        return nullptr;
    }
    size_t bytes = 0;
    void* block = nullptr;
    if (BlockBytes(count, spare, elementSize, &bytes) && HasReserveFree()) {
        const ArrayAllocator& a = Arrays().allocator;
        block = zeroed ? a.Calloc(1, bytes) : a.Alloc(bytes);
    }
    if (!block) {
        FailAllocation();
        return nullptr;
    }
    // Only the unzeroed kind takes its spare count as the grow step; a zeroed array grows by just
    // what is needed unless a step is set later.
    return LayOut(block, count, spare, elementSize, zeroed ? 0 : spare);
}

void FreeRaw(void* block) { std::free(block); }
void* AllocRaw(size_t bytes) { return std::malloc(bytes); }
void* CallocRaw(size_t count, size_t size) { return std::calloc(count, size); }
void* ReallocRaw(void* block, size_t bytes) { return std::realloc(block, bytes); }

}  // namespace

ArrayAllocator DynArrayState::DefaultArrayAllocator() {
    return ArrayAllocator{FreeRaw, AllocRaw, CallocRaw, ReallocRaw};
}

DynArrayState::~DynArrayState() {
    if (reserve) allocator.Free(reserve);
}

uint8_t& OutOfMemoryFlag() { return Arrays().OutOfMemoryFlag; }

namespace DynArray {

void* Create(int32_t count, int32_t elementSize, int32_t spare) {
    return CreateArray(count, elementSize, spare, true);
}

void* CreateWithGrowStep(int32_t count, int32_t elementSize, int32_t spare) {
    return CreateArray(count, elementSize, spare, false);
}

// When the spare room is too small, the elements move to a new block and the old handle becomes
// invalid. With 4 used, 1 spare and step 8, appending 3 makes a block with 8 + 3 = 11 spare;
// afterwards 7 are used and 8 spare.
void* Append(void* array, const void* source, int32_t n, int16_t* failed) {
    int16_t ignored = 0;
    if (!failed) failed = &ignored;
    if (Arrays().OutOfMemoryFlag) {
        *failed = 1;
        ReportOutOfMemory(0);
        return nullptr;
    }
    *failed = 0;
    if (n == 0) return array;
    if (n < 0) {
        *failed = 1;
        return array;
    }
    DynArrayHeader* header = HeaderOf(array);
    const int32_t growStep = header->growStep;
    if (n > header->spare) {
        if (int64_t{growStep} + n > INT32_MAX) {
            *failed = 1;
            FailAllocation();
            return array;
        }
        void* moved = CreateWithGrowStep(header->used, header->elementSize, growStep + n);
        if (!moved) {
            // The creator has reported the failure and set the flag.
            *failed = 1;
            return array;
        }
        std::memcpy(moved, array, ByteCount(header->used, header->elementSize));
        Free(array);
        array = moved;
        header = HeaderOf(array);
    }
    std::memcpy(static_cast<unsigned char*>(array) + ByteCount(header->used, header->elementSize),
                source, ByteCount(n, header->elementSize));
    header->used += n;
    header->spare -= n;
    // CreateWithGrowStep stored growStep + n as the step of a moved array, so the former value is
    // put back.
    header->growStep = growStep;
    return array;
}

// Within the capacity only the counters shift: 4 used and 6 spare resized to 7 become 7 used and 3
// spare. Elements gained are not cleared, and a failed allocation returns the old handle.
void* Resize(void* array, int32_t newCount) {
    if (Arrays().OutOfMemoryFlag) {
        ReportOutOfMemory(0);
        return nullptr;
    }
    DynArrayHeader* header = HeaderOf(array);
    if (newCount < 0) return array;
    if (newCount <= int64_t{header->used} + header->spare) {
        header->spare = header->spare + header->used - newCount;
        header->used = newCount;
        return array;
    }
    void* moved = CreateWithGrowStep(newCount, header->elementSize, header->growStep);
    if (!moved) return array;
    std::memcpy(moved, array, ByteCount(header->used, header->elementSize));
    Free(array);
    return moved;
}

// Lets Resize secure room for n elements, then restores the used count and books the rest as
// spare. An n below the present count loses no elements, as the capacity is kept.
void* Reserve(void* array, int32_t n) {
    const int32_t growStep = HeaderOf(array)->growStep;
    const int32_t oldUsed = HeaderOf(array)->used;
    void* result = Resize(array, n);
    if (!result) return array;
    DynArrayHeader* header = HeaderOf(result);
    header->growStep = growStep;
    header->spare = header->used + header->spare - oldUsed;
    header->used = oldUsed;
    return result;
}

// Header and trailer are written again because the counts and the trailer's place may have
// changed.
void* Reallocate(void* array, int32_t count, int32_t elementSize, int32_t spare) {
    if (OutOfMemoryFlag()) {
        ReportOutOfMemory(0);
        return nullptr;
    }
    size_t bytes = 0;
    void* block = nullptr;
    if (BlockBytes(count, spare, elementSize, &bytes)) block = Arrays().allocator.Realloc(BlockOf(array), bytes);
    if (!block) {
        FailAllocation();
        return nullptr;
    }
    return LayOut(block, count, spare, elementSize, spare);
}

// Null from Reallocate becomes the old handle, which relies on the allocator's Realloc leaving the
// block intact on failure, as realloc does. A set flag ends the same way, unlike in Resize.
void* ResizeByReallocation(void* array, int32_t newCount) {
    DynArrayHeader* header = HeaderOf(array);
    if (!OutOfMemoryFlag() && newCount >= 0 && newCount <= int64_t{header->used} + header->spare) {
        header->spare = header->spare + header->used - newCount;
        header->used = newCount;
        return array;
    }
    void* result = Reallocate(array, newCount, header->elementSize, header->growStep);
    return result ? result : array;
}

// Append multiplies by the destination's element size, so both arrays must have the same one. The
// destination may move; the caller must keep the result.
void* CopyContents(const void* source, void* destination) {
    Clear(destination);
    int16_t failed = 0;
    return Append(destination, source, Count(source), &failed);
}

// Keeps the block: the used elements become spare, so refilling up to the old capacity needs no
// allocation.
void Clear(void* array) {
    if (!array) return;
    DynArrayHeader* header = HeaderOf(array);
    header->spare += header->used;
    header->used = 0;
}

void Free(void* array) {
    if (array) Arrays().allocator.Free(BlockOf(array));
}

int32_t Count(const void* array) { return HeaderOf(array)->used; }

int32_t Capacity(const void* array) { return HeaderOf(array)->used + HeaderOf(array)->spare; }

int32_t GrowStep(const void* array) { return array ? HeaderOf(array)->growStep : 0; }

void SetGrowStep(void* array, int32_t step) { HeaderOf(array)->growStep = step; }

int32_t ElementSize(const void* array) { return HeaderOf(array)->elementSize; }

bool IsValid(const void* array) { return array && HeaderOf(array)->magic == kDynArrayMagic; }

void Verify(const void*) {}

// Probes with a real allocation of the request plus the reserve, 308,200 bytes for 1,000, and
// frees it at once, so the answer holds only for that moment. A failed probe does not set the
// flag.
int32_t CanAllocate(int32_t bytes) {
    if (bytes < 1) return 1;
    if (OutOfMemoryFlag()) {
        ReportOutOfMemory(0);
        return 0;
    }
    if (!HasReserveFree()) {
        ReportOutOfMemory(0);
        return 0;
    }
    const ArrayAllocator& a = Arrays().allocator;
    void* probe = a.Alloc(static_cast<size_t>(bytes) + kMemoryReserveBytes);
    if (!probe) return 0;
    a.Free(probe);
    return 1;
}

}  // namespace DynArray

int32_t CanAllocateToolboxBlock(int32_t bytes) {
    void* block = ToolboxNewPointerBlock(bytes);
    if (!block) return -1;
    ToolboxDisposePointerBlock(block);
    return 0;
}

// A null newTable only reads out the current table and answers -1. Live blocks are later freed
// through the new table, so it must accept what the former one allocated.
int32_t SetArrayAllocator(const ArrayAllocator* newTable, ArrayAllocator* oldTable) {
    if (oldTable) *oldTable = Arrays().allocator;
    if (!newTable) return -1;
    Arrays().allocator = *newTable;
    return 0;
}

// The old reserve goes first so that two are not held at once. If the new one cannot be allocated,
// reserve stays null and FreeMemoryReserve skips it.
OutOfMemoryHandlerFn SetOutOfMemoryHandler(OutOfMemoryHandlerFn handler) {
    DynArrayState& s = Arrays();
    OutOfMemoryHandlerFn previous = s.OutOfMemoryHandler;
    s.OutOfMemoryHandler = handler;
    FreeMemoryReserve();
    s.reserve = s.allocator.Alloc(kMemoryReserveBytes);
    return previous;
}

// Releasing the reserve first gives the handler memory to work with. It is not refilled here; that
// takes another SetOutOfMemoryHandler call.
void ReportOutOfMemory(uint8_t justFailed) {
    FreeMemoryReserve();
    if (Arrays().OutOfMemoryHandler) Arrays().OutOfMemoryHandler(justFailed);
}

void FreeMemoryReserve() {
    DynArrayState& s = Arrays();
    if (s.reserve) {
        s.allocator.Free(s.reserve);
        s.reserve = nullptr;
    }
}
