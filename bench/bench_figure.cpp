// Figure::SolveInkyChains on a figure of 80 body parts with four chains of
// three links (legs and arms reaching for goals keyed on each of 300
// frames), in microseconds per frame. The reference, measured in the same
// run, is the transform update of the same figure at the same frames: every
// part's channels from their keys and the hierarchy update from the root.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kFrames = 300;
constexpr int32_t kChains = 4;
constexpr int32_t kLimbParts = 18;  // per limb; its first three are the chain's links
constexpr int32_t kExtraParts = 3;  // hang from the root beside the limbs
constexpr float kSegment = 0.12f;

struct ChainFigure {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Figure* figure = nullptr;
    std::vector<Actor*> parts;

    Actor* NewPart(Actor* parent, Vec3 origin, Vec3 end) {
        auto* part = new BodyPartActor(&scene, nullptr);
        figure->AddActor(part);
        if (parent) part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        part->origin = origin;
        part->endPoint = end;
        part->CreateTransformChannels("zxy");
        parts.push_back(part);
        return part;
    }

    ChainFigure() {
        scene.movieInfo->SetFrameCount(kFrames, 0, false);
        figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        Actor* root = NewPart(nullptr, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 1.1f, 0.0f});
        figure->rootActor = root;
        for (int32_t c = 0; c < kChains; ++c) {
            const float x = 0.1f * static_cast<float>(c) - 0.15f;
            Actor* parent = root;
            std::vector<Actor*> limb;
            for (int32_t j = 0; j < kLimbParts; ++j) {
                const float y = 1.0f - kSegment * static_cast<float>(j) * (j < 3 ? 1.0f : 0.1f);
                parent = NewPart(parent, Vec3{x, y, 0.0f}, Vec3{x, y - kSegment, 0.0f});
                limb.push_back(parent);
            }
            // Within reach of the bent limb: the solver stops at its tolerance.
            Actor* goal = NewPart(limb[2], Vec3{x, 1.0f - 2.2f * kSegment, 0.05f}, Vec3{x, 0.6f, 0.1f});
            InkyChain* chain = figure->GetInkyChain(figure->AddInkyChain());
            for (int32_t j = 0; j < 3; ++j) figure->AddActorToInkyChain(chain, limb[static_cast<size_t>(j)], false);
            chain->SetOn(1);
            figure->AddActorToInkyChain(chain, goal, true);
            // The goal circles in front of the limb, one key a frame.
            const float phase = static_cast<float>(c);
            for (int32_t f = 0; f < kFrames; ++f) {
                const float t = 0.05f * static_cast<float>(f) + phase;
                goal->FindChannelByKind(4)->SetValueAtFrame(0.08f * std::cos(t), f);
                goal->FindChannelByKind(5)->SetValueAtFrame(0.06f * std::sin(t), f);
                goal->FindChannelByKind(6)->SetValueAtFrame(0.05f * std::sin(2.0f * t), f);
            }
        }
        for (int32_t e = 0; e < kExtraParts; ++e) NewPart(root, Vec3{0.0f, 1.2f, 0.0f}, Vec3{0.0f, 1.3f, 0.0f});
    }

    // The next frame: the transforms from the channels' values there.
    void UpdateFrame(int32_t frame) {
        scene.movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, false);
        figure->rootActor->UpdateHierarchy();
    }
};

void BM_TransformUpdate(benchmark::State& state) {
    ChainFigure f;
    int32_t frame = 0;
    for (auto _ : state) {
        f.UpdateFrame(frame);
        frame = (frame + 1) % kFrames;
        benchmark::DoNotOptimize(f.parts.back()->vertexWorldMatrix);
    }
    state.counters["actors"] = static_cast<double>(f.parts.size());
}

void BM_SolveInkyChains(benchmark::State& state) {
    ChainFigure f;
    int32_t frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.UpdateFrame(frame);
        frame = (frame + 1) % kFrames;
        state.ResumeTiming();
        f.figure->SolveInkyChains(nullptr);
        benchmark::DoNotOptimize(f.parts[1]->worldMatrix);
    }
    state.counters["actors"] = static_cast<double>(f.parts.size());
    state.counters["chains"] = kChains;
}

BENCHMARK(BM_TransformUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveInkyChains)->Unit(benchmark::kMicrosecond);

}  // namespace
