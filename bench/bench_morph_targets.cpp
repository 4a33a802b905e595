// Reading the deltas of a morph target from its channel-block lines: sparse
// blocks of 5,000 and 20,000 "d" lines ("indexes", "numbDeltas", "deltas")
// and a dense block of 60,000 lines (one per vertex, compacted to the sparse
// form after the block), in lines per second. The reference, measured in the
// same run over the same file, is the block reader skipping the block
// (SkipBlock): the floor of taking the tokens out of the stream. The
// "allocs" counter is the number of array blocks one read asks for, the
// reader's own included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchTextFiles.h"
#include "engine/channels/MorphChannel.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/OpenStream.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scenefile/ChannelSubKeywords.h"

namespace {

constexpr int32_t kVertices = 60000;

// Every third vertex moves in a sparse block; every vertex has a line in a
// dense one, a third of them non-zero.
std::string MakeBlock(int32_t lines, bool dense) {
    std::string text = "{\n";
    char line[128];
    if (!dense) {
        std::snprintf(line, sizeof line, "\t\t\tindexes %d\n", lines);
        text += line;
    } else {
        text += "\t\t\tindexes 0\n";
    }
    std::snprintf(line, sizeof line, "\t\t\tnumbDeltas %d\n\t\t\tdeltas \n\t\t\t\t{ \n", kVertices);
    text += line;
    for (int32_t i = 0; i < lines; ++i) {
        const double x = 0.001 * (i % 97) + 1e-4, y = -0.0025 * (i % 13) - 1e-4, z = 1.25e-5 * (i % 7) + 1e-5;
        if (dense && i % 3 != 0) {
            text += "\t\t\t\td 0 0 0 \n";
            continue;
        }
        if (dense)
            std::snprintf(line, sizeof line, "\t\t\t\td %.7g %.7g %.7g \n", x, y, z);
        else
            std::snprintf(line, sizeof line, "\t\t\t\td %d %.7g %.7g %.7g \n", 3 * i, x, y, z);
        text += line;
    }
    text += "\t\t\t\t} \n}\n";
    return text;
}

const BenchFile& File(int32_t lines, bool dense) {
    static BenchTextFiles files{"voriz-bench-morphs-"};
    const std::string stem = (dense ? "dense" : "sparse") + std::to_string(lines);
    return files.Get(stem, stem + ".txt", "", [lines, dense] { return MakeBlock(lines, dense); });
}

// Counts the array blocks asked for while installed.
struct CountingArrays {
    static inline int64_t asked = 0;
    static inline ArrayAllocator plain;
    static void* Alloc(size_t bytes) {
        ++asked;
        return plain.Alloc(bytes);
    }
    static void* Calloc(size_t count, size_t size) {
        ++asked;
        return plain.Calloc(count, size);
    }
    static void* Realloc(void* block, size_t bytes) {
        ++asked;
        return plain.Realloc(block, bytes);
    }
    CountingArrays() {
        SetArrayAllocator(nullptr, &plain);
        ArrayAllocator table = plain;
        table.Alloc = Alloc;
        table.Calloc = Calloc;
        table.Realloc = Realloc;
        SetArrayAllocator(&table, nullptr);
    }
    ~CountingArrays() { SetArrayAllocator(&plain, nullptr); }
};

void Finish(benchmark::State& state, int32_t lines, int64_t allocs) {
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["allocs"] = static_cast<double>(allocs) / static_cast<double>(state.iterations());
}

void ReadMorph(benchmark::State& state, bool dense) {
    const auto lines = static_cast<int32_t>(state.range(0));
    const BenchFile& file = File(lines, dense);
    std::unique_ptr<TargetGeomChannel> channel(
        static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, nullptr, nullptr)));
    channel->InitWithGeometry("morph", 1, 0, nullptr, 0, nullptr);
    int64_t allocs = 0;
    for (auto _ : state) {
        std::unique_ptr<FileStream> stream(OpenStream(file.winPlain.c_str(), kStreamRead, 0));
        CountingArrays counting;
        CountingArrays::asked = 0;
        KeywordReader reader;
        reader.SetCurrentObject(channel.get());
        for (const char* keyword : {"indexes", "numbDeltas", "deltas"})
            reader.AddKeyword(keyword, MorphTargetSubKeywordHandler(keyword), 0);
        reader.ReadBlock(stream.get());
        allocs += CountingArrays::asked;
        benchmark::DoNotOptimize(channel->deltaCount);
    }
    if (channel->deltaCount != (dense ? kVertices / 3 : lines)) state.SkipWithError("wrong delta count");
    Finish(state, lines, allocs);
}

void SkipMorph(benchmark::State& state, bool dense) {
    const auto lines = static_cast<int32_t>(state.range(0));
    const BenchFile& file = File(lines, dense);
    for (auto _ : state) {
        std::unique_ptr<FileStream> stream(OpenStream(file.winPlain.c_str(), kStreamRead, 0));
        SkipBlock(stream.get());
    }
    Finish(state, lines, 0);
}

void BM_SparseDeltas(benchmark::State& state) { ReadMorph(state, false); }
void BM_SparseDeltasSkipped(benchmark::State& state) { SkipMorph(state, false); }
void BM_DenseDeltas(benchmark::State& state) { ReadMorph(state, true); }
void BM_DenseDeltasSkipped(benchmark::State& state) { SkipMorph(state, true); }

}  // namespace

BENCHMARK(BM_SparseDeltas)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SparseDeltasSkipped)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseDeltas)->Arg(60000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DenseDeltasSkipped)->Arg(60000)->Unit(benchmark::kMillisecond);
