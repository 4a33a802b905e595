// Actor::UpdateHierarchy of a figure of 80 body parts with 16 channels each
// (six origin offsets, three rotations, four scales, three translations),
// in nanoseconds per frame. The reference, measured in the same run, is the
// same number of 4x4 products (one per actor, MatMultiply) in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Matrix4.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kActors = 80;
constexpr int32_t kBranches = 5;  // five limbs of sixteen parts

struct Figure80 {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Figure* figure = nullptr;
    std::vector<Actor*> parts;

    Figure80() {
        scene.movieInfo->SetFrameCount(30, 0, false);
        figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        for (int32_t i = 0; i < kActors; ++i) {
            auto* part = new BodyPartActor(&scene, nullptr);
            figure->AddActor(part);
            if (!figure->rootActor) figure->rootActor = part;
            // Limbs of sixteen parts hang from the root.
            Actor* parent = i == 0 ? nullptr : (i % (kActors / kBranches) == 1 ? parts[0] : parts.back());
            if (parent) part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
            const float f = static_cast<float>(i);
            part->CreateOriginChannels(Vec3{0.01f * f, 0.02f * f, 0.0f});
            part->CreateTransformChannels("zxy");
            part->SetChannelValueByName("xrot", 5.0f + f);
            part->SetChannelValueByName("zrot", -3.0f);
            part->SetChannelValueByName("ytran", 0.001f * f);
            part->SetChannelValueByName("yScale", 1.01f);
            parts.push_back(part);
        }
    }
};

void BM_UpdateHierarchy(benchmark::State& state) {
    Figure80 f;
    int32_t channels = 0;
    for (Actor* a : f.parts) channels += a->channels->Count();
    for (auto _ : state) {
        f.parts[0]->UpdateHierarchy();
        benchmark::DoNotOptimize(f.parts.back()->vertexWorldMatrix);
    }
    state.counters["actors"] = kActors;
    state.counters["channels"] = channels;
}

void BM_PlainProducts(benchmark::State& state) {
    std::vector<Matrix4> locals(kActors);
    std::vector<Matrix4> worlds(kActors);
    for (int32_t i = 0; i < kActors; ++i) {
        MatIdentity(locals[static_cast<size_t>(i)]);
        locals[static_cast<size_t>(i)][12] = 0.01f * static_cast<float>(i);
        MatIdentity(worlds[static_cast<size_t>(i)]);
    }
    for (auto _ : state) {
        for (size_t i = 1; i < static_cast<size_t>(kActors); ++i) MatMultiply(locals[i], worlds[i - 1], worlds[i]);
        MatMultiply(locals[0], worlds[kActors - 1], worlds[0]);
        benchmark::DoNotOptimize(worlds.back());
    }
    state.counters["products"] = kActors;
}

BENCHMARK(BM_UpdateHierarchy)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PlainProducts)->Unit(benchmark::kNanosecond);

}  // namespace
