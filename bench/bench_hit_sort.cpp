// Hit sorting: SortHits over 100,000 hits in random, ascending and
// all-equal depth order, against std::sort of the same records with the same
// comparison, measured in the same run. Each iteration restores the
// unsorted list first (outside the timing); items_per_second is hits per
// second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "render/context/RecordSorter.h"
#include "render/context/RenderContext.h"

namespace {

constexpr int32_t kHits = 100000;

enum class Order { Random, Ascending, Equal };

// The generator has a fixed seed, so every call with the same order returns identical records, and
// both benchmarks sort the same input.
std::vector<HitRecord> Hits(Order order) {
    std::vector<HitRecord> hits(kHits);
    std::mt19937 random(41);
    for (int32_t k = 0; k < kHits; ++k) {
        // The shift drops one bit of the 32-bit draw, so the largest, 4294967295, becomes
        // 2147483647 and the cast never yields a negative depth.
        const int32_t depth = order == Order::Random      ? static_cast<int32_t>(random() >> 1)
                              : order == Order::Ascending ? k
                                                          : 1 << 26;
        // The first field is the record's index, which keeps records distinct even at equal depth.
        // The last two lay the hits out in rows of 640: k = 1000 gives 360 and 1.
        hits[static_cast<size_t>(k)] = {static_cast<uint32_t>(k), 0, depth, k % 640, k / 640};
    }
    return hits;
}

void SortHitsOfContext(benchmark::State& state, Order order) {
    const std::vector<HitRecord> input = Hits(order);
    RenderContext* context = new RenderContext;
    for (auto _ : state) {
        state.PauseTiming();
        // Without the clear, each iteration would append another 100,000 hits to those already
        // sorted, and the item count below would be wrong.
        context->ClearHits();
        for (const HitRecord& h : input) context->drawers.spanRecorder.AppendHit(h);
        state.ResumeTiming();
        benchmark::DoNotOptimize(context->SortHits(true));
    }
    context->Release();
    state.SetItemsProcessed(state.iterations() * kHits);
}

void StdSortReference(benchmark::State& state, Order order) {
    const std::vector<HitRecord> input = Hits(order);
    std::vector<HitRecord> hits;
    for (auto _ : state) {
        state.PauseTiming();
        hits = input;
        state.ResumeTiming();
        // A positive comparison puts a before b. Zero gives false in both directions, so std::sort
        // treats such records as equivalent, keeping the strict ordering it requires.
        std::sort(hits.begin(), hits.end(),
                  [](const HitRecord& a, const HitRecord& b) { return CompareHitDepth(&a, &b, nullptr) > 0; });
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetItemsProcessed(state.iterations() * kHits);
}

// Each order registers both sorts back to back, so a result and its reference print on
// neighbouring rows.
BENCHMARK_CAPTURE(SortHitsOfContext, random, Order::Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StdSortReference, random, Order::Random)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortHitsOfContext, ascending, Order::Ascending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StdSortReference, ascending, Order::Ascending)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SortHitsOfContext, all_equal, Order::Equal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(StdSortReference, all_equal, Order::Equal)->Unit(benchmark::kMillisecond);

}  // namespace
