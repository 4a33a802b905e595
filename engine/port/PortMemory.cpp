/*
 * Serves the engine's pointer and handle requests, choosing a source at each call: the function
 * table of the current context when its enable byte is set, else Windows global memory. Growing
 * requests compare the bytes in use with the budget first and may run the purge callback, which
 * can change the context, so the table is looked up after that step. Successful calls then measure
 * the block and add the difference to the shared count, from which the next budget check works.
 * Because the source is chosen anew each time, a block has to be resized and released under the
 * same table state in which it was made.
 */
#include "engine/port/PortMemory.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/port/MemoryManager.h"
#include "engine/port/PortContext.h"
#include "platform/win32/Win32Memory.h"

// A table word left null makes its operation fail (null, 0 or nothing)
// rather than fall back to global memory, which would mix block kinds.

namespace {

// Only the low byte decides: an enabled word of 0x100 counts as off, 0x101 as on.
constexpr uintptr_t kEnabledByte = 0xFF;

// The pointer leads into the context record itself, so fetch it anew after anything that may
// replace the context, such as a purge.
const PortMemoryFunctions* InstalledTable() {
    PortContext* context = GetCurrentPortContext();
    if (!context || !(context->memoryFunctions.enabled & kEnabledByte)) return nullptr;
    return &context->memoryFunctions;
}

// Without a table a PortHandle is the HGLOBAL itself under another type, so these casts carry no
// lookup and no ownership.
HGLOBAL ToGlobal(PortHandle handle) { return reinterpret_cast<HGLOBAL>(handle); }
PortHandle ToPort(HGLOBAL handle) { return reinterpret_cast<PortHandle>(handle); }

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// GMEM_MOVEABLE lets GlobalReAlloc move a block that cannot grow in place; without it such a
// resize would fail.
uint32_t ResizeFlags(uint8_t clear) { return GMEM_MOVEABLE | (clear ? GMEM_ZEROINIT : 0); }

// Room before growth: purge the shortfall against the budget; the result is
// ignored, the allocation goes ahead in any case.
void MakeRoomFor(int32_t growth) {
    PortContext* context = GetCurrentPortContext();
    if (!context) return;
    // Worked in 64 bits so that large counts cannot overflow. With 900 in use, a budget of 1000
    // and a growth of 300, need is 200. With budget 0 need may be positive too, but
    // PortPurgeMemory then returns at once.
    int64_t need = int64_t{context->bytesInUse} - context->budget + growth;
    if (need > 0) PortPurgeMemory(ClampToInt32(need));
}

}  // namespace

void PortAddMemoryUsage(int32_t bytes) {
    PortContext* context = GetCurrentPortContext();
    if (!context) return;
    int64_t sum = int64_t{context->bytesInUse} + bytes;
    // A release larger than the count, such as -150 against 100 in use, ends at 0 and keeps the
    // count from going negative.
    if (sum < 0) {
        context->bytesInUse = 0;
        return;
    }
    context->bytesInUse = ClampToInt32(sum);
    context->peakBytesInUse = std::max(context->peakBytesInUse, context->bytesInUse);
}

int32_t PortMemoryOverBudget() {
    PortContext* context = GetCurrentPortContext();
    if (!context || context->budget == 0) return 0;
    return ClampToInt32(std::max<int64_t>(0, int64_t{context->bytesInUse} - context->budget));
}

bool PortPurgeMemory(int32_t bytes) {
    PortContext* context = GetCurrentPortContext();
    if (!context || context->budget == 0 || context->purgeInProgress) return false;
    // Set before the callback runs: if the callback allocates, MakeRoomFor comes back here and is
    // refused instead of calling it again without end.
    context->purgeInProgress = 1;
    int32_t before = context->bytesInUse;
    uint8_t success = context->purgeCallback ? context->purgeCallback(bytes) : 0;
    // The callback may have dropped the last registration.
    if (GetCurrentPortContext() != context) return false;
    // Read again because blocks released by the callback have lowered the count through
    // PortAddMemoryUsage in the meantime.
    int32_t after = context->bytesInUse;
    context->purgeInProgress = 0;
    // The callback's word alone is not enough. Asked for 300 with 1000 in use before, 700 after
    // passes (700 + 300 <= 1000) and 750 does not. The sum is unsigned because two non-negative
    // 32-bit values can exceed the signed range.
    return success && static_cast<uint32_t>(after) + static_cast<uint32_t>(bytes) <= static_cast<uint32_t>(before);
}

bool PortMakeRoom(int32_t bytes) {
    PortContext* context = GetCurrentPortContext();
    if (!context) return true;
    int64_t need = int64_t{context->bytesInUse} - context->budget + bytes;
    // Exactly filling the budget still fits: 700 in use plus 300 against 1000 gives 0 and no
    // purge.
    if (need < 1) return true;
    return PortPurgeMemory(ClampToInt32(need));
}

void* PortNewBlock(int32_t bytes, uint8_t clear) {
    if (bytes < 0) return nullptr;
    MakeRoomFor(bytes);
    void* address = nullptr;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (table->NewPointer) address = table->NewPointer(bytes, clear);
    } else if (HGLOBAL handle = GlobalAlloc(clear ? GMEM_ZEROINIT : GMEM_FIXED, static_cast<size_t>(bytes))) {
        // Both flag choices give fixed memory, for which GlobalLock returns the address that stays
        // valid until the block is resized or freed.
        address = GlobalLock(handle);
    }
    // Counts the size the allocator reports, which may be above the request, because
    // PortDisposeBlock later subtracts that same measure; counting the request would let the total
    // drift.
    if (address) PortAddMemoryUsage(PortBlockSize(address));
    return address;
}

