// Block reader throughput: KeywordReader::ReadBlock over a generated scene
// text of named declarations ("actor name" with a short block each, found
// again by a second block of the same name), nested blocks of unregistered
// keywords, comment lines and unregistered keywords with arguments, plain
// and gzip-compressed, against zlib's gzread of the same file (the floor: no
// reader can take text out of zlib faster). Bytes per second are counted over
// the uncompressed text. The declarations argument sets how many names the
// cache holds (each is looked up twice), so the cost per name shows whether
// lookups stay flat as the count grows.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "bench/BenchTextFiles.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/GzFileStream.h"
#include "engine/fileio/KeywordReader.h"
#include "engine/fileio/OpenStream.h"

namespace {

// Each declaration: a named block, a second named block of the same name,
// an unregistered keyword with a nested block, a comment and an
// unregistered keyword with arguments.
std::string MakeScene(int declarations) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\n";
    char line[256];
    for (int i = 0; i < declarations; ++i) {
        std::snprintf(line, sizeof line, "actor bodyPart_%d:1\n\t{\n\tstorageOffset 0 0.3487 0\n\t}\n", i);
        text += line;
    }
    for (int i = 0; i < declarations; ++i) {
        std::snprintf(line, sizeof line, "actor bodyPart_%d:1\n\t{\n\tname bodyPart_%d\n\t}\n", i, i);
        text += line;
        text += "\tchannels\n\t\t{\n\t\trotateY yrot\n\t\t\t{\n\t\t\tname yrot\n\t\t\tinitValue 0\n\t\t\thidden 0\n"
                "\t\t\tkeys\n\t\t\t\t{\n\t\t\t\tstatic  0\n\t\t\t\tk  0  0\n\t\t\t\t}\n\t\t\t}\n\t\t}\n";
        text += "# a comment line that the reader drops whole\n";
        text += "\tdisplayMode USEPARENT\n\tcustomMaterial 0\n\tlocked 0\n";
    }
    text += "}\n";
    return text;
}

class BenchFiles {
public:
    const BenchFile& Get(int declarations) {
        const std::string stem = "scene" + std::to_string(declarations);
        return files_.Get(stem, stem + ".pz3", stem + "z.pz3", [declarations] { return MakeScene(declarations); });
    }

private:
    BenchTextFiles files_{"voriz-bench-blocks-"};
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void Finish(benchmark::State& state, const BenchFile& file) {
    state.SetBytesProcessed(state.iterations() * file.textBytes);
    state.counters["MB"] = static_cast<double>(file.textBytes) / 1e6;
}

int g_objects = 0;

// "actor": skips its block; the object stands for the declared actor.
void* ReadActor(FileStream* stream, KeywordReader*, const char*, const char*, void* cached) {
    SkipBlock(stream);
    return cached ? cached : &g_objects;
}

void ReadBlocks(benchmark::State& state, bool packed) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        FileStream* stream = OpenStream((packed ? file.winPacked : file.winPlain).c_str(), kStreamRead, 0);
        if (!stream) std::abort();
        KeywordReader reader;
        reader.AddKeyword("actor", ReadActor, 1);
        reader.ReadBlock(stream);
        benchmark::DoNotOptimize(reader.FindKeyword("actor")->cacheCount);
        stream->Close();
        delete stream;
    }
    Finish(state, file);
}

void BM_KeywordReader_Plain(benchmark::State& state) { ReadBlocks(state, false); }
void BM_KeywordReader_Gzip(benchmark::State& state) { ReadBlocks(state, true); }

// The floor: zlib's gzread in 64 KB blocks, counting tokens.
void Gzread(benchmark::State& state, bool packed) {
    const BenchFile& file = Files().Get(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(GzreadTokenCount(packed ? file.hostPacked : file.hostPlain));
    }
    Finish(state, file);
}
void BM_Gzread_Plain(benchmark::State& state) { Gzread(state, false); }
void BM_Gzread_Gzip(benchmark::State& state) { Gzread(state, true); }

#define SIZES ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()

BENCHMARK(BM_KeywordReader_Plain) SIZES;
BENCHMARK(BM_Gzread_Plain) SIZES;
BENCHMARK(BM_KeywordReader_Gzip) SIZES;
BENCHMARK(BM_Gzread_Gzip) SIZES;

}  // namespace
