// Per-vertex figures of the renderer's vertex benchmarks: items_per_second
// is vertices per second, ns_per_vertex its inverse in nanoseconds (the
// console shows it with the unit "s").
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

inline void ReportPerVertex(benchmark::State& state, int64_t vertices) {
    state.SetItemsProcessed(state.iterations() * vertices);
    state.counters["ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(vertices) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
