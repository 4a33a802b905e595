// Scene name passes against hash containers measured in the same run:
// Scene::FindActorByName over 1,000 universe-level actors (a hit at the end
// of the list and a miss) against std::unordered_map lookups of the same
// names, and Scene::MakeAllActorNamesUnique on 1,000 actors sharing one
// name against inserting the same 1,000 names into std::unordered_set.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/actors/ActorState.h"
#include "engine/figures/Props.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Each benchmark builds its names before the timed work, so only the scene or container call is
// measured. The scene pair fills its actor list through SceneOf and holds both state scopes for as
// long as a scene lives. The hash pair rebuilds matching names as plain strings and needs no
// engine state.
constexpr int kActors = 1000;

std::string NameOf(int i) { return "prop_" + std::to_string(i) + ":1"; }

std::unique_ptr<Scene> SceneOf(bool sameName) {
    auto scene = std::make_unique<Scene>(nullptr, nullptr);
    for (int i = 0; i < kActors; ++i) {
        auto* prop = new Prop(kPropCode, scene.get(), nullptr);
        const std::string name = sameName ? std::string("prop") : NameOf(i);
        // Writing the name fields directly leaves duplicates in place, so with sameName all 1,000
        // actors are still called "prop" when the timed pass begins.
        CopyFixedText(prop->internalName, name.c_str());
        CopyFixedText(prop->displayName, name.c_str());
        scene->actors->Append(prop);
    }
    return scene;
}

void BM_FindActorByName(benchmark::State& state) {
    // Declared before the scene, the two scopes are destroyed after it, so the state outlives the
    // actors' teardown.
    SceneStateScope sceneState;
    ActorStateScope actorState;
    auto scene = SceneOf(false);
    // Argument 1 asks for prop_999 although the actor holds "prop_999:1", so the hit depends on a
    // match without the suffix.
    const std::string name = state.range(0) ? "prop_999" : "missing";
    for (auto _ : state) benchmark::DoNotOptimize(scene->FindActorByName(name.c_str()));
    state.SetLabel(state.range(0) ? "hit (last of 1,000)" : "miss");
}
BENCHMARK(BM_FindActorByName)->Arg(1)->Arg(0);

void BM_HashLookup(benchmark::State& state) {
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kActors; ++i) map.emplace("prop_" + std::to_string(i), i);
    const std::string name = state.range(0) ? "prop_999" : "missing";
    for (auto _ : state) benchmark::DoNotOptimize(map.find(name));
    state.SetLabel(state.range(0) ? "hit" : "miss");
}
BENCHMARK(BM_HashLookup)->Arg(1)->Arg(0);

void BM_MakeAllActorNamesUnique(benchmark::State& state) {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    for (auto _ : state) {
        state.PauseTiming();
        // Renaming changes the actors, so each iteration needs a fresh scene whose names still
        // clash.
        auto scene = SceneOf(true);
        state.ResumeTiming();
        scene->MakeAllActorNamesUnique();
        state.PauseTiming();
        // Resetting here keeps the teardown untimed; left to the end of the loop body, it would
        // run with the clock on.
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeAllActorNamesUnique)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_HashSetInsert(benchmark::State& state) {
    std::vector<std::string> names;
    // Gives "prop", "prop 1" up to "prop 999", all distinct, so every insert adds an element.
    for (int i = 0; i < kActors; ++i) names.push_back(i == 0 ? "prop" : "prop " + std::to_string(i));
    for (auto _ : state) {
        std::unordered_set<std::string> set;
        for (const std::string& n : names) set.insert(n);
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(BM_HashSetInsert)->Unit(benchmark::kMillisecond);

}  // namespace
