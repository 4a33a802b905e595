// The mesh builder over generated scenes: MeshBuilder::Build of a whole
// posed scene into a host mesh, and MeshBuilder::UpdateVertices of the
// mesh at a later frame, each against a plain loop that widens, scales and
// turns the same vertices and normals into a host array (the floor of both:
// no builder writes the mesh's points faster).
//
// A scene is one figure of body parts, each a textured grid of 1,000 quads
// with vertex normals, the quads' materials in runs over the figure's
// materials (as OBJ files group them); the builder splits each quad into two
// triangles. Scenes run from 10,000 to 500,000 triangles and from 1 to 500
// materials. The scene interface hands the prepared meshes straight to the
// builder's collector, so that only the builder is measured, not the
// engine's posing.
//
// Counters: "ns/face" per triangle of the mesh ("first ns/face" for the
// first build of a builder, which also grows its collector and faults in
// fresh memory; a build gives the polygons' storage back, so that where
// the allocator returns freed memory to the system a later build faults in
// some again), "allocs/face" (heap allocations of one build per
// triangle), "allocs/frame" (of the updates after the first), "ms/frame",
// and "x loop" (the time over the plain loop's, measured in the same run).
// Memory of the first build, per triangle: "peak B/face" (the most bytes
// the build held at once on the heap above what was held before, the
// mesh's own arrays included), "mesh B/face" (the mesh's own arrays:
// points, faces, face materials and masks) and "peak x mesh" (the one over
// the other).
//
// BM_BuildMaterials builds figures of 1,000 to 100,000 materials, each
// quad with a material of its own: "ns/material" stays flat when finding a
// material costs the same whatever the count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchCountingHeap.h"
#include "engine/math/Geometry.h"
#include "engine/port/DualPathSpec.h"
#include "host/MeshBuilder.h"
#include "host/VorizSceneInterface.h"
#include "platform/host/Emulated3DSMesh.h"

namespace {

constexpr int kGridWidth = 40;
constexpr int kGridHeight = 25;  // 1,000 quads, 2,000 triangles a part
constexpr int kPartTriangles = 2 * kGridWidth * kGridHeight;
constexpr double kScale = 0.5;

// One body part: a grid of quads over its own vertices, with normals and
// texture coordinates, its quads' materials in runs.
struct Part {
    char name[16] = {};
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;
    std::vector<int32_t> corners;
    std::vector<uint8_t> polygons;
    std::vector<TextureVertex> textureVertices;
    std::vector<TexturePolygon> texturePolygons;
    std::vector<GeometryMaterialEntry> materials;
    GeometryTextureData texture;
    Geometry geometry;

