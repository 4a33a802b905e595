// Counts the engine's array allocations (DynArray blocks asked for) while
// an object of it is installed; the counter is CountingArrays::count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/port/DynArray.h"

struct CountingArrays {
    static inline ArrayAllocator saved;
    static inline int64_t count = 0;
    static void* Alloc(size_t bytes) {
        ++count;
        return saved.Alloc(bytes);
    }
    static void* Calloc(size_t n, size_t size) {
        ++count;
        return saved.Calloc(n, size);
    }
    static void* Realloc(void* block, size_t bytes) {
        ++count;
        return saved.Realloc(block, bytes);
    }
    CountingArrays() {
        SetArrayAllocator(nullptr, &saved);
        ArrayAllocator counting = saved;
        counting.Alloc = Alloc;
        counting.Calloc = Calloc;
        counting.Realloc = Realloc;
        SetArrayAllocator(&counting, nullptr);
    }
    ~CountingArrays() { SetArrayAllocator(&saved, nullptr); }
    CountingArrays(const CountingArrays&) = delete;
    CountingArrays& operator=(const CountingArrays&) = delete;
};
