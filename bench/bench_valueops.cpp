// Morph targets and quaternion resampling, each against a plain reference
// measured in the same run.
//
// Morphs: 100 targets of 5,000 to 20,000 offsets each on a 60,000-vertex
// mesh, applied through TargetGeomChannel::Deform (weights read from the
// channels' keys) with mostly zero weights (10 of 100 non-zero) and with all
// weights non-zero, in ms per frame; the reference adds the same offsets
// with the same weights from plain vectors, skipping zero weights as well.
//
// Resampling: ResampleRotationKeys for a 100-frame window of three rotation
// channels with a spline key every 10 frames, against per-frame Euler
// interpolation (KeyTrack::ValueAt of each channel) over the same frames,
// with the spline segments kept and rebuilt after an edit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/ChannelState.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/MorphChannel.h"
#include "engine/channels/TransformChannels.h"
#include "engine/math/MathStateTesting.h"
#include "engine/port/PortStateTesting.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Builds a small one-actor scene in memory and times channel code on it. Model sets up the scene,
// and MorphFixture and RotationFixture extend it with their own channels. MorphFixture stores the
// same deltas and weights twice, in the channels and in plain vectors, so that MorphChannels and
// PlainDeltaLoop work from equal data. Every benchmark function builds its fixture before its
// timed loop, which keeps construction out of the measurement.
constexpr int32_t kVertices = 60000;
constexpr int32_t kTargets = 100;
constexpr int32_t kFewestOffsets = 5000;
constexpr int32_t kMostOffsets = 20000;

// A linear congruential step that wraps modulo 2^32 through unsigned overflow. The low bits of
// such a sequence repeat after short periods, so the lowest eight are dropped and 24 remain. The
// caller keeps the seed, and equal seeds give equal sequences.
uint32_t NextRandom(uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Members are destroyed in reverse order of declaration, so the scene goes before the state scopes
// it was built under. Keep the scopes above it.
struct Model {
    PortStateScope port;
    SceneStateScope sceneState;
    ActorStateScope actorState;
    ChannelStateScope channelState;
    MathStateScope mathState;
    std::unique_ptr<Scene> scene;
    Actor* actor = nullptr;

    explicit Model(int32_t frames) {
        scene = std::make_unique<Scene>(nullptr, nullptr);
        scene->movieInfo->SetFrameCount(frames, 0, false);
        actor = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, scene.get(), nullptr));
        scene->actors->Append(actor);
    }
};

// Entry t of morphs, indices, offsets and weights describes the same target in all four vectors.
struct MorphFixture : Model {
    std::vector<TargetGeomChannel*> morphs;
    std::vector<std::vector<int32_t>> indices;
    std::vector<std::vector<Vec3>> offsets;
    std::vector<float> weights;
    std::vector<Vec3> base, work;

    explicit MorphFixture(bool mostlyZero) : Model(30) {
        uint32_t seed = 2024;
        base.resize(kVertices);
        for (int32_t v = 0; v < kVertices; ++v)
            base[static_cast<size_t>(v)] = {static_cast<float>(v % 100), static_cast<float>(v / 100), 0.5f};
        for (int32_t t = 0; t < kTargets; ++t) {
            // Sizes grow evenly with t: target 0 gets 5,000, target 50 gets 5,000 + 750,000 / 99 =
            // 12,575 and target 99 gets 20,000. Multiplying before dividing keeps the integer
            // rounding below one offset.
            const int32_t n = kFewestOffsets + (kMostOffsets - kFewestOffsets) * t / (kTargets - 1);
            auto* m = static_cast<TargetGeomChannel*>(CreateObjectByType(kTargetGeomChannelCode, nullptr, nullptr));
            m->InitWithGeometry("morph", 1, 0, actor, 0, nullptr);
            actor->AddChannel(m, 0);
            m->vertexCount = kVertices;
            std::vector<int32_t> ix;
            std::vector<Vec3> off;
            // Sorted, distinct vertices, as built from a target mesh.
            const int32_t stride = kVertices / n;
            // The start is below the stride and n * stride is at most kVertices, so all n offsets
            // fit. For n = 12,575 the stride is 4, the start 0 to 3 and the last vertex at most
            // 50,299.
            int32_t v = static_cast<int32_t>(NextRandom(seed) % static_cast<uint32_t>(stride));
            for (int32_t k = 0; k < n && v < kVertices; ++k, v += stride) {
                const Vec3 d{static_cast<float>(NextRandom(seed) % 1000) * 1e-4f, 0.01f, -0.02f};
                m->AddDelta(v, d);
                ix.push_back(v);
                off.push_back(d);
            }
            // With mostlyZero, targets 0, 10 and so on to 90 get 0.1 to 1.0 and the others an
            // exact 0.0f, which the equality test in PlainDeltaLoop relies on. Otherwise the
            // weights run from 0.1 to 1.09.
            const float w = mostlyZero && t % 10 != 0 ? 0.0f : 0.1f + static_cast<float>(t) * 0.01f;
            m->SetValue(w);
            morphs.push_back(m);
            indices.push_back(std::move(ix));
            offsets.push_back(std::move(off));
            weights.push_back(w);
        }
        work = base;
    }
};

