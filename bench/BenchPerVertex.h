// Per-vertex figures of the renderer's vertex benchmarks: items_per_second
// is vertices per second, ns_per_vertex its inverse in nanoseconds (the
// console shows it with the unit "s").
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

inline void ReportPerVertex(benchmark::State& state, int64_t vertices) {
    state.SetItemsProcessed(state.iterations() * vertices);
    state.counters["ns_per_vertex"] =
        benchmark::Counter(static_cast<double>(vertices) * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The plain reference transform: points (3 floats each) times the row-vector
// matrix m, then x and y over w, with 1 / w third.
inline void PlainRowVectorTransformLoop(const float* points, size_t floats, const float* m, float* out) {
    for (size_t i = 0; i < floats; i += 3) {
        const float x = points[i], y = points[i + 1], z = points[i + 2];
        const float px = x * m[0] + y * m[4] + z * m[8] + m[12];
        const float py = x * m[1] + y * m[5] + z * m[9] + m[13];
        const float pw = x * m[3] + y * m[7] + z * m[11] + m[15];
        const float q = 1.0f / pw;
        out[i] = px * q;
        out[i + 1] = py * q;
        out[i + 2] = q;
    }
}
