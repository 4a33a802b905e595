// Counts heap allocations (malloc, calloc, realloc; operator new goes
// through malloc) through glibc's own entry points; the counter is
// g_allocations. It also follows the bytes held (g_heldBytes, by each
// block's usable size) and their high-water mark (g_peakHeldBytes, which
// BenchResetPeak sets to the bytes held now). Include it in one source file
// of a benchmark program: it defines the C allocation functions of the
// program.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);

inline std::atomic<int64_t> g_allocations{0};
inline std::atomic<int64_t> g_heldBytes{0};
inline std::atomic<int64_t> g_peakHeldBytes{0};

inline void* BenchHeld(void* p) {
    if (!p) return p;
    const int64_t held =
        g_heldBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed) +
        static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = g_peakHeldBytes.load(std::memory_order_relaxed);
    while (held > peak && !g_peakHeldBytes.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return p;
}
inline void BenchReleased(void* p) {
    if (p) g_heldBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
}
inline void BenchResetPeak() { g_peakHeldBytes.store(g_heldBytes.load(std::memory_order_relaxed)); }

extern "C" void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return BenchHeld(__libc_malloc(n));
}
extern "C" void* calloc(size_t n, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return BenchHeld(__libc_calloc(n, size));
}
extern "C" void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    BenchReleased(p);
    void* moved = __libc_realloc(p, n);
    // A failed realloc keeps the old block.
    return BenchHeld(moved || n == 0 ? moved : p);
}
extern "C" void free(void* p) {
    BenchReleased(p);
    __libc_free(p);
}
