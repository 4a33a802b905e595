// Whole-scene reading: ReadSceneFile over a generated scene (one figure of
// 80 body parts with 30 channels each keyed over 300 frames, 20 morph
// targets of 5,000 deltas, an inline mesh of 20,000 vertices, and the doc,
// render and sketch settings blocks), plain and gzip-compressed, against
// zlib's gzread of the same file (the floor: no reader can take text out of
// zlib faster). Bytes per second are counted over the uncompressed text.
// Blocks whose readers are not registered in this build are passed over by
// the block reader, so the figure stands for whatever the build reads. The
// counter "allocs/channel" is the number of heap allocations of one read
// divided by the channel blocks of the file.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchCountingHeap.h"
#include "bench/BenchGeneratedScene.h"
#include "bench/BenchSceneReading.h"
#include "bench/BenchSceneText.h"
#include "bench/BenchTextFiles.h"
#include "engine/actors/ActorState.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GzFileStream.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/SceneReader.h"

namespace {

const BenchFile& SceneFile() {
    static BenchTextFiles files{"voriz-bench-scene-"};
    return files.Get("scene", "bench.pz3", "benchz.pz3", bench_scene::MakeScene);
}

void Finish(benchmark::State& state, const BenchFile& file) {
    state.SetBytesProcessed(state.iterations() * file.textBytes);
    state.counters["MB"] = static_cast<double>(file.textBytes) / 1e6;
}

void ReadScene(benchmark::State& state, bool packed) {
    const BenchFile& file = SceneFile();
    int64_t allocations = 0;
    int32_t status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            state.ResumeTiming();
            const int64_t before = g_allocations.load(std::memory_order_relaxed);
            status = ReadSceneFile(reading.scene, nullptr, 0, (packed ? file.winPacked : file.winPlain).c_str(), 0);
            allocations = g_allocations.load(std::memory_order_relaxed) - before;
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (status != 0) state.SkipWithError("the scene did not read");
    state.counters["allocs/channel"] = static_cast<double>(allocations) / bench_scene::kChannelBlocks;
    Finish(state, file);
}
void BM_ReadSceneFile_Plain(benchmark::State& state) { ReadScene(state, false); }
void BM_ReadSceneFile_Gzip(benchmark::State& state) { ReadScene(state, true); }

// The floor: zlib's gzread in 64 KB blocks, counting tokens.
void Gzread(benchmark::State& state, bool packed) {
    const BenchFile& file = SceneFile();
    for (auto _ : state) {
        benchmark::DoNotOptimize(GzreadTokenCount(packed ? file.hostPacked : file.hostPlain));
    }
    Finish(state, file);
}
void BM_Gzread_Plain(benchmark::State& state) { Gzread(state, false); }
void BM_Gzread_Gzip(benchmark::State& state) { Gzread(state, true); }

BENCHMARK(BM_ReadSceneFile_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSceneFile_Gzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzread_Gzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
