// Whole-scene writing: WriteScene of the reader benchmark's generated scene
// (read once), plain and gzip-compressed, through the engine's replacing
// stream (a temporary file beside the target, synced to the disk and renamed
// over it on the close), against fwrite and zlib's gzwrite of the same bytes
// into a plain file (the floor: no writer can put text out faster). Bytes per
// second are counted over the uncompressed text.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/BenchGeneratedScene.h"
#include "bench/BenchSceneReading.h"
#include "bench/BenchTextFiles.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/FileIoStateTesting.h"
#include "engine/fileio/FileStream.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scenefile/SceneReader.h"
#include "engine/scenefile/SceneWriter.h"

namespace {

const BenchFile& SceneFile() {
    static BenchTextFiles files{"voriz-bench-write-"};
    return files.Get("scene", "bench.pz3", "", bench_scene::MakeScene);
}

// The scene read once, kept for every write of the run.
struct ReadScene {
    ReadScene() { status = ReadSceneFile(reading.scene, nullptr, 0, SceneFile().winPlain.c_str(), 0); }
    BenchSceneReading reading;
    int32_t status = 0;
};

// The text of a written file, plain or gzip.
std::string Written(const std::string& hostPath) {
    std::string text;
    gzFile gz = gzopen(hostPath.c_str(), "rb");
    if (!gz) return text;
    char block[1 << 16];
    for (int n; (n = gzread(gz, block, sizeof block)) > 0;) text.append(block, static_cast<size_t>(n));
    gzclose(gz);
    return text;
}

void WriteWhole(benchmark::State& state, bool packed) {
    ReadScene read;
    if (read.status != 0) {
        state.SkipWithError("the scene did not read");
        return;
    }
    const std::string winPath = SceneFile().winPlain + (packed ? ".outz" : ".out");
    SetCompressOutput(packed ? 1 : 0);
    bool written = true;
    for (auto _ : state) {
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
        std::unique_ptr<FileStream> stream(OpenStream(winPath.c_str(), kStreamWrite, packed ? 1 : 0));
        written = stream && WriteScene(read.reading.scene, stream.get(), 0) && written;
    }
    SetCompressOutput(0);
    if (!written) state.SkipWithError("the scene did not write");
    const std::string text = Written(SceneFile().hostPlain + (packed ? ".outz" : ".out"));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
void BM_WriteScene_Plain(benchmark::State& state) { WriteWhole(state, false); }
void BM_WriteScene_Gzip(benchmark::State& state) { WriteWhole(state, true); }

// The floor: the text WriteScene gives, put out with fwrite or gzwrite in
// 64 KB blocks.
const std::string& WrittenText() {
    static const std::string text = [] {
        ReadScene read;
        const std::string winPath = SceneFile().winPlain + ".ref";
        GetFileIoState().SceneFileOptions = kReaderOptionsIdle;
        std::unique_ptr<FileStream> stream(OpenStream(winPath.c_str(), kStreamWrite, 0));
        if (!stream || !WriteScene(read.reading.scene, stream.get(), 0)) return std::string();
        return Written(SceneFile().hostPlain + ".ref");
    }();
    return text;
}

void Reference(benchmark::State& state, bool packed) {
    const std::string& text = WrittenText();
    const std::string path = SceneFile().hostPlain + (packed ? ".gzwrite" : ".fwrite");
    constexpr size_t kBlock = size_t{1} << 16;
    for (auto _ : state) {
        if (packed) {
            gzFile gz = gzopen(path.c_str(), "wb");
            for (size_t at = 0; gz && at < text.size(); at += kBlock)
                gzwrite(gz, text.data() + at, static_cast<unsigned>(std::min(kBlock, text.size() - at)));
            if (gz) gzclose(gz);
        } else {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            for (size_t at = 0; file && at < text.size(); at += kBlock)
                std::fwrite(text.data() + at, 1, std::min(kBlock, text.size() - at), file);
            if (file) std::fclose(file);
        }
    }
    if (text.empty()) state.SkipWithError("no text");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
void BM_Fwrite_Plain(benchmark::State& state) { Reference(state, false); }
void BM_Gzwrite_Gzip(benchmark::State& state) { Reference(state, true); }

BENCHMARK(BM_WriteScene_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Fwrite_Plain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WriteScene_Gzip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gzwrite_Gzip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
