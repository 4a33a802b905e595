// Port memory benchmarks: the MemoryManager pool against malloc/free in the
// same run, and ObjList::IndexOf over lists of growing length.
//
// The pool returns a page to the system as soon as it empties (except each
// class's first), so a batch released in LIFO order gives back and takes
// again its later pages every round. Through the stand-in's GlobalFree that
// reaches glibc, which may trim the heap top (a brk system call and fresh
// page faults) each time; depending on the heap's layout this dominates the
// pool's figures. Run with MALLOC_TRIM_THRESHOLD_=1000000000 to compare the
// allocators' own work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/port/MemoryManager.h"
#include "engine/port/ObjList.h"
#include "engine/port/PortState.h"
#include "engine/port/PortStateTesting.h"

namespace {

constexpr int kBatch = 1000;

// Request sizes like those of pointer lists: mostly small, some up to a few
// kilobytes, a few large blocks.
std::vector<size_t> MixedSizes() {
    std::mt19937 random(12345);
    std::vector<size_t> sizes(kBatch);
    for (size_t& size : sizes) {
        const auto roll = random() % 100;
        if (roll < 70) {
            size = 8 + random() % 248;  // 8..255
        } else if (roll < 97) {
            size = 256 + random() % 3841;  // 256..4096
        } else {
            size = 4097 + random() % 12000;  // large blocks
        }
    }
    return sizes;
}

// Release orders: LIFO (the reverse of allocation) or a fixed shuffle.
std::vector<size_t> ReleaseOrder(bool random) {
    std::vector<size_t> order(kBatch);
    for (size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    if (random) std::shuffle(order.begin(), order.end(), std::mt19937(777));
    return order;
}

struct PoolAllocator {
    static void* Allocate(size_t n) { return MemoryManager::Allocate(n); }
    static void Release(void* p) { MemoryManager::Release(p); }
};

struct MallocAllocator {
    static void* Allocate(size_t n) { return std::malloc(n); }
    static void Release(void* p) { std::free(p); }
};

template <typename Allocator>
void AllocateRelease(benchmark::State& state, bool randomOrder) {
    PortStateScope scope;  // a fresh pool for each run
    const std::vector<size_t> sizes = MixedSizes();
    const std::vector<size_t> order = ReleaseOrder(randomOrder);
    std::vector<void*> blocks(kBatch);
    for (auto _ : state) {
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i] = Allocator::Allocate(sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        benchmark::DoNotOptimize(blocks.data());
        for (size_t i : order) Allocator::Release(blocks[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_PoolLifo(benchmark::State& state) { AllocateRelease<PoolAllocator>(state, false); }
void BM_MallocLifo(benchmark::State& state) { AllocateRelease<MallocAllocator>(state, false); }
void BM_PoolRandomOrder(benchmark::State& state) { AllocateRelease<PoolAllocator>(state, true); }
void BM_MallocRandomOrder(benchmark::State& state) { AllocateRelease<MallocAllocator>(state, true); }

BENCHMARK(BM_PoolLifo);
BENCHMARK(BM_MallocLifo);
BENCHMARK(BM_PoolRandomOrder);
BENCHMARK(BM_MallocRandomOrder);

// IndexOf of every element in turn: the average scan covers half the list.
void BM_ObjListIndexOf(benchmark::State& state) {
    PortStateScope scope;
    const auto n = static_cast<int32_t>(state.range(0));
    std::vector<int> objects(static_cast<size_t>(n));
    ObjList list;
    for (int& object : objects) list.Append(&object);
    int32_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(list.IndexOf(&objects[static_cast<size_t>(next)]));
        if (++next == n) next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ObjListIndexOf)->RangeMultiplier(10)->Range(10, 5000)->Arg(5000);

}  // namespace
