// Adding figures to a scene: N figures made, initialised and listed one
// after another, for N = 1,000 and 4,000, with "perFigure" the time a
// figure. Names are either all distinct ("Figure 1" .. "Figure N") or all
// the same ("Figure", made unique "Figure 1", "Figure 2" ... as they come).
// The reference, measured in the same run, is the same N figures made and
// initialised without a scene (no names to compare with). A cost linear in
// the scene shows as a flat per-figure time close to the reference's.
//
// Figures with parts: each figure gets body parts "hip", "chest", "chest"
// and a prop, each actor made unique as it joins its figure, as a scene
// reader does. The props have names of their own ("Prop 1" .. "Prop N") or
// all one name ("ball", made unique "ball 1", "ball 2" ... as they come),
// for N = 1,000 to 8,000. The reference is the same scene built without
// the name checks. A naming cost linear in the props shows as a flat
// per-figure time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

std::vector<std::string> NamesOf(int32_t count, bool sameName) {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i <= count; ++i)
        names.push_back(sameName ? std::string("Figure") : "Figure " + std::to_string(i));
    return names;
}

void PerFigure(benchmark::State& state, int32_t count) {
    state.counters["perFigure"] = benchmark::Counter(
        static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void AddRun(benchmark::State& state, bool sameName) {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    const auto count = static_cast<int32_t>(state.range(0));
    const std::vector<std::string> names = NamesOf(count, sameName);
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(nullptr, nullptr);
        state.ResumeTiming();
        for (const std::string& name : names) {
            auto* figure = new Figure(scene.get(), nullptr);
            figure->Init(name.c_str());
            scene->figures->Append(figure);
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    PerFigure(state, count);
}

void BM_AddFiguresDistinctNames(benchmark::State& state) { AddRun(state, false); }
void BM_AddFiguresSameName(benchmark::State& state) { AddRun(state, true); }

// The reference: the figures' own set-up, no scene.
void BM_InitFiguresWithoutScene(benchmark::State& state) {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    const auto count = static_cast<int32_t>(state.range(0));
    const std::vector<std::string> names = NamesOf(count, false);
    std::vector<std::unique_ptr<Figure>> figures;
    figures.reserve(static_cast<size_t>(count));
    for (auto _ : state) {
        for (const std::string& name : names) {
            figures.push_back(std::make_unique<Figure>(nullptr, nullptr));
            figures.back()->Init(name.c_str());
        }
        state.PauseTiming();
        figures.clear();
        state.ResumeTiming();
    }
    PerFigure(state, count);
}

void AddFiguresWithParts(benchmark::State& state, bool checkNames, bool propsAlike = false) {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    const auto count = static_cast<int32_t>(state.range(0));
    const std::vector<std::string> names = NamesOf(count, false);
    std::vector<std::string> props;
    props.reserve(names.size());
    for (int32_t i = 1; i <= count; ++i)
        props.push_back(propsAlike ? std::string("ball") : "Prop " + std::to_string(i));
    const char* const parts[] = {"hip", "chest", "chest"};
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(nullptr, nullptr);
        state.ResumeTiming();
        for (size_t i = 0; i < names.size(); ++i) {
            auto* figure = new Figure(scene.get(), nullptr);
            figure->Init(names[i].c_str());
            scene->figures->Append(figure);
            auto join = [&](Actor* actor, const char* actorName) {
                std::snprintf(actor->internalName, sizeof actor->internalName, "%s", actorName);
                std::snprintf(actor->displayName, sizeof actor->displayName, "%s", actorName);
                figure->AddActor(actor);
                if (checkNames) scene->MakeActorNameUnique(actor, false);
            };
            for (const char* part : parts) join(new BodyPartActor(scene.get(), nullptr), part);
            join(new Prop(kPropCode, scene.get(), nullptr), props[i].c_str());
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    PerFigure(state, count);
}

void BM_AddFiguresWithPartsNoNameChecks(benchmark::State& state) { AddFiguresWithParts(state, false); }
void BM_AddFiguresWithPartsUniqueNames(benchmark::State& state) { AddFiguresWithParts(state, true); }
void BM_PropsOfOneNameNoNameChecks(benchmark::State& state) { AddFiguresWithParts(state, false, true); }
void BM_PropsOfOneNameUniqueNames(benchmark::State& state) { AddFiguresWithParts(state, true, true); }

void PropCounts(benchmark::internal::Benchmark* run) {
    for (int64_t count : {1000, 2000, 4000, 8000}) run->Arg(count);
    run->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_InitFiguresWithoutScene)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFiguresDistinctNames)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFiguresSameName)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AddFiguresWithPartsNoNameChecks)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFiguresWithPartsUniqueNames)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropsOfOneNameNoNameChecks)->Apply(PropCounts);
BENCHMARK(BM_PropsOfOneNameUniqueNames)->Apply(PropCounts);

}  // namespace
