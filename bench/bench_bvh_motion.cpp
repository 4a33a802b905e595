// BVH motion reading: BvhMotion::Read of a generated capture on a real
// skeleton (the 24 joints and 75 channels of tests/data/bvh/bvh_example.bvh)
// with 100,000 frames of six-decimal values, plain and gzip-compressed,
// against the floor of the same file read with the stream's raw line read
// alone (no reader can take its lines faster). Bytes per second count the
// uncompressed text, so the four figures compare directly.
//
// One transform pass: BvhMotion::SetFrame, ComputeJointTransforms and
// ComputeRelativeTransforms for one frame (items are frames).
//
// Applying 1,000 frames of the same skeleton to a figure of the standard
// body parts (ApplyBvhMotion: mapping, the transform passes and keying every
// driven part at every frame), in seconds per frame, against the figure's
// own transform update at the same 1,000 frames in the same run.
//
// A chain of nested joints (a rope or tail) of 100 and of 10,000 joints,
// each with three rotation channels and 10 frames: the read, and one frame
// of both transform passes (every other joint mapped), in seconds per
// joint. The 100-joint rows are the reference: every pass is linear in the
// joints, so the 10,000-joint rows must stay within 2x of them.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchTextFiles.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/fileio/OpenStream.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scenefile/BvhFigureMotion.h"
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

