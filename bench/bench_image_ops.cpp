// Image library benchmarks against memcpy of the same bytes, measured in
// the same run: each operation reports bytes per second over the bytes it
// writes, and the memcpy reference copies an image of the same size.
//
//   bench_image_ops --benchmark_counters_tabular=true
//
// The ratio of an operation's bytes_per_second to its memcpy row is the
// figure to watch.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/port/ImageDescriptor.h"
#include "render/image/BlitContext.h"
#include "render/image/BlurFilter.h"
#include "render/image/Downsample.h"
#include "render/pipeline/LightTableSet.h"
#include "render/pipeline/ShadeImage.h"

namespace {

struct BenchImage {
    std::vector<uint8_t> memory;
    ImageDescriptor d;
    BenchImage(int32_t width, int32_t height) {
        memory.resize(size_t(width) * size_t(height) * 4);
        for (size_t i = 0; i < memory.size(); ++i) memory[i] = uint8_t(i * 2654435761u >> 13);
        d.Init(memory.data(), width * 4, width, height, 32, 32, 4, 1, 0);
    }
    int64_t Bytes() const { return int64_t(memory.size()); }
};

void Memcpy(benchmark::State& state) {
    const auto side = int32_t(state.range(0));
    BenchImage source(side, side);
    BenchImage destination(side, side);
    for (auto _ : state) {
        std::memcpy(destination.memory.data(), source.memory.data(), source.memory.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * destination.Bytes());
}
BENCHMARK(Memcpy)->Arg(256)->Arg(1024);

void StretchSmooth(benchmark::State& state) {
    BenchImage source(int32_t(state.range(0)), int32_t(state.range(0)));
    BenchImage destination(int32_t(state.range(1)), int32_t(state.range(1)));
    BlitContext blit;
    for (auto _ : state) {
        blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 1, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * destination.Bytes());
}
BENCHMARK(StretchSmooth)->Args({1024, 256})->Args({256, 1024});

void CopyHalfTransparent(benchmark::State& state) {
    BenchImage source(1024, 1024);
    BenchImage destination(1024, 1024);
    BlitContext blit;
    blit.transparency = 0.5f;
    for (auto _ : state) {
        blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * destination.Bytes());
}
BENCHMARK(CopyHalfTransparent);

void Blur32Radius8(benchmark::State& state) {
    BenchImage image(256, 256);
    BlitContext blit;
    for (auto _ : state) {
        blit.Blur32(image.d, nullptr, 8.0f, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * image.Bytes());
}
BENCHMARK(Blur32Radius8);

void Downsample1024(benchmark::State& state) {
    BenchImage source(1024, 1024);
    BenchImage destination(512, 512);
    for (auto _ : state) {
        Downsample2x2(source.d, destination.d);
        benchmark::ClobberMemory();
    }
    // Over the bytes read, as a memcpy of the source would move them.
    state.SetBytesProcessed(state.iterations() * source.Bytes());
}
BENCHMARK(Downsample1024);

void ShadeImageQuantised(benchmark::State& state) {
    BenchImage image(256, 256);
    LightTableSet set;
    set.sphereDiameter = 258;
    set.darkTones = 16;
    set.lightTones = 16;
    for (auto _ : state) {
        BuildShadeImage(set, image.d, 128, 128);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * image.Bytes());
}
BENCHMARK(ShadeImageQuantised)->Unit(benchmark::kMicrosecond);

}  // namespace
