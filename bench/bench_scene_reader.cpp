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
//
// One part of many channels: ReadSceneFile of a scene whose one actor has
// 5,000 or 50,000 channel blocks (one key each), every block looked up by
// its name among those read before it. The channels per second of the two
// sizes are the check that the lookup does not grow with the list: the
// smaller size is the reference of the larger.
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

std::string ManyChannelsScene(int channels) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor part\n\t{\n\tchannels\n\t\t{\n";
    for (int c = 0; c < channels; ++c) {
        char name[32];
        std::snprintf(name, sizeof name, "ch%d", c);
        BenchBeginChannel(text, "taperX", name);
        BenchAddKey(text, 0, static_cast<double>(c % 90));
        BenchEndChannel(text);
    }
    text += "\t\t}\n\t}\n}\n";
    return text;
}

void BM_ReadManyChannelsOfOnePart(benchmark::State& state) {
    static BenchTextFiles files{"voriz-bench-channels-"};
    const int channels = static_cast<int>(state.range(0));
    const BenchFile& file = files.Get(std::to_string(channels), "channels" + std::to_string(channels) + ".pz3", "",
                                      [channels] { return ManyChannelsScene(channels); });
    const int32_t status = ReadSceneTimed(state, file.winPlain.c_str());
    if (status != 0) state.SkipWithError("the scene did not read");
    state.SetItemsProcessed(state.iterations() * channels);
}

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
BENCHMARK(BM_ReadManyChannelsOfOnePart)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