// The skeleton with frames frames of values from a fixed sequence.
std::string Capture(int frames = kFrames) {
    std::string text = Skeleton() + "MOTION\nFrames: " + std::to_string(frames) + "\nFrame Time: 0.033333\n";
    uint32_t seed = 12345;
    char value[32];
    for (int f = 0; f < frames; ++f) {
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
    return files.Get("capture", "capture.bvh", "capture.bvz", [] { return Capture(); });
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

constexpr int kChainFrames = 10;

// A read of the 10,000-joint chain frees some 10 MB when its motion goes.
// With glibc's defaults the heap hands those pages back to the system after
// every iteration and faults them in again in the next (and moves the frame
// arrays between the heap and mappings as its mmap threshold adapts), which
// more than doubles the time of that row alone; the 100-joint row reuses its
// pages. Keeping freed pages makes both rows measure the reader, as one
// import (which faults in its pages once either way) sees it.
void KeepFreedPages() {
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)kept;
}

// ROOT J0 down to J<joints - 1>, each the child of the one before.
std::string Chain(int joints) {
    std::string text = "HIERARCHY\n";
    for (int i = 0; i < joints; ++i)
        text += (i ? "JOINT J" : "ROOT J") + std::to_string(i) +
                "\n{\nOFFSET 0 1 0\nCHANNELS 3 Zrotation Xrotation Yrotation\n";
    text += "End Site\n{\nOFFSET 0 1 0\n}\n";
    for (int i = 0; i < joints; ++i) text += "}\n";
    text += "MOTION\nFrames: " + std::to_string(kChainFrames) + "\nFrame Time: 0.04\n";
    for (int f = 0; f < kChainFrames; ++f) {
        for (int i = 0; i < 3 * joints; ++i) text += std::to_string((i + f) % 7) + ".5 ";
        text += "\n";
    }
    return text;
}

const BenchFile& ChainFile(int joints) {
    static BenchTextFiles files("voriz-bench-bvh-chain-");
    const std::string name = "chain" + std::to_string(joints);
    return files.Get(name, name + ".bvh", "", [joints] { return Chain(joints); });
}

void SecondsPerJoint(benchmark::State& state, int joints) {
    state.counters["s/joint"] = benchmark::Counter(static_cast<double>(state.iterations()) * joints,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Bvh_ChainRead(benchmark::State& state) {
    KeepFreedPages();
    const auto joints = static_cast<int>(state.range(0));
    const BenchFile& file = ChainFile(joints);
    for (auto _ : state) {
        std::unique_ptr<FileStream> stream(OpenStream(file.winPlain.c_str(), kStreamRead, 0));
        BvhMotion motion;
        if (motion.Read(stream.get()) != kBvhReadOk || motion.frameCount != kChainFrames)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(motion.lastJoint);
    }
    SecondsPerJoint(state, joints);
}

void BM_Bvh_ChainTransforms(benchmark::State& state) {
    const auto joints = static_cast<int>(state.range(0));
    BvhMotion motion;
    std::unique_ptr<FileStream> stream(OpenStream(ChainFile(joints).winPlain.c_str(), kStreamRead, 0));
    if (motion.Read(stream.get()) != kBvhReadOk) state.SkipWithError("read failed");
    int i = 0;
    for (BvhJoint* j = motion.firstJoint; j; j = j->next, ++i)
        if (i % 2 == 0) j->mappedActor = reinterpret_cast<Actor*>(&motion);  // never looked at
    int32_t frame = 0;
    for (auto _ : state) {
        motion.SetFrame(frame++ % kChainFrames + 1);
        motion.ComputeJointTransforms();
        motion.ComputeRelativeTransforms();
        benchmark::DoNotOptimize(motion.lastJoint->relativeTransform.m[0]);
    }
    SecondsPerJoint(state, joints);
}

constexpr int32_t kApplyFrames = 1000;

// A figure of the standard parts, y up, each part one step from its parent
// along its limb, every part with its transform channels; its scene's movie
// holds kApplyFrames frames.
struct StandardFigure {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Figure* figure = nullptr;

    StandardFigure() {
        scene.movieInfo->SetFrameCount(kApplyFrames, 0, false);
        figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        scene.currentFigure = figure;
        figure->rootActor = Part("BODY", nullptr, Vec3{0, 1, 0}, Vec3{0, 0, 0});
        // name, parent, direction of the part from its origin
        const struct {
            const char* name;
            const char* parent;
            Vec3 step;
        } parts[] = {
            {"hip", "BODY", {0, 0.1f, 0}},          {"abdomen", "hip", {0, 0.15f, 0}},
            {"chest", "abdomen", {0, 0.2f, 0}},     {"neck", "chest", {0, 0.1f, 0}},
            {"head", "neck", {0, 0.2f, 0}},         {"lCollar", "chest", {0.1f, 0, 0}},
            {"lShldr", "lCollar", {0.3f, 0, 0}},    {"lForeArm", "lShldr", {0.25f, 0, 0}},
            {"lHand", "lForeArm", {0.1f, 0, 0}},    {"rCollar", "chest", {-0.1f, 0, 0}},
            {"rShldr", "rCollar", {-0.3f, 0, 0}},   {"rForeArm", "rShldr", {-0.25f, 0, 0}},
            {"rHand", "rForeArm", {-0.1f, 0, 0}},   {"lThigh", "hip", {0, -0.45f, 0}},
            {"lShin", "lThigh", {0, -0.45f, 0}},    {"lFoot", "lShin", {0, -0.1f, 0.15f}},
            {"lToe", "lFoot", {0, 0, 0.05f}},       {"rThigh", "hip", {0, -0.45f, 0}},
            {"rShin", "rThigh", {0, -0.45f, 0}},    {"rFoot", "rShin", {0, -0.1f, 0.15f}},
            {"rToe", "rFoot", {0, 0, 0.05f}},
        };
        for (const auto& p : parts) {
            Actor* parent = figure->FindActorByInternalName(p.parent);
            Part(p.name, parent, parent->endPoint, Vec3Add(parent->endPoint, p.step));
        }
    }
    Actor* Part(const char* name, Actor* parent, Vec3 origin, Vec3 end) {
        auto* part = new BodyPartActor(&scene, nullptr);
        part->SetInternalName(name, 0);
        part->SetDisplayName(name, 0);
        figure->AddActor(part);
        if (parent) part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        part->origin = origin;
        part->endPoint = end;
        part->CreateTransformChannels(nullptr);
        return part;
    }
};

void SecondsPerFrame(benchmark::State& state) {
    state.counters["s/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * kApplyFrames,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Bvh_ApplyToFigure(benchmark::State& state) {
    StandardFigure f;
    static BenchTextFiles files("voriz-bench-bvh-apply-");
    const BenchFile& file = files.Get("apply", "apply.bvh", "", [] { return Capture(kApplyFrames); });
    BvhMotion motion;
    std::unique_ptr<FileStream> stream(OpenStream(file.winPlain.c_str(), kStreamRead, 0));
    if (motion.Read(stream.get()) != kBvhReadOk || motion.frameCount != kApplyFrames) state.SkipWithError("read failed");
    for (auto _ : state) {
        if (ApplyBvhMotion(f.figure, &motion, false, true) != kBvhApplyOk) state.SkipWithError("apply failed");
        benchmark::DoNotOptimize(f.figure->rootActor);
    }
    SecondsPerFrame(state);
}

// The reference: the figure's transform update at each of the frames.
void BM_Figure_TransformUpdate(benchmark::State& state) {
    StandardFigure f;
    for (auto _ : state) {
        for (int32_t frame = 0; frame < kApplyFrames; ++frame) {
            f.scene.movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, false);
            f.figure->rootActor->UpdateHierarchy();
        }
        benchmark::DoNotOptimize(f.figure->rootActor);
    }
    SecondsPerFrame(state);
}

}  // namespace

BENCHMARK(BM_Bvh_Read)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Stream_RawLines)->Arg(0)->Arg(1)->ArgName("gzip")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Bvh_TransformPass);
BENCHMARK(BM_Bvh_ChainRead)->Arg(100)->Arg(10000)->ArgName("joints")->UseRealTime();
BENCHMARK(BM_Bvh_ChainTransforms)->Arg(100)->Arg(10000)->ArgName("joints");
BENCHMARK(BM_Bvh_ApplyToFigure)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figure_TransformUpdate)->Unit(benchmark::kMillisecond);
