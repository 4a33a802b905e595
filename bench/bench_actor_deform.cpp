// The per-frame pass of a figure: Actor::PrepareDraw then the posed-mesh
// emission (Actor::PrepareDraw with emit) over 80 body parts of 1,250
// vertices each (100,000 vertices), every part welded to the one before it
// along a seam of 25 vertices, shaded so that the normals are computed. The
// collector only counts the meshes, so the figures are the actor's own.
// Reported: time per frame and engine allocations per frame after the first
// frame. The reference, measured in the same run, copies the same vertices
// and transforms them by each part's matrix in a plain loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/BenchCountingArrays.h"
#include "bench/BenchWeldedGrids.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kParts = 80;

class CountingSink : public MeshSink {
public:
    int32_t AddPosedMesh(const char*, const char*, const char*, const char*, const char*, Geometry* mesh,
                         const Vec3* vertexArray, const Vec3* polygonArray) override {
        vertices += mesh->vertexCount;
        benchmark::DoNotOptimize(vertexArray);
        benchmark::DoNotOptimize(polygonArray);
        return 0;
    }
    int32_t Finish() override { return 0; }
    int64_t vertices = 0;
};

struct WeldedFigure {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    CountingSink sink;
    std::vector<Actor*> parts;
    Matrix4 view;

    WeldedFigure() {
        MatIdentity(view);
        scene.movieInfo->SetFrameCount(30, 0, false);
        auto* figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        const float height = GridHeight();
        for (int32_t i = 0; i < kParts; ++i) {
            auto* part = new BodyPartActor(&scene, nullptr);
            figure->AddActor(part);
            if (!figure->rootActor) figure->rootActor = part;
            part->SetGeometry(Grid(static_cast<float>(i) * height), nullptr, true);
            part->displayMode = 5;  // SHADED
            MatTranslate(0.0f, 0.0f, 0.001f * static_cast<float>(i), part->vertexWorldMatrix);
            if (i > 0) {
                // The first row lies on the previous part's last row.
                int32_t* map = SeamMap();
                part->weldPartners[0] = parts.back();
                part->weldMaps[0] = map;
                part->weldCount = 1;
            }
            parts.push_back(part);
        }
        scene.meshSink = &sink;
    }
    ~WeldedFigure() { scene.meshSink = nullptr; }

    void Frame() {
        for (Actor* part : parts) {
            part->SetUpdatePending(1);
            part->PrepareDraw(&view, false, false, nullptr, nullptr);
        }
        for (Actor* part : parts) part->PrepareDraw(nullptr, false, true, nullptr, nullptr);
    }
};

void BM_PrepareDrawAndEmit(benchmark::State& state) {
    WeldedFigure f;
    f.Frame();  // the first frame sizes the arrays
    CountingArrays counting;
    CountingArrays::count = 0;
    for (auto _ : state) f.Frame();
    state.counters["vertices"] = static_cast<double>(kParts * kGridRows * kGridColumns);
    state.counters["allocs_per_frame"] =
        static_cast<double>(CountingArrays::count) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kParts * kGridRows * kGridColumns);
}

void BM_PlainCopyAndTransform(benchmark::State& state) {
    std::vector<std::vector<Vec3>> sources(kParts), targets(kParts);
    std::vector<Matrix4> matrices(kParts);
    for (int32_t i = 0; i < kParts; ++i) {
        Geometry* g = Grid(static_cast<float>(i));
        sources[static_cast<size_t>(i)].assign(g->vertices, g->vertices + g->vertexCount);
        targets[static_cast<size_t>(i)].resize(sources[static_cast<size_t>(i)].size());
        MatTranslate(0.0f, 0.0f, 0.001f * static_cast<float>(i), matrices[static_cast<size_t>(i)]);
        FreeGeometry(g);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < static_cast<size_t>(kParts); ++i) {
            std::memcpy(targets[i].data(), sources[i].data(), sizeof(Vec3) * sources[i].size());
            MatTransformPoints(targets[i].data(), targets[i].data(), static_cast<int32_t>(targets[i].size()),
                               matrices[i]);
        }
        benchmark::DoNotOptimize(targets.back().data());
    }
    state.SetItemsProcessed(state.iterations() * kParts * kGridRows * kGridColumns);
}

}  // namespace

BENCHMARK(BM_PrepareDrawAndEmit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopyAndTransform)->Unit(benchmark::kMillisecond);