void MorphChannels(benchmark::State& state, bool mostlyZero) {
    MorphFixture f(mostlyZero);
    for (auto _ : state) {
        // The deltas are added in place, so without this reset they would pile up from one
        // iteration to the next. The work vector already has the size of base, so the copy needs
        // no allocation. PlainDeltaLoop times the same copy.
        f.work = f.base;
        for (TargetGeomChannel* m : f.morphs) m->Deform(f.work.data(), kVertices, nullptr);
        // Together these two calls make the compiler treat the vertices as read, so it cannot drop
        // the writes.
        benchmark::DoNotOptimize(f.work.data());
        benchmark::ClobberMemory();
    }
}

void PlainDeltaLoop(benchmark::State& state, bool mostlyZero) {
    MorphFixture f(mostlyZero);
    for (auto _ : state) {
        f.work = f.base;
        for (size_t t = 0; t < f.indices.size(); ++t) {
            const float w = f.weights[t];
            if (w == 0.0f) continue;
            const std::vector<int32_t>& ix = f.indices[t];
            const std::vector<Vec3>& off = f.offsets[t];
            for (size_t k = 0; k < ix.size(); ++k) {
                Vec3& p = f.work[static_cast<size_t>(ix[k])];
                p.x += w * off[k].x;
                p.y += w * off[k].y;
                p.z += w * off[k].z;
            }
        }
        benchmark::DoNotOptimize(f.work.data());
        benchmark::ClobberMemory();
    }
}

// The captured flag is the fixture's mostlyZero. Each channel row is followed by its reference
// under the same flag.
BENCHMARK_CAPTURE(MorphChannels, mostly_zero, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainDeltaLoop, mostly_zero, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MorphChannels, all_nonzero, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlainDeltaLoop, all_nonzero, false)->Unit(benchmark::kMillisecond);

// Serves as the scene's frame count and as the range both rotation benchmarks cover, so the two
// stay in step.
constexpr int32_t kWindow = 100;

struct RotationFixture : Model {
    Channel* rot[3] = {};

    RotationFixture() : Model(kWindow) {
        static constexpr TypeCode kCodes[3] = {kRotateXChannelCode, kRotateYChannelCode, kRotateZChannelCode};
        for (int32_t axis = 0; axis < 3; ++axis) {
            auto* c = static_cast<Channel*>(CreateObjectByType(kCodes[axis], nullptr, nullptr));
            c->Init("rot", 1, axis + 1, actor, 0);
            actor->AddChannel(c, 0);
            for (int32_t f = 0; f < kWindow; f += 10) {
                // The axis shifts the phase so that the three curves differ, all within -80 to 80.
                // Frame 10 on axis 1 gives sin(17 * 0.05) * 80, about 60.1.
                const float v = std::sin(static_cast<float>(f + axis * 7) * 0.05f) * 80.0f;
                c->keyTrack->SetKey(f, v);
                // SetKeyInterp takes a key index and not a frame, hence the lookup of the key just
                // set.
                c->keyTrack->SetKeyInterp(c->keyTrack->IndexOfFrame(f), kKeySpline);
            }
            c->keyTrack->flags |= kTrackQuaternion;
            rot[axis] = c;
        }
    }
};

void ResampleWindow(benchmark::State& state) {
    RotationFixture f;
    for (auto _ : state) {
        // No key is edited between iterations, so later ones start from the tracks and cache as
        // the previous one left them.
        benchmark::DoNotOptimize(ResampleRotationKeys(f.actor, 0, kWindow));
        benchmark::DoNotOptimize(f.rot[0]->resampleCache);
    }
}

void EulerPerFrame(benchmark::State& state, bool afterEdit) {
    RotationFixture f;
    // One float per frame and axis, interleaved: frame 12 on axis 2 lands at 12 * 3 + 2 = 38.
    float sink[3 * kWindow];
    for (auto _ : state) {
        // After an edit every track rebuilds its spline segments first.
        if (afterEdit)
            for (int32_t axis = 0; axis < 3; ++axis) f.rot[axis]->keyTrack->NoteEdit();
        for (int32_t frame = 0; frame < kWindow; ++frame)
            for (int32_t axis = 0; axis < 3; ++axis)
                sink[frame * 3 + axis] = f.rot[axis]->keyTrack->ValueAt(static_cast<float>(frame));
        benchmark::DoNotOptimize(sink);
    }
}

BENCHMARK(ResampleWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EulerPerFrame, splines_kept, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(EulerPerFrame, after_edit, true)->Unit(benchmark::kMicrosecond);

}  // namespace
