// Costs per item on counts a file sets: 1,000, 10,000 and 100,000 props
// and materials. Each figure is a processor time per item ("us/item"); it
// should stay flat (within 2x) across the range, as that of the hash-map
// reference measured in the same run does.
//   BM_ReadProps: a scene of N props (a geometry section and a named section
//     each, parented to UNIVERSE, added by the doc block) through
//     ReadSceneFile; reference BM_GzreadProps, zlib reading the same file.
//   BM_PropNames: the reader's name work done directly: per prop a lookup
//     (a miss), the internal name set (made unique) and the prop added;
//     then Scene::MakeAllActorNamesUnique and a lookup of every prop.
//   BM_Materials: per material Actor::FindMaterial (a miss) and
//     Actor::AddMaterial, then a lookup of every material.
//   BM_HashNames: the reference of both, std::unordered_map finds and
//     inserts of the same names.
//   BM_PropTree: the host's scene tree of N props under UNIVERSE, built and
//     walked, and of a chain of N props each the parent of the next.
//   BM_Reparent: hierarchy edits of N props that are siblings under
//     UNIVERSE: each moved under one other prop in the order the props were
//     added, or in the reverse order; each unparented in the order added;
//     each deleted in the order added.
//   BM_ReadDeformTargets: a magnet and a wave each deforming all N props
//     ("deformTarget" lines) through ReadSceneFile, the deformers' sections
//     before the props' (arg 0: the channels are made) or after them (arg 1:
//     the props' unbound deformer channels are adopted); reference
//     BM_ReadProps.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchSceneReading.h"
#include "bench/BenchSceneText.h"
#include "bench/BenchTextFiles.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/SceneTreeBuilder.h"
#include "engine/scene/SceneTreeNode.h"
#include "engine/scene/SceneTreeVisitor.h"
#include "platform/crt/CrtRandTesting.h"