    Part(int index, std::vector<MaterialRecord>& records, int count, int firstMaterial) {
        std::snprintf(name, sizeof name, "part%d", index);
        const float z = 0.01f * static_cast<float>(index);
        for (int y = 0; y <= kGridHeight; ++y)
            for (int x = 0; x <= kGridWidth; ++x) {
                vertices.push_back(Vec3{0.01f * static_cast<float>(x), 0.01f * static_cast<float>(y), z});
                normals.push_back(Vec3{0.0f, 0.6f, 0.8f});
                textureVertices.push_back(
                    TextureVertex{static_cast<float>(x) / kGridWidth, static_cast<float>(y) / kGridHeight});
            }
        // The part's materials: count of the figure's from firstMaterial on.
        const int figureMaterials = static_cast<int>(records.size());
        for (int m = 0; m < count; ++m) {
            const int which = (firstMaterial + m) % figureMaterials;
            GeometryMaterialEntry entry;
            std::snprintf(entry.name, sizeof entry.name, "material%d", which);
            entry.record = &records[static_cast<size_t>(which)];
            materials.push_back(entry);
        }
        const int quads = kGridWidth * kGridHeight;
        for (int q = 0; q < quads; ++q) {
            const int x = q % kGridWidth, y = q / kGridWidth;
            const int32_t a = y * (kGridWidth + 1) + x;
            GeometryPolygon record;
            record.firstCorner = static_cast<int32_t>(corners.size());
            record.cornerCount = 4;
            record.kind = kPolygonFace;
            record.material = static_cast<uint16_t>(q * count / quads);
            record.smoothing = 1;
            const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
            polygons.insert(polygons.end(), bytes, bytes + sizeof record);
            texturePolygons.push_back(TexturePolygon{record.firstCorner, 4});
            for (const int32_t c : {a, a + 1, a + kGridWidth + 2, a + kGridWidth + 1}) corners.push_back(c);
        }
        texture.textureVertices = textureVertices.data();
        texture.textureVertexCount = static_cast<int32_t>(textureVertices.size());
        texture.textureCornerIndices = corners.data();  // texture corners follow the vertex corners
        texture.textureCornerCount = static_cast<int32_t>(corners.size());
        texture.texturePolygons = texturePolygons.data();
        texture.texturePolygonCount = static_cast<int32_t>(texturePolygons.size());
        geometry.vertices = vertices.data();
        geometry.vertexCount = static_cast<int32_t>(vertices.size());
        geometry.cornerVertexIndices = corners.data();
        geometry.cornerCount = static_cast<int32_t>(corners.size());
        geometry.polygons = polygons.data();
        geometry.polygonCount = quads;
        geometry.textureData = &texture;
        geometry.materials = materials.data();
        geometry.materialCount = static_cast<int32_t>(materials.size());
    }
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
};

// A scene interface over prepared parts of one figure.
class GeneratedScene : public VorizSceneInterface {
public:
    GeneratedScene(int triangles, int materialCount)
        : VorizSceneInterface(nullptr), records_(static_cast<size_t>(materialCount)) {
        // The figure's materials spread over its parts, each used.
        const int parts = std::max(triangles / kPartTriangles, 1);
        const int perPart = (materialCount + parts - 1) / parts;
        for (int p = 0; p < parts; ++p) parts_.push_back(std::make_unique<Part>(p, records_, perPart, p * perPart));
    }
    int32_t GoToFrame(float) override { return 0; }
    int32_t CollectGeometries(MeshSink* sink, uint32_t, int32_t) override {
        for (const std::unique_ptr<Part>& part : parts_)
            sink->AddPosedMesh(part->name, part->name, "hip", "Hip", "Bench", &part->geometry, part->normals.data(),
                               nullptr);
        return 0;
    }
    int32_t MapFileByKind(int32_t, int32_t, DualPathSpec*) override { return -1; }