int32_t PortBlockSize(void* address) {
    if (!address) return 0;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        // A table without PointerSize makes every block measure 0, so its blocks are neither added
        // nor subtracted.
        return table->PointerSize ? table->PointerSize(address) : 0;
    }
    return static_cast<int32_t>(GlobalSize(GlobalHandle(address)));
}

void PortDisposeBlock(void* address) {
    if (!address) return;
    // The size has to be taken while the block still exists; after the release it can no longer be
    // asked for.
    int32_t size = PortBlockSize(address);
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (!table->DisposePointer) return;
        table->DisposePointer(address);
    } else if (GlobalFree(GlobalHandle(address)) != nullptr) {
        return;  // not a block of ours: nothing released, nothing counted
    }
    PortAddMemoryUsage(-size);
}

void* PortResizeBlock(void* address, int32_t bytes, uint8_t clear) {
    if (!address || bytes < 0) return nullptr;
    // Measured before the call that may move the block. The purge callback can run between here
    // and the resize, so it must not release this block.
    int32_t oldSize = PortBlockSize(address);
    // Only the growth needs room: from 100 to 160 bytes it asks for 60, and a shrink asks for
    // nothing.
    if (bytes > oldSize) MakeRoomFor(bytes - oldSize);
    void* moved = nullptr;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (table->ResizePointer) moved = table->ResizePointer(address, bytes, clear);
    } else if (HGLOBAL handle = GlobalReAlloc(GlobalHandle(address), static_cast<size_t>(bytes), ResizeFlags(clear))) {
        moved = GlobalLock(handle);
    }
    if (!moved) return nullptr;
    // The difference is signed, so shrinking from 160 to 100 bytes adds -60 to the count.
    PortAddMemoryUsage(PortBlockSize(moved) - oldSize);
    return moved;
}

PortHandle PortNewHandle(int32_t bytes, uint8_t clear) {
    if (bytes < 0) return nullptr;
    MakeRoomFor(bytes);
    PortHandle handle = nullptr;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (table->NewHandle) handle = table->NewHandle(bytes, clear);
    } else {
        // The block is movable and comes back unlocked; its address has to be obtained through
        // PortLockHandle.
        handle = ToPort(GlobalAlloc(GMEM_MOVEABLE | (clear ? GMEM_ZEROINIT : 0), static_cast<size_t>(bytes)));
    }
    if (handle) PortAddMemoryUsage(PortHandleSize(handle));
    return handle;
}

int32_t PortHandleSize(PortHandle handle) {
    if (!handle) return 0;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        return table->HandleSize ? table->HandleSize(handle) : 0;
    }
    return static_cast<int32_t>(GlobalSize(ToGlobal(handle)));
}

void PortDisposeHandle(PortHandle handle) {
    if (!handle) return;
    // As with pointer blocks, measured before the release and subtracted only once the release has
    // gone through.
    int32_t size = PortHandleSize(handle);
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (!table->DisposeHandle) return;
        table->DisposeHandle(handle);
    } else if (GlobalFree(ToGlobal(handle)) != nullptr) {
        return;
    }
    PortAddMemoryUsage(-size);
}

PortHandle PortSetHandleSize(PortHandle handle, int32_t bytes, uint8_t clear) {
    if (!handle || bytes < 0) return nullptr;
    int32_t oldSize = PortHandleSize(handle);
    if (bytes > oldSize) MakeRoomFor(bytes - oldSize);
    PortHandle resized = nullptr;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (table->ResizeHandle) resized = table->ResizeHandle(handle, bytes, clear);
    } else {
        resized = ToPort(GlobalReAlloc(ToGlobal(handle), static_cast<size_t>(bytes), ResizeFlags(clear)));
    }
    // On failure the old count stands, since the caller still holds the old handle; overwriting
    // that handle with the null result would lose the block.
    if (!resized) return nullptr;
    PortAddMemoryUsage(PortHandleSize(resized) - oldSize);
    return resized;
}

void* PortLockHandle(PortHandle handle) {
    if (!handle) return nullptr;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        return table->LockHandle ? table->LockHandle(handle) : nullptr;
    }
    // Windows counts locks on movable memory, so each successful lock needs its own
    // PortUnlockHandle before the block may move again.
    return GlobalLock(ToGlobal(handle));
}

void PortUnlockHandle(PortHandle handle) {
    if (!handle) return;
    if (const PortMemoryFunctions* table = InstalledTable()) {
        if (table->UnlockHandle) table->UnlockHandle(handle);
        return;
    }
    GlobalUnlock(ToGlobal(handle));
}

void PortMoveBytes(void* destination, const void* source, int32_t n) { MoveBytes(destination, source, n); }

bool PortZeroBytes(void* destination, int32_t n) {
    // FillBytes takes the value first, the reverse of the port's own argument order.
    FillBytes(0, destination, n);
    return false;
}

void PortFillBytes(void* destination, int32_t n, uint8_t value) { FillBytes(value, destination, n); }

void PortFillWords(void* destination, int32_t count, uint16_t value) {
    auto* bytes = static_cast<unsigned char*>(destination);
    // count is in 16-bit words, so 3 writes 6 bytes. Copying through memcpy allows a destination
    // at an odd address.
    for (int32_t i = 0; i < count; ++i) std::memcpy(bytes + 2 * static_cast<size_t>(i), &value, sizeof value);
}

int32_t PortEqualBytes(const void* a, const void* b, int32_t n) {
    // Has to come before memcmp, where a negative n would turn into a huge unsigned length.
    if (n <= 0) return 1;
    return std::memcmp(a, b, static_cast<size_t>(n)) == 0 ? 1 : 0;
}