namespace {

std::string PropName(int64_t i) { return "prop_" + std::to_string(i); }

void PerItem(benchmark::State& state) {
    const int64_t items = state.range(0);
    state.SetItemsProcessed(state.iterations() * items);
    // Millionths of items per second, inverted: microseconds per item.
    state.counters["us/item"] = benchmark::Counter(static_cast<double>(state.iterations() * items) / 1e6,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Times ReadSceneFile of the file into a fresh scene (the scene's making and
// teardown untimed), per item.
void ReadTimed(benchmark::State& state, const BenchFile& file) {
    const int32_t status = ReadSceneTimed(state, file.winPlain.c_str());
    if (status != 0) state.SkipWithError("the scene did not read");
    PerItem(state);
}

std::string PropScene(int64_t count) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n";
    for (int64_t i = 0; i < count; ++i) BenchAppend(text, "prop prop_%lld\n\t{\n\tstorageOffset 0 0 0\n\t}\n", static_cast<long long>(i));
    for (int64_t i = 0; i < count; ++i)
        BenchAppend(text, "prop prop_%lld\n\t{\n\tname Prop %lld\n\ton\n\tparent UNIVERSE\n\t}\n", static_cast<long long>(i),
                    static_cast<long long>(i));
    text += "doc\n\t{\n\taddActor UNIVERSE\n";
    for (int64_t i = 0; i < count; ++i) BenchAppend(text, "\taddActor prop_%lld\n", static_cast<long long>(i));
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

const BenchFile& PropFile(int64_t count) {
    static BenchTextFiles files{"voriz-bench-counts-"};
    const std::string key = std::to_string(count);
    return files.Get(key, "props" + key + ".pz3", "", [count] { return PropScene(count); });
}

void BM_ReadProps(benchmark::State& state) {
    const BenchFile& file = PropFile(state.range(0));
    ReadTimed(state, file);
}
BENCHMARK(BM_ReadProps)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_GzreadProps(benchmark::State& state) {
    const BenchFile& file = PropFile(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(GzreadTokenCount(file.hostPlain));
    PerItem(state);
}
BENCHMARK(BM_GzreadProps)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PropNames(benchmark::State& state) {
    const int64_t count = state.range(0);
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) names.push_back(PropName(i));
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            Scene* scene = reading.scene;
            state.ResumeTiming();
            for (const std::string& name : names) {
                benchmark::DoNotOptimize(scene->FindActorByName(name.c_str()));
                auto* prop = new Prop(kPropCode, scene, nullptr);
                prop->SetInternalName(name.c_str(), 0);
                scene->AddActorLast(prop, 1, false);
            }
            scene->MakeAllActorNamesUnique();
            for (const std::string& name : names) benchmark::DoNotOptimize(scene->FindActorByName(name.c_str()));
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    PerItem(state);
}
BENCHMARK(BM_PropNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Materials(benchmark::State& state) {
    const int64_t count = state.range(0);
    std::vector<GeometryMaterialEntry> entries(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) CopyFixedText(entries[static_cast<size_t>(i)].name, ("mat_" + std::to_string(i)).c_str());
    CrtRandScope random;
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            auto* prop = new Prop(kPropCode, reading.scene, nullptr);
            state.ResumeTiming();
            MaterialRecord* found = nullptr;
            for (GeometryMaterialEntry& entry : entries)
                if (!prop->FindMaterial(entry.name, &found)) prop->AddMaterial(&entry);
            for (GeometryMaterialEntry& entry : entries) benchmark::DoNotOptimize(prop->FindMaterial(entry.name, &found));
            state.PauseTiming();
            delete prop;
        }
        state.ResumeTiming();
    }
    PerItem(state);
}
BENCHMARK(BM_Materials)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_HashNames(benchmark::State& state) {
    const int64_t count = state.range(0);
    std::vector<std::string> names;
    for (int64_t i = 0; i < count; ++i) names.push_back(PropName(i));
    for (auto _ : state) {
        std::unordered_map<std::string, int64_t> map;
        for (size_t i = 0; i < names.size(); ++i)
            if (map.find(names[i]) == map.end()) map.emplace(names[i], static_cast<int64_t>(i));
        for (const std::string& name : names) benchmark::DoNotOptimize(map.find(name));
    }
    PerItem(state);
}
BENCHMARK(BM_HashNames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

class NodeCounter : public SceneTreeVisitor {
public:
    int32_t BeginNode(SceneTreeNode*) override { return ++nodes, 0; }
    int64_t nodes = 0;
};

// range(1): 0 props side by side under UNIVERSE, 1 one chain.
void BM_PropTree(benchmark::State& state) {
    const int64_t count = state.range(0);
    const bool chain = state.range(1) != 0;
    const BenchSceneReading reading;
    Scene* scene = reading.scene;
    auto* universe = new Prop(kPropCode, scene, nullptr);
    CopyFixedText(universe->internalName, "UNIVERSE");
    scene->AddActorLast(universe, 1, false);
    scene->rootActor = universe;
    Actor* parent = universe;
    for (int64_t i = 0; i < count; ++i) {
        auto* prop = new Prop(kPropCode, scene, nullptr);
        CopyFixedText(prop->internalName, PropName(i).c_str());
        scene->AddActorLast(prop, 1, false);
        prop->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
        if (chain) parent = prop;
    }
    for (auto _ : state) {
        SceneTreeBuilder builder(kHostTreeOptions, 0);
        SceneTreeNode* top = builder.Build(scene, nullptr);
        NodeCounter counter;
        counter.Visit(top);
        if (counter.nodes != count) state.SkipWithError("nodes missing");
        delete top;
    }
    PerItem(state);
}
BENCHMARK(BM_PropTree)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

enum class SiblingEdit { kMoveInAddedOrder, kMoveInReverseOrder, kUnparent, kDelete };

// range(1): a SiblingEdit.
void BM_Reparent(benchmark::State& state) {
    const int64_t count = state.range(0);
    const auto edit = static_cast<SiblingEdit>(state.range(1));
    std::vector<Actor*> props(static_cast<size_t>(count));
    for (auto _ : state) {
        state.PauseTiming();
        {
            const BenchSceneReading reading;
            Scene* scene = reading.scene;
            auto* universe = new Prop(kPropCode, scene, nullptr);
            CopyFixedText(universe->internalName, "UNIVERSE");
            scene->rootActor = universe;
            // Props made with a scene start as UNIVERSE's last child.
            auto* target = new Prop(kPropCode, scene, nullptr);
            for (Actor*& prop : props) prop = new Prop(kPropCode, scene, nullptr);
            state.ResumeTiming();
            switch (edit) {
                case SiblingEdit::kMoveInAddedOrder:
                    for (Actor* prop : props) prop->SetParent(target, 0, 0, 0, nullptr, 0, 0);
                    break;
                case SiblingEdit::kMoveInReverseOrder:
                    for (auto it = props.rbegin(); it != props.rend(); ++it) (*it)->SetParent(target, 0, 0, 0, nullptr, 0, 0);
                    break;
                case SiblingEdit::kUnparent:
                    for (Actor* prop : props) prop->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
                    break;
                case SiblingEdit::kDelete:
                    for (Actor*& prop : props) {
                        delete prop;
                        prop = nullptr;
                    }
                    break;
            }
            state.PauseTiming();
            for (Actor* prop : props) delete prop;
            delete target;
            delete universe;
            scene->rootActor = nullptr;
        }
        state.ResumeTiming();
    }
    PerItem(state);
}
BENCHMARK(BM_Reparent)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// N props, each with a channel block of the magnet and one of the wave; the
// two deformers' sections name every prop as a target.
std::string DeformerScene(int64_t count, bool targetsFirst) {
    std::string text = "{\nversion\n\t{\n\tnumber 4.2\n\t}\nactor UNIVERSE\n\t{\n\ton\n\t}\n";
    for (int64_t i = 0; i < count; ++i) BenchAppend(text, "prop prop_%lld\n\t{\n\tstorageOffset 0 0 0\n\t}\n", static_cast<long long>(i));
    text += "magnetDeformerProp magnet\n\t{\n\t}\nwaveDeformerProp wave\n\t{\n\t}\n";
    std::string targets;
    for (int64_t i = 0; i < count; ++i) {
        BenchAppend(targets, "prop prop_%lld\n\t{\n\tname Prop %lld\n\ton\n\tparent UNIVERSE\n\tchannels\n\t\t{\n",
                    static_cast<long long>(i), static_cast<long long>(i));
        for (const char* deformer : {"magnet", "wave"}) {
            BenchBeginChannel(targets, "deformerPropChan", deformer);
            BenchAddKey(targets, 0, 1.0);
            BenchEndChannel(targets);
        }
        targets += "\t\t}\n\t}\n";
    }
    std::string deformers;
    for (const char* deformer : {"magnetDeformerProp magnet", "waveDeformerProp wave"}) {
        BenchAppend(deformers, "%s\n\t{\n\tname %s\n\ton\n\tparent UNIVERSE\n", deformer, std::strchr(deformer, ' ') + 1);
        for (int64_t i = 0; i < count; ++i) BenchAppend(deformers, "\tdeformTarget prop_%lld\n", static_cast<long long>(i));
        deformers += "\t}\n";
    }
    text += targetsFirst ? targets + deformers : deformers + targets;
    text += "doc\n\t{\n\taddActor UNIVERSE\n\taddActor magnet\n\taddActor wave\n";
    for (int64_t i = 0; i < count; ++i) BenchAppend(text, "\taddActor prop_%lld\n", static_cast<long long>(i));
    text += "\trootActor UNIVERSE\n\t}\n}\n";
    return text;
}

void BM_ReadDeformTargets(benchmark::State& state) {
    static BenchTextFiles files{"voriz-bench-deform-"};
    const int64_t count = state.range(0);
    const bool targetsFirst = state.range(1) != 0;
    const std::string key = std::to_string(count) + (targetsFirst ? "t" : "d");
    const BenchFile& file =
        files.Get(key, "deform" + key + ".pz3", "", [count, targetsFirst] { return DeformerScene(count, targetsFirst); });
    ReadTimed(state, file);
}
BENCHMARK(BM_ReadDeformTargets)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