    // The plain loop: every vertex and normal widened, placed as the builder
    // places them (scaled and turned; normals turned only) into out.
    void PlaceAll(std::vector<Vector3D>& vertices, std::vector<Vector3D>& normals) const {
        size_t v = 0, n = 1;
        for (const std::unique_ptr<Part>& part : parts_) {
            for (const Vec3& p : part->vertices) vertices[v++] = Vector3D(p.x * kScale, -(p.z * kScale), p.y * kScale);
            for (const Vec3& p : part->normals) normals[n++] = Vector3D(p.x, -static_cast<double>(p.z), p.y);
        }
    }
    size_t VertexCount() const { return parts_.size() * static_cast<size_t>((kGridWidth + 1) * (kGridHeight + 1)); }

private:
    std::vector<MaterialRecord> records_;
    std::vector<std::unique_ptr<Part>> parts_;
};

void Prepare(MeshBuilder& builder, GeneratedScene& scene) {
    builder.collector.sceneInterface = &scene;
    builder.scale = kScale;
    builder.rotateModel = true;
    builder.fileName = "T:\\Bench.pz3";
}

// Seconds of the plain loop over the scene, timed apart in this run.
double LoopSeconds(const GeneratedScene& scene, int repeats) {
    std::vector<Vector3D> vertices(scene.VertexCount()), normals(scene.VertexCount() + 1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) {
        scene.PlaceAll(vertices, normals);
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void Report(benchmark::State& state, double seconds, double loopSeconds, double triangles) {
    state.counters["ns/face"] = seconds * 1e9 / triangles;
    state.counters["loop ns/face"] = loopSeconds * 1e9 / triangles;
    state.counters["x loop"] = seconds / loopSeconds;
}

// The bytes of the mesh's own arrays.
double MeshArrayBytes(const Emulated3DSMesh& mesh) {
    const double points = static_cast<double>(mesh.vertexCount + mesh.texvertCount + mesh.normalsCount);
    const double faces = static_cast<double>(mesh.faceCount);
    return points * sizeof(Vector3D) + faces * (3 * sizeof(MeshFace) + sizeof(long)) +
           (mesh.smoothGroups ? faces * sizeof(unsigned long) : 0.0);
}

// What the builds of a benchmark measured.
struct BuildFigures {
    double firstSeconds = 0;  // the first build of the builder
    double peakBytes = 0;     // held at most during the first build, above what was held before
    double meshBytes = 0;     // the first build's mesh's own arrays
    double seconds = 0;       // a later build, on average
    int64_t allocations = 0;  // of the last build
};

// The first build of a builder also grows its collector and faults in fresh
// memory: timed and measured apart. Then one build per iteration, each into
// a fresh mesh that check looks at (its text, or null when the mesh is as
// expected).
template <typename Check>
BuildFigures TimeBuilds(benchmark::State& state, MeshBuilder& builder, Check check) {
    BuildFigures figures;
    {
        auto mesh = std::make_unique<Emulated3DSMesh>();
        const int64_t held = g_heldBytes.load(std::memory_order_relaxed);
        BenchResetPeak();
        const auto start = std::chrono::steady_clock::now();
        if (!builder.Build(0.0f, mesh.get())) state.SkipWithError("the build failed");
        figures.firstSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.peakBytes = static_cast<double>(g_peakHeldBytes.load(std::memory_order_relaxed) - held);
        figures.meshBytes = MeshArrayBytes(*mesh);
    }
    int64_t builds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = std::make_unique<Emulated3DSMesh>();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        if (!builder.Build(0.0f, mesh.get())) state.SkipWithError("the build failed");
        figures.allocations = g_allocations.load(std::memory_order_relaxed) - before;
        figures.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++builds;
        state.PauseTiming();
        if (const char* wrong = check(*mesh)) state.SkipWithError(wrong);
        mesh.reset();
        state.ResumeTiming();
    }
    builder.collector.sceneInterface = nullptr;
    figures.seconds /= static_cast<double>(std::max<int64_t>(builds, 1));
    return figures;
}

// Build: args triangles, materials.
void BM_Build(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    GeneratedScene scene(triangles, static_cast<int>(state.range(1)));
    MeshBuilder builder;
    Prepare(builder, scene);
    const BuildFigures f = TimeBuilds(state, builder, [&](Emulated3DSMesh& mesh) {
        return mesh.faceCount == triangles ? nullptr : "unexpected face count";
    });
    Report(state, f.seconds, LoopSeconds(scene, 5), triangles);
    state.counters["first ns/face"] = f.firstSeconds * 1e9 / triangles;
    state.counters["allocs/face"] = static_cast<double>(f.allocations) / triangles;
    state.counters["materials"] = static_cast<double>(state.range(1));
    state.counters["peak B/face"] = f.peakBytes / triangles;
    state.counters["mesh B/face"] = f.meshBytes / triangles;
    state.counters["peak x mesh"] = f.peakBytes / f.meshBytes;
}

// Updates of one built mesh, frame after frame: args triangles.
void BM_UpdateVertices(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    GeneratedScene scene(triangles, 8);
    MeshBuilder builder;
    Prepare(builder, scene);
    Emulated3DSMesh mesh;
    if (!builder.Build(0.0f, &mesh)) state.SkipWithError("the build failed");
    if (!builder.UpdateVertices(1.0f, &mesh)) state.SkipWithError("the first update failed");
    int64_t allocations = 0;
    int64_t frames = 0;
    float frame = 2.0f;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const int64_t before = g_allocations.load(std::memory_order_relaxed);
        if (!builder.UpdateVertices(frame, &mesh)) state.SkipWithError("an update failed");
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        frame += 1.0f;
        ++frames;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / static_cast<double>(frames);
    builder.collector.sceneInterface = nullptr;
    Report(state, seconds, LoopSeconds(scene, 5), triangles);
    state.counters["ms/frame"] = seconds * 1e3;
    state.counters["allocs/frame"] = static_cast<double>(allocations) / static_cast<double>(frames);
}

// Build with as many materials as quads: arg materials.
void BM_BuildMaterials(benchmark::State& state) {
    const int materials = static_cast<int>(state.range(0));
    GeneratedScene scene(std::max(2 * materials, kPartTriangles), materials);
    MeshBuilder builder;
    Prepare(builder, scene);
    const BuildFigures f = TimeBuilds(state, builder, [&](Emulated3DSMesh& mesh) {
        const EmulatedMaterial3DS* native = mesh.native_material();
        return native && native->entryCount() == materials ? nullptr : "unexpected entry count";
    });
    state.counters["ns/material"] = f.seconds * 1e9 / materials;
    state.counters["first ns/material"] = f.firstSeconds * 1e9 / materials;
}

BENCHMARK(BM_Build)
    ->ArgsProduct({{10'000, 100'000, 500'000}, {1, 500}})
    ->ArgNames({"faces", "materials"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BuildMaterials)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->ArgName("materials")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_UpdateVertices)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(500'000)
    ->ArgName("faces")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
