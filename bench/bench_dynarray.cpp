// Appending 10^6 twelve-byte elements one at a time, by grow step, against
// std::vector as the reference.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/port/DynArray.h"

namespace {

struct Elem12 {
    int32_t a, b, c;
};
constexpr int kElements = 1000000;

// Arguments: grow step, elements per append. With grow step 0 every append
// past the spare room moves the whole array, so that case appends in batches.
void BM_DynArrayAppend(benchmark::State& state) {
    const int32_t growStep = static_cast<int32_t>(state.range(0));
    const int32_t batch = static_cast<int32_t>(state.range(1));
    std::vector<Elem12> source(static_cast<size_t>(batch));
    for (int32_t i = 0; i < batch; ++i) source[static_cast<size_t>(i)] = Elem12{i, i, i};
    for (auto _ : state) {
        Elem12* a = DynArray::CreateWithGrowStepOf<Elem12>(0, growStep);
        int16_t failed = 0;
        for (int i = 0; i < kElements; i += batch) a = DynArray::AppendOf(a, source.data(), batch, &failed);
        benchmark::DoNotOptimize(a);
        DynArray::Free(a);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_DynArrayAppend)
    ->Args({0, 10000})
    ->Args({500, 1})
    ->Args({4096, 1})
    ->Args({500, 1000})
    ->Args({4096, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_VectorPushBack(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Elem12> v;
        for (int i = 0; i < kElements; ++i) v.push_back(Elem12{i, i, i});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_VectorPushBack)->Unit(benchmark::kMillisecond);

}  // namespace
