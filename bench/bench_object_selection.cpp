// The hierarchy dialog's choice made into a mesh's selection list
// (ApplySelection): every item of a wide scene ticked, at 10,000 and 40,000
// props, with ids in the scattered order a walk gives them (checksums of
// the names). Its reference, in the same run: copying the same ids into a
// vector and sorting it, the least any sorted list of them costs.
//
// Counters: "ns/item" for each row, and "x sort" on the selection rows
// (the selection over the reference at the same size). A cost that grows
// with the list shows as ns/item rising with the size; the figures of the
// two sizes should stay within 2x of each other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "host/ObjectEnumeration.h"

namespace {

// Ids of count props, every item ticked; a fixed scatter, so every run
// sorts the same sequence.
ObjectTreeItemList TickedItems(long count) {
    ObjectTreeItemList items(kTreeItemGrowStep);
    items.set_limit(count);
    uint32_t state = 12345u;
    for (long i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        ObjectTreeItem item;
        item.id = state;
        item.kind = kObjectKindProp;
        item.selected = 1;
        items.add(item);
    }
    return items;
}

// Seconds per item of the reference at each size, for the "x sort" counter.
std::map<long, double>& ReferenceSeconds() {
    static std::map<long, double> seconds;
    return seconds;
}

double SecondsPerItem(benchmark::State& state, double seconds, long count) {
    return seconds / static_cast<double>(state.iterations()) / static_cast<double>(count);
}

void BM_SortedIdsReference(benchmark::State& state) {
    const long count = state.range(0);
    const ObjectTreeItemList items = TickedItems(count);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<uint32_t> ids;
        ids.reserve(static_cast<size_t>(count));
        for (long i = 0; i < count; ++i) ids.push_back(items[i].id);
        std::sort(ids.begin(), ids.end());
        benchmark::DoNotOptimize(ids.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double perItem = SecondsPerItem(state, seconds, count);
    ReferenceSeconds()[count] = perItem;
    state.counters["ns/item"] = perItem * 1e9;
}

void BM_ApplySelection(benchmark::State& state) {
    const long count = state.range(0);
    const ObjectTreeItemList items = TickedItems(count);
    ObjectIdList ids;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        ApplySelection(items, ids);
        benchmark::DoNotOptimize(ids.Ids().data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (ids.Count() != count) state.SkipWithError("the selection lost ids");
    const double perItem = SecondsPerItem(state, seconds, count);
    state.counters["ns/item"] = perItem * 1e9;
    const double reference = ReferenceSeconds()[count];
    if (reference > 0.0) state.counters["x sort"] = perItem / reference;
}

}  // namespace

// The reference rows run first, so that each selection row finds its own.
BENCHMARK(BM_SortedIdsReference)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplySelection)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);
