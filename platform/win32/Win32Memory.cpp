/*
 * Hands out heap blocks through a table of records guarded by a mutex. byHandle maps a handle to
 * its record, and moveableByData maps a moveable block's data address back to its handle, so a
 * change to a moveable block's address must reach both. Allocations and resizes first pass a
 * countdown that tests set to make them fail. The remaining block calls look the handle up and
 * answer from its record.
 */
#include "platform/win32/Win32Memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/win32/Win32MemoryTesting.h"
#include "platform/win32/Win32State.h"

namespace {

Win32MemoryTable& State() { return Win32Objects().memory; }

uintptr_t Key(const void* p) { return reinterpret_cast<uintptr_t>(p); }
HGLOBAL ToHandle(uintptr_t key) { return reinterpret_cast<HGLOBAL>(key); }

// The caller must hold the mutex for as long as it uses the record, because GlobalFree deletes
// records under that lock.
Win32GlobalBlock* Find(Win32MemoryTable& state, HGLOBAL block) {
    auto it = state.byHandle.find(Key(block));
    return it == state.byHandle.end() ? nullptr : it->second;
}

// Call once per attempt, since it counts down. With failCount 2 and succeedFirst 1 the next four
// attempts are granted, failed, failed and granted.
bool ConsumeFailure(Win32MemoryTable& state) {
    if (state.failCount == 0) return false;
    if (state.succeedFirst > 0) {
        --state.succeedFirst;
        return false;
    }
    --state.failCount;
    return true;
}

}  // namespace

HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    if (ConsumeFailure(state)) return nullptr;
    // At least one byte is requested, because malloc of 0 may return null and look like a failure.
    // The record keeps the size asked for, so GlobalSize still answers 0.
    size_t allocation = std::max<size_t>(bytes, 1);
    void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, allocation) : std::malloc(allocation);
    if (!data) return nullptr;
    auto* record = new Win32GlobalBlock{data, bytes, flags, 0, (flags & GMEM_MOVEABLE) != 0, state.nextSerial++};
    // A moveable handle is the address of the record, which stays put when the data moves.
    uintptr_t handle = record->moveable ? Key(record) : Key(data);
    state.byHandle.emplace(handle, record);
    if (record->moveable) state.moveableByData.emplace(Key(data), handle);
    return ToHandle(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    // The handle is checked first, so an unknown one uses up no planned failure.
    if (!record || ConsumeFailure(state)) return nullptr;
    if (!record->moveable && !(flags & GMEM_MOVEABLE)) {
        // A fixed block that may not move keeps its address: it can only shrink.
        if (bytes > record->size) return nullptr;
        record->size = bytes;
        record->serial = state.nextSerial++;
        return block;
    }
    void* data = std::realloc(record->data, std::max<size_t>(bytes, 1));
    if (!data) return nullptr;
    // Only the added tail is cleared: growing from 10 to 16 bytes zeroes 6 bytes from offset 10.
    if ((flags & GMEM_ZEROINIT) && bytes > record->size) {
        std::memset(static_cast<char*>(data) + record->size, 0, bytes - record->size);
    }
    uintptr_t oldData = Key(record->data);
    record->data = data;
    record->size = bytes;
    record->serial = state.nextSerial++;
    if (record->moveable) {
        state.moveableByData.erase(oldData);
        state.moveableByData.emplace(Key(data), Key(block));
        return block;
    }
    // The old key goes first: realloc may return the same address, and erasing after the insert
    // would then drop the block from the table.
    state.byHandle.erase(oldData);
    state.byHandle.emplace(Key(data), record);
    return ToHandle(Key(data));
}

// A successful resize takes a new serial even when the address stays the same, so comparing
// serials reveals it.
uint64_t Win32GlobalSerial(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    return record ? record->serial : 0;
}

HGLOBAL GlobalFree(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    if (!record) return block;
    state.byHandle.erase(Key(block));
    if (record->moveable) state.moveableByData.erase(Key(record->data));
    std::free(record->data);
    delete record;
    return nullptr;
}

void* GlobalLock(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    if (!record) return nullptr;
    if (record->moveable) ++record->locks;
    return record->data;
}

bool GlobalUnlock(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    if (!record || !record->moveable || record->locks == 0) return false;
    // Two locks need two unlocks: the first answers true, the second false.
    return --record->locks != 0;
}

HGLOBAL GlobalHandle(const void* address) {
    if (!address) return nullptr;
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    auto moveable = state.moveableByData.find(Key(address));
    if (moveable != state.moveableByData.end()) return ToHandle(moveable->second);
    Win32GlobalBlock* record = Find(state, ToHandle(Key(address)));
    // A moveable block's handle is also a key of byHandle but is not a data address, so it is
    // refused here.
    return record && !record->moveable ? ToHandle(Key(address)) : nullptr;
}

size_t GlobalSize(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    return record ? record->size : 0;
}

void GlobalMemoryStatus(Win32MemoryStatus* status) {
    if (!status) return;
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    *status = state.status;
}

void Win32SetMemoryStatus(const Win32MemoryStatus& status) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    state.status = status;
}

void Win32ResetMemoryStatus() { Win32SetMemoryStatus(kWin32DefaultMemoryStatus); }

void Win32FailGlobalAllocations(uint32_t count, uint32_t succeeding) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    // Both counters are replaced, so a new call cancels whatever was still pending; a count of 0
    // turns failures off.
    state.failCount = count;
    state.succeedFirst = succeeding;
}

size_t Win32GlobalBlockCount() {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    return state.byHandle.size();
}

uint32_t Win32GlobalAllocFlags(HGLOBAL block) {
    Win32MemoryTable& state = State();
    std::lock_guard lock(state.mutex);
    Win32GlobalBlock* record = Find(state, block);
    return record ? record->flags : 0;
}
