// The scene export of the 3D file format suite: BeginSceneExport, then every
// triangle read back through slot 43, then EndSceneExport, on a figure of
// body parts of 1,250 vertices each (a grid of quads), every part welded to
// the one before it along a seam of 25 vertices: 80 parts (100,000
// vertices) and 800 parts (1,000,000 vertices). The reference, measured in
// the same run on the same scene and frame, is the scene's own posed-mesh
// collection: PosedMeshCollector grouping the figure, welding its seams and
// triangulating, handing the result to a callback that reads every vertex.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/BenchWeldedGrids.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/plugins/SceneExport.h"
#include "engine/port/DynArray.h"
#include "engine/scene/MeshSink.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/PosedMeshCollector.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {


struct WeldedScene {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Figure* figure = nullptr;
    int32_t parts = 0;

    explicit WeldedScene(int32_t partCount) : parts(partCount) {
        scene.movieInfo->SetFrameCount(30, 0, false);
        figure = new Figure(&scene, nullptr);
        figure->Init("Figure 1");
        scene.figures->Append(figure);
        const float height = GridHeight();
        Actor* previous = nullptr;
        for (int32_t i = 0; i < parts; ++i) {
            auto* part = new BodyPartActor(&scene, nullptr);
            figure->AddActor(part);
            if (!figure->rootActor) figure->rootActor = part;
            part->SetGeometry(Grid(static_cast<float>(i) * height), nullptr, true);
            part->SetIncluded(true);
            if (previous) {
                // The first row lies on the previous part's last row.
                int32_t* map = SeamMap();
                part->weldPartners[0] = previous;
                part->weldMaps[0] = map;
                part->weldCount = 1;
            }
            previous = part;
        }
        GetSceneState().CurrentScene = &scene;
    }
    ~WeldedScene() { GetSceneState().CurrentScene = nullptr; }
    int64_t Vertices() const { return int64_t{parts} * kGridRows * kGridColumns; }
};

int32_t PartsFor(int64_t vertices) { return static_cast<int32_t>(vertices / (kGridRows * kGridColumns)); }

void BM_SceneExportAndReadTriangles(benchmark::State& state) {
    WeldedScene s(PartsFor(state.range(0)));
    const auto* suite = static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
    ExportTriangleRecord triangle{};
    double sum = 0;
    // The first export makes the parts' working copies.
    ExportHeader first{};
    suite->BeginSceneExport(&first);
    suite->EndSceneExport();
    for (auto _ : state) {
        ExportHeader header{};
        if (suite->BeginSceneExport(&header) != 0) {
            state.SkipWithError("the export failed");
            break;
        }
        int32_t total = 0;
        suite->GetPolygonTotal(&total);
        for (int32_t i = 0; i < total; ++i) {
            suite->GetTriangle(i, &triangle);
            sum += static_cast<double>(triangle.positions[2][1]);
        }
        suite->EndSceneExport();
    }
    benchmark::DoNotOptimize(sum);
    state.counters["vertices"] = static_cast<double>(s.Vertices());
    state.SetItemsProcessed(state.iterations() * s.Vertices());
}

class ReadingCallback : public HostMeshCallback {
public:
    int32_t TakeMesh(const char*, const char*, const char*, const char*, const char*, Geometry* mesh, Vec3* positions,
                     Vec3*) override {
        for (int32_t i = 0; i < mesh->vertexCount; ++i) sum += static_cast<double>(positions[i].y);
        vertices += mesh->vertexCount;
        return 0;
    }
    double sum = 0;
    int64_t vertices = 0;
};

// One posed-mesh collection of the scene: the figure grouped, welded and
// triangulated, handed to the callback.
void Collect(WeldedScene& s, const HostMeshCounts& counts, ReadingCallback& callback) {
    PosedMeshCollector collector(&counts, &s.scene, &callback, kCollectGroup | kCollectWeld | kCollectTriangulate, 3);
    s.scene.meshSink = &collector;
    s.scene.EmitPosedMeshes(false);
    collector.Finish();
    s.scene.meshSink = nullptr;
}

void BM_PosedMeshCollectorReference(benchmark::State& state) {
    WeldedScene s(PartsFor(state.range(0)));
    HostMeshCounts counts;
    counts.figurePartCount = s.parts;
    ReadingCallback callback;
    Collect(s, counts, callback);  // the first pass makes the working copies
    for (auto _ : state) Collect(s, counts, callback);
    if (callback.vertices == 0) state.SkipWithError("nothing was collected");
    benchmark::DoNotOptimize(callback.sum);
    state.counters["vertices"] = static_cast<double>(s.Vertices());
    state.SetItemsProcessed(state.iterations() * s.Vertices());
}

}  // namespace

BENCHMARK(BM_SceneExportAndReadTriangles)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PosedMeshCollectorReference)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
