// Figure::SolveInkyChains on a figure of 80 body parts with four chains of
// three links (legs and arms reaching for goals keyed on each of 300
// frames), in microseconds per frame. The reference, measured in the same
// run, is the transform update of the same figure at the same frames: every
// part's channels from their keys and the hierarchy update from the root.
// Also the figure set-up's round trip over 100, 600 and 2,400 parts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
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

// A figure of parts body parts below its root, each with a strip of two
// quads (six vertices) of its own.
struct StripFigure {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Figure* figure = nullptr;

    explicit StripFigure(int32_t parts) {
        figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        Actor* root = NewPart("BODY", nullptr);
        figure->rootActor = root;
        for (int32_t i = 0; i < parts; ++i) {
            Actor* part = NewPart(("p" + std::to_string(i)).c_str(), root);
            const Vec3 zero{};
            part->SetGeometry(Strip(static_cast<float>(10 * i)), &zero, false);
        }
    }
    Actor* NewPart(const char* name, Actor* parent) {
        auto* part = new BodyPartActor(&scene, nullptr);
        part->SetInternalName(name, 0);
        part->SetDisplayName(name, 0);
        figure->AddActor(part);
        if (parent) part->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        return part;
    }
    static Geometry* Strip(float x0) {
        Geometry* g = NewDefaultGeometry();
        DynArray::Free(g->vertices);
        g->vertices = DynArray::CreateOf<Vec3>(6, 0);
        for (int32_t i = 0; i < 3; ++i) {
            g->vertices[2 * i] = Vec3{x0 + static_cast<float>(i), 0.0f, 0.0f};
            g->vertices[2 * i + 1] = Vec3{x0 + static_cast<float>(i), 1.0f, 0.0f};
        }
        g->vertexCount = 6;
        for (int32_t i = 0; i < 2; ++i) {
            const int32_t quad[4] = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1};
            AddGeometryPolygon(g, quad, 4, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
        }
        return g;
    }
};

// The set-up of a figure of range(0) parts and its finish, which cuts the
// merged mesh back into the parts, in microseconds; "perPart" is the time a
// part. The reference, measured in the same run, is the start alone (the
// merge). Both stay flat per part as the part count grows.
void SetupRun(benchmark::State& state, bool finish) {
    const auto parts = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto* f = new StripFigure(parts);
        state.ResumeTiming();
        f->figure->BuildSetupActor();
        if (finish) f->figure->FinishSetupActor(true);
        state.PauseTiming();
        delete f;
        state.ResumeTiming();
    }
    state.counters["perPart"] = benchmark::Counter(
        static_cast<double>(parts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SetupStart(benchmark::State& state) { SetupRun(state, false); }
void BM_SetupRoundTrip(benchmark::State& state) { SetupRun(state, true); }

BENCHMARK(BM_TransformUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SolveInkyChains)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupStart)->Arg(100)->Arg(600)->Arg(2400)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetupRoundTrip)->Arg(100)->Arg(600)->Arg(2400)->Unit(benchmark::kMicrosecond);

}  // namespace
