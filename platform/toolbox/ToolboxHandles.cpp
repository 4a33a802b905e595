/*
 * Gives each handle a heap record whose address is the handle itself, and keeps a set of the live
 * records in the library state. Calls that take a handle look it up in that set first, so a null,
 * disposed or foreign one ends in the failure value without being dereferenced. Blocks come from
 * the pointer-block allocator and carry a size and a capacity, which lets a shrunken block grow
 * again in place.
 */
#include "platform/toolbox/ToolboxHandleRecord.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxState.h"

#include <cstring>
#include <new>
#include <unordered_set>

namespace {

std::unordered_set<ToolboxHandleRecord*>& LiveHandles() { return ToolboxObjects().liveHandles; }

}  // namespace

ToolboxHandleRecord* ToolboxFindHandleRecord(ToolboxHandle handle) {
    if (!handle) return nullptr;
    // The master pointer is the record's first member; the address is only
    // used as a key until the registry confirms it.
    auto* record = reinterpret_cast<ToolboxHandleRecord*>(handle);
    auto& live = LiveHandles();
    return live.count(record) ? record : nullptr;
}

ToolboxHandleRecord* ToolboxNewHandleRecord(const void* bytes, int32_t size) {
    if (size < 0) return nullptr;
    // A size of 0 still gets a real block, so null here means that there was no room.
    auto* block = static_cast<char*>(ToolboxNewPointerBlock(size));
    if (!block) return nullptr;
    auto* record = new (std::nothrow) ToolboxHandleRecord;
    if (!record) {
        // No record owns the block yet, so it has to be freed here or it would leak.
        ToolboxDisposePointerBlock(block);
        return nullptr;
    }
    if (size > 0) {
        if (bytes)
            std::memcpy(block, bytes, static_cast<size_t>(size));
        else
            std::memset(block, 0, static_cast<size_t>(size));
    }
    record->block = block;
    record->size = size;
    record->capacity = size;
    LiveHandles().insert(record);
    return record;
}

void ToolboxFreeHandleRecord(ToolboxHandleRecord* record) {
    if (!record) return;
    // The entry goes before the memory does; a stale handle is then unknown instead of pointing at
    // a freed record.
    LiveHandles().erase(record);
    ToolboxDisposePointerBlock(record->block);
    delete record;
}

ToolboxHandle ToolboxNewHandle(int32_t size) {
    ToolboxHandleRecord* record = ToolboxNewHandleRecord(nullptr, size);
    // The address of the first member equals the record's address, which is what lets the lookup
    // cast a handle back.
    return record ? &record->block : nullptr;
}

void ToolboxDisposeHandle(ToolboxHandle handle) {
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    if (!record) return;
    if (record->resource) {
        ToolboxReleaseLinkedResource(record);  // frees the record too
        return;
    }
    ToolboxFreeHandleRecord(record);
}

void ToolboxLockHandle(ToolboxHandle handle) {
    if (ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle)) record->locked = true;
}

void ToolboxUnlockHandle(ToolboxHandle handle) {
    if (ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle)) record->locked = false;
}

void ToolboxCopyBytes(const void* source, void* destination, int32_t count) {
    if (!source || !destination || count < 1) return;
    std::memmove(destination, source, static_cast<size_t>(count));
}

void ToolboxHandleDone(ToolboxHandle handle) { ToolboxUnlockHandle(handle); }

bool ToolboxHandleIsLocked(ToolboxHandle handle) {
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    return record && record->locked;
}

int32_t ToolboxGetHandleSize(ToolboxHandle handle) {
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    return record ? record->size : 0;
}

int16_t ToolboxSetHandleSize(ToolboxHandle handle, int32_t size) {
    ToolboxHandleRecord* record = ToolboxFindHandleRecord(handle);
    if (!record) return kToolboxNilHandle;
    if (size < 0) return kToolboxMemoryFull;
    // Capacity stays when a block shrinks: 100 bytes cut to 40 and then set to 80 keep their
    // block, with bytes 40 to 79 cleared. This path ignores the lock because nothing moves.
    if (size <= record->capacity) {
        // Fits in place: shrinking keeps the block; growth within the old
        // capacity clears the bytes that reappear.
        if (size > record->size)
            std::memset(record->block + record->size, 0, static_cast<size_t>(size - record->size));
        record->size = size;
        return 0;
    }
    if (record->locked) return kToolboxMemoryLocked;
    auto* block = static_cast<char*>(ToolboxNewPointerBlock(size));
    if (!block) return kToolboxMemoryFull;
    // The old block is released only after its bytes are copied, so a failed allocation above
    // leaves the handle unchanged.
    if (record->size > 0) std::memcpy(block, record->block, static_cast<size_t>(record->size));
    std::memset(block + record->size, 0, static_cast<size_t>(size - record->size));
    ToolboxDisposePointerBlock(record->block);
    record->block = block;
    record->size = size;
    record->capacity = size;
    return 0;
}

bool ToolboxIsHandle(ToolboxHandle handle) { return ToolboxFindHandleRecord(handle) != nullptr; }

int32_t ToolboxLiveHandleCount() { return static_cast<int32_t>(LiveHandles().size()); }
