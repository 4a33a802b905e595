// Tracks the bytes a program holds on the heap and their peak, through
// glibc's own entry points (malloc, calloc, realloc, the aligned forms and
// free; operator new goes through them). Sizes are the usable sizes of the
// blocks. Include it in one source file of a benchmark program: it defines
// the C allocation functions of the program, for the libraries it loads too.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

inline std::atomic<int64_t> g_heapBytes{0};
inline std::atomic<int64_t> g_heapPeak{0};

inline void* BenchHeapTake(void* p) {
    if (!p) return p;
    const int64_t now =
        g_heapBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return p;
}

inline void BenchHeapGive(void* p) {
    if (p) g_heapBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}

// The peak starts again from what is held now.
inline void BenchHeapResetPeak() { g_heapPeak.store(g_heapBytes.load()); }

extern "C" void* malloc(size_t n) { return BenchHeapTake(__libc_malloc(n)); }
extern "C" void* calloc(size_t n, size_t size) { return BenchHeapTake(__libc_calloc(n, size)); }
extern "C" void* realloc(void* p, size_t n) {
    BenchHeapGive(p);
    void* moved = __libc_realloc(p, n);
    if (!moved && p && n != 0) {
        BenchHeapTake(p);  // refused: p is still held
        return nullptr;
    }
    return BenchHeapTake(moved);
}
extern "C" void* memalign(size_t alignment, size_t n) { return BenchHeapTake(__libc_memalign(alignment, n)); }
extern "C" void* aligned_alloc(size_t alignment, size_t n) { return BenchHeapTake(__libc_memalign(alignment, n)); }
extern "C" int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = BenchHeapTake(p);
    return 0;
}
extern "C" void free(void* p) {
    BenchHeapGive(p);
    __libc_free(p);
}
