// Finishing a geometry import of a million pushed triangles through the 3D
// file format suite, by direct triangles and by stored triangle-index
// records, against the reference: the same mesh built with
// AddGeometryTriangle alone (and then taken by a prop), in the same run.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/figures/Prop.h"
#include "engine/math/Geometry.h"
#include "engine/plugins/GeometryImport.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"

namespace {

constexpr int32_t kTriangles = 1000000;
constexpr int32_t kGrid = 708;  // 707 x 707 quads: 999,698 triangles, then the first quads again

const ThreeDFileFormatSuite& Suite() {
    return *static_cast<const ThreeDFileFormatSuite*>(FindSuite("AI 3D File Format Suite", 4));
}

// A grid of kGrid x kGrid vertices in z = 0 and kTriangles triangles over
// it, facing +z.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<int32_t, 3>> triangles;
    Mesh() {
        for (int32_t y = 0; y < kGrid; ++y)
            for (int32_t x = 0; x < kGrid; ++x)
                vertices.push_back(Vec3{static_cast<float>(x), static_cast<float>(y), 0.0f});
        for (int32_t i = 0; static_cast<int32_t>(triangles.size()) < kTriangles; ++i) {
            const int32_t q = i % ((kGrid - 1) * (kGrid - 1));
            const int32_t x = q % (kGrid - 1), y = q / (kGrid - 1);
            const int32_t a = y * kGrid + x, b = a + 1, c = a + kGrid + 1, d = a + kGrid;
            triangles.push_back({a, b, c});
            if (static_cast<int32_t>(triangles.size()) < kTriangles) triangles.push_back({a, c, d});
        }
    }
    ExportTriangleRecord Record(size_t i) const {
        ExportTriangleRecord r{};
        r.object = 1;
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = vertices[static_cast<size_t>(triangles[i][static_cast<size_t>(k)])];
            r.positions[k][0] = v.x;
            r.positions[k][1] = v.y;
            r.normals[k][2] = 1.0f;
            r.texCoords[k][0] = v.x / kGrid;
            r.texCoords[k][1] = v.y / kGrid;
        }
        return r;
    }
};

const Mesh& TheMesh() {
    static const Mesh mesh;
    return mesh;
}

// A scene with a universe to take the props; each is removed with the scene.
struct SceneScope {
    Scene scene{nullptr, nullptr};
    SceneScope() {
        auto* universe = new Prop(kPropCode, &scene, nullptr);
        std::strcpy(universe->internalName, "UNIVERSE");
        scene.AddActor(universe, 1, false);
        GetSceneState().CurrentScene = &scene;
    }
    ~SceneScope() { GetSceneState().CurrentScene = nullptr; }
};

void BM_ImportDirectTriangles(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    std::vector<ExportTriangleRecord> records;
    for (size_t i = 0; i < mesh.triangles.size(); ++i) records.push_back(mesh.Record(i));
    for (auto _ : state) {
        SceneScope scope;
        const ThreeDFileFormatSuite& t = Suite();
        t.BeginGeometryImport(nullptr);
        t.BeginDirectTriangles();
        for (const ExportTriangleRecord& r : records) t.AddImportTriangle(&r);
        if (t.FinishGeometryImport() != 0) state.SkipWithError("finish failed");
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_ImportDirectTriangles)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportTriangleIndexRecords(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    const auto vertices = static_cast<int32_t>(mesh.vertices.size());
    for (auto _ : state) {
        SceneScope scope;
        const ThreeDFileFormatSuite& t = Suite();
        t.BeginGeometryImport(nullptr);
        t.SetImportCounts(kTriangles, vertices, 0, vertices, 3, 0);
        for (int32_t v = 0; v < vertices; ++v) {
            const Vec3& p = mesh.vertices[static_cast<size_t>(v)];
            t.SetImportVertex(v, p.x, p.y, p.z);
            t.SetImportTexCoord(v, p.x / kGrid, p.y / kGrid);
        }
        for (int32_t i = 0; i < kTriangles; ++i) {
            TriangleIndexRecord r{};
            r.object = 1;
            for (int k = 0; k < 3; ++k)
                r.vertices[k] = r.texCoords[k] = mesh.triangles[static_cast<size_t>(i)][static_cast<size_t>(k)];
            t.SetImportTriangle(i, &r);
        }
        if (t.FinishGeometryImport() != 0) state.SkipWithError("finish failed");
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_ImportTriangleIndexRecords)->Unit(benchmark::kMillisecond)->Iterations(2);

// The mesh's triangles as the records AddGeometryTriangle takes.
std::vector<TriangleRecord> ReferenceRecords(const Mesh& mesh) {
    std::vector<TriangleRecord> records(mesh.triangles.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const ExportTriangleRecord e = mesh.Record(i);
        std::memcpy(records[i].positions, e.positions, sizeof e.positions);
        std::memcpy(records[i].normals, e.normals, sizeof e.normals);
        std::memcpy(records[i].textureCoordinates, e.texCoords, sizeof e.texCoords);
    }
    return records;
}

Geometry* ReferenceGeometry(const std::vector<TriangleRecord>& records) {
    Geometry* g = NewDefaultGeometry();
    g->textureData = NewGeometryTextureData();
    for (const TriangleRecord& r : records) AddGeometryTriangle(g, &r, 0);
    return g;
}

// The reference: the same triangles into a mesh with AddGeometryTriangle.
void BM_AddGeometryTriangleReference(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    const std::vector<TriangleRecord> records = ReferenceRecords(mesh);
    for (auto _ : state) {
        Geometry* g = ReferenceGeometry(records);
        benchmark::DoNotOptimize(g->polygonCount);
        FreeGeometry(g);
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_AddGeometryTriangleReference)->Unit(benchmark::kMillisecond)->Iterations(2);

// The reference with the prop: the same mesh then taken by a new prop, which
// builds its working copy (edge table, normals) as a finished import's prop
// does. The difference to the import rows is the import's own cost.
void BM_AddGeometryTriangleAndPropReference(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    const std::vector<TriangleRecord> records = ReferenceRecords(mesh);
    for (auto _ : state) {
        SceneScope scope;
        Geometry* g = ReferenceGeometry(records);
        if (!scope.scene.AddPropWithGeometry(g, "grid")) state.SkipWithError("no prop");
    }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(BM_AddGeometryTriangleAndPropReference)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
