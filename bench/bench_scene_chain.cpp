// A chain of N props, each the parent of the next (N deep), read, written
// and read back: 10,000, 20,000 and 40,000 props. Each figure is a processor
// time per prop ("us/item"); it should stay flat (within 2x) across the
// range, as that of the reference measured in the same run does.
//   BM_ChainRead: ReadSceneFile of the generated file into a fresh scene.
//   BM_ChainWrite: WriteScene of that scene (read once) to a plain file
//     through the engine's replacing stream.
//   BM_ChainReadBack: ReadSceneFile of the written file, which carries every
//     prop's full section.
//   BM_GzreadChain: the reference, zlib reading the generated file and
//     counting its tokens.
// The scene's making and teardown are not timed.
// Counted in instructions (callgrind), reading, writing and reading back
// each cost twice as much for twice the props.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/BenchSceneReading.h"
#include "bench/BenchSceneText.h"
#include "bench/BenchTextFiles.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scenefile/SceneReader.h"
#include "engine/scenefile/SceneWriter.h"

namespace {

constexpr int64_t kKeyedEvery = 1000;  // props with a keyed translation channel

// Props p0 .. p(N-1): declared, then each section parented to the one
// before (p0 to UNIVERSE), every kKeyedEvery-th with a keyed channel.
std::string ChainText(int64_t count) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n";
    for (int64_t i = 0; i < count; ++i)
        BenchAppend(text, "prop p%lld\n\t{\n\tstorageOffset 0 0 0\n\t}\n", static_cast<long long>(i));
    for (int64_t i = 0; i < count; ++i) {
        const auto n = static_cast<long long>(i);
        BenchAppend(text, "prop p%lld\n\t{\n\tname p%lld\n\ton\n", n, n);
        if (i == 0)
            text += "\tparent UNIVERSE\n";
        else
            BenchAppend(text, "\tparent p%lld\n", n - 1);
        if (i % kKeyedEvery == 0)
            text +=
                "\tchannels\n\t\t{\n\t\ttranslateY yTran\n\t\t\t{\n\t\t\tname yTran\n\t\t\tinitValue 0\n"
                "\t\t\thidden 0\n\t\t\tforceLimits 0\n\t\t\tmin -100000\n\t\t\tmax 100000\n\t\t\ttrackingScale 1\n"
                "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  1\n\t\t\t\t}\n\t\t\t}\n\t\t}\n";
        text += "\t}\n";
    }
    text += "doc\n\t{\n\taddActor UNIVERSE\n";
    for (int64_t i = 0; i < count; ++i) BenchAppend(text, "\taddActor p%lld\n", static_cast<long long>(i));
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

BenchTextFiles& Files() {
    static BenchTextFiles files{"voriz-bench-chain-"};
    return files;
}

const BenchFile& ChainFile(int64_t count) {
    const std::string key = std::to_string(count);
    return Files().Get(key, "chain" + key + ".pz3", "", [count] { return ChainText(count); });
}

void PerItem(benchmark::State& state) {
    const int64_t items = state.range(0);
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["us/item"] = benchmark::Counter(static_cast<double>(state.iterations() * items) / 1e6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Writes the scene to winPath as a plain file; true when it was written.
bool WriteTo(Scene* scene, const std::string& winPath) {
    GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
    SetCompressOutput(0);
    std::unique_ptr<FileStream> stream(OpenStream(winPath.c_str(), kStreamWrite, 0));
    return stream && WriteScene(scene, stream.get(), 0);
}

// Times ReadSceneFile of winPath into a fresh scene, per prop.
void ReadTimed(benchmark::State& state, const std::string& winPath) {
    int32_t status = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            state.ResumeTiming();
            status = ReadSceneFile(reading.scene, nullptr, 0, winPath.c_str(), 0);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (status != 0) state.SkipWithError("the scene did not read");
    PerItem(state);
}

void BM_ChainRead(benchmark::State& state) { ReadTimed(state, ChainFile(state.range(0)).winPlain); }

void BM_ChainWrite(benchmark::State& state) {
    const BenchFile& file = ChainFile(state.range(0));
    const BenchSceneReading reading;
    if (ReadSceneFile(reading.scene, nullptr, 0, file.winPlain.c_str(), 0) != 0) {
        state.SkipWithError("the scene did not read");
        return;
    }
    bool written = true;
    for (auto _ : state) written = WriteTo(reading.scene, file.winPlain + ".out") && written;
    if (!written) state.SkipWithError("the scene did not write");
    PerItem(state);
}

void BM_ChainReadBack(benchmark::State& state) {
    const BenchFile& file = ChainFile(state.range(0));
    const std::string written = file.winPlain + ".back";
    {
        const BenchSceneReading reading;
        if (ReadSceneFile(reading.scene, nullptr, 0, file.winPlain.c_str(), 0) != 0 ||
            !WriteTo(reading.scene, written)) {
            state.SkipWithError("the scene did not read or write");
            return;
        }
    }
    ReadTimed(state, written);
}

void BM_GzreadChain(benchmark::State& state) {
    const BenchFile& file = ChainFile(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GzreadTokenCount(file.hostPlain));
    PerItem(state);
}

// A warm-up first: the first scene of a size in a process pays for the
// memory the system hands out afresh, several times the read itself.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->MinWarmUpTime(1.0);
}
BENCHMARK(BM_ChainRead)->Apply(Sizes);
BENCHMARK(BM_ChainWrite)->Apply(Sizes);
BENCHMARK(BM_ChainReadBack)->Apply(Sizes);
BENCHMARK(BM_GzreadChain)->Apply(Sizes);

}  // namespace
