// Growable blocks of the key tracks and key curves, over the engine's array allocator: a
// new block of n elements (null when memory is short), a resize that reports
// success, and free. Shifting inside a block is std::memmove. A block holds
// exactly the elements asked for; the room behind them grows geometrically,
// so that one key at a time costs amortised constant time.
#pragma once

#include <cstdint>

#include "engine/port/DynArray.h"

template <typename T>
T* CurveBlockNew(int32_t n) {
    return DynArray::CreateWithGrowStepOf<T>(n, 0);
}

// Resizes block to n elements keeping its contents; false (block unchanged)
// on failure.
template <typename T>
bool CurveBlockResize(T*& block, int32_t n) {
    if (!block || n < 0) return false;
    const int32_t capacity = DynArray::Capacity(block);
    if (n > capacity) {
        const int32_t room = capacity > INT32_MAX / 2 ? n : (n > 2 * capacity ? n : 2 * capacity);
        void* reserved = DynArray::Reserve(block, room);
        if (!reserved || DynArray::Capacity(reserved) < n) return false;
        block = static_cast<T*>(reserved);
    }
    void* resized = DynArray::Resize(block, n);
    // A failed growth hands back the old block, or null once memory ran out.
    if (!resized || DynArray::Count(resized) != n) return false;
    block = static_cast<T*>(resized);
    return true;
}

template <typename T>
void CurveBlockFree(T*& block) {
    if (block) DynArray::Free(block);
    block = nullptr;
}
