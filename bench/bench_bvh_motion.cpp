// BVH motion reading: BvhMotion::Read of a generated capture on a real
// skeleton (the 24 joints and 75 channels of tests/data/bvh/bvh_example.bvh)
// with 100,000 frames of six-decimal values, plain and gzip-compressed,
// against the floor of the same file read with the stream's raw line read
// alone (no reader can take its lines faster). Bytes per second count the
// uncompressed text, so the four figures compare directly.
//
// One transform pass: BvhMotion::SetFrame, ComputeJointTransforms and
// ComputeRelativeTransforms for one frame (items are frames).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchTextFiles.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scenefile/BvhMotion.h"

namespace {

constexpr int kFrames = 100000;

// The HIERARCHY section of the real file, up to its "MOTION" line.
std::string Skeleton() {
    std::ifstream in(VORIZ_BVH_SKELETON, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string whole = text.str();
    const size_t motion = whole.find("MOTION");
    if (motion == std::string::npos) std::abort();
    return whole.substr(0, motion);
}

// The skeleton with kFrames frames of values from a fixed sequence.
std::string Capture() {
    std::string text = Skeleton() + "MOTION\nFrames: " + std::to_string(kFrames) + "\nFrame Time: 0.033333\n";
    uint32_t seed = 12345;
    char value[32];
    for (int f = 0; f < kFrames; ++f) {
        for (int c = 0; c < 75; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double v = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 180.0;
            std::snprintf(value, sizeof value, c ? " %.6f" : "%.6f", v);
            text += value;
        }
        text += '\n';
    }
    return text;
}

const BenchFile& File() {
    static BenchTextFiles files("voriz-bench-bvh-");
    return files.Get("capture", "capture.bvh", "capture.bvz", Capture);
}

const char* PathOf(const BenchFile& file, bool packed) { return (packed ? file.winPacked : file.winPlain).c_str(); }

void Finish(benchmark::State& state, const BenchFile& file) {
    state.SetBytesProcessed(state.iterations() * file.textBytes);
    state.counters["MB"] = static_cast<double>(file.textBytes) / 1e6;
}

void BM_Bvh_Read(benchmark::State& state) {
    const BenchFile& file = File();
    const bool packed = state.range(0) != 0;
    for (auto _ : state) {
        std::unique_ptr<FileStream> stream(OpenStream(PathOf(file, packed), kStreamRead, 0));
        BvhMotion motion;
        if (motion.Read(stream.get()) != kBvhReadOk || motion.frameCount != kFrames) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(motion.firstJoint);
    }
    Finish(state, file);
}

// The floor: every line of the same file through FileStream::ReadRawLine.
void BM_Stream_RawLines(benchmark::State& state) {
    const BenchFile& file = File();
    const bool packed = state.range(0) != 0;
    static char buffer[64 * 1024];
    for (auto _ : state) {
        std::unique_ptr<FileStream> stream(OpenStream(PathOf(file, packed), kStreamRead, 0));
        int64_t lines = 0;
        int32_t got = 0;
        while (stream->ReadRawLine(buffer, sizeof buffer, &got)) ++lines;
        benchmark::DoNotOptimize(lines);
    }
    Finish(state, file);
}

void BM_Bvh_TransformPass(benchmark::State& state) {
    static BvhMotion* motion = [] {
        auto* read = new BvhMotion;
        std::unique_ptr<FileStream> stream(OpenStream(PathOf(File(), false), kStreamRead, 0));
        if (read->Read(stream.get()) != kBvhReadOk) std::abort();
        // Every other joint mapped, so that the relative pass folds chains.
        int i = 0;
        for (BvhJoint* j = read->firstJoint; j; j = j->next, ++i)
            if (i % 2 == 0) j->mappedActor = reinterpret_cast<Actor*>(read);
        return read;
    }();
    int32_t frame = 0;
    for (auto _ : state) {
        motion->SetFrame(frame % kFrames + 1);
        motion->ComputeJointTransforms();
        motion->ComputeRelativeTransforms();
        benchmark::DoNotOptimize(motion->lastJoint->relativeTransform.m[0]);
        ++frame;
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Bvh_Read)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream_RawLines)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bvh_TransformPass);
