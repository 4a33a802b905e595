// Throughput of the geometry rebuilding passes against references measured in
// the same run:
// - near merging (tolerance 1e-5) of a flat mesh whose vertices all share one
//   x, where a scan of the x window compares every pair: against a plain
//   std::sort + unique exact weld written here (the floor: one sort), the
//   engine's exact weld, and the window scan itself on a smaller mesh;
// - ear clipping of one 10,000-corner polygon, convex and star-shaped,
//   against a fan of the same triangles appended to the mesh (the floor: the
//   appends alone);
// - adversarial meshes whose polygons all share a few vertices (50,000
//   copies of one triangle, 100,000 degenerate faces), for the working copy
//   and triangulation, against pairing the same half-edges through a
//   std::unordered_map written here (the floor: one hash lookup per corner);
// - ear clipping of single degenerate faces of up to 100,000 corners (round
//   one triangle again and again; a line with an apex), against the
//   10,000-corner polygons above.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/GeometryWeld.h"
#include "engine/math/Triangulate.h"
#include "engine/math/WorkingCopy.h"
#include "engine/port/DynArray.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kPolygonCorners = 10000;

// A grid of side x side points in the plane x = 1 (spacing 0.01), each
// twice: the second copy 4e-6 off in y and z, so that near merging joins the
// copies and exact welding does not.
std::vector<Vec3> FlatPoints(int32_t side) {
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(side) * static_cast<size_t>(side) * 2);
    for (int32_t copy = 0; copy < 2; ++copy) {
        const float offset = static_cast<float>(copy) * 4e-6f;
        for (int32_t i = 0; i < side; ++i)
            for (int32_t j = 0; j < side; ++j)
                points.push_back(
                    Vec3{1.0f, static_cast<float>(i) * 0.01f + offset, static_cast<float>(j) * 0.01f + offset});
    }
    return points;
}

// Triangles over consecutive points, so that every vertex has a corner.
Geometry* PointMesh(const std::vector<Vec3>& points) {
    Geometry* g = NewDefaultGeometry();
    int16_t failed = 0;
    g->vertices =
        static_cast<Vec3*>(DynArray::Append(g->vertices, points.data(), static_cast<int32_t>(points.size()), &failed));
    g->vertexCount = DynArray::Count(g->vertices);
    for (int32_t v = 0; v + 2 < g->vertexCount; v += 3) {
        const int32_t corners[3] = {v, v + 1, v + 2};
        AddGeometryPolygon(g, corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
    }
    return g;
}

int32_t SideOf(const benchmark::State& state) { return static_cast<int32_t>(state.range(0)); }

void BM_NearMergeOneX(benchmark::State& state) {
    const std::vector<Vec3> points = FlatPoints(SideOf(state));
    Geometry* g = PointMesh(points);
    std::vector<int32_t> map(points.size());
    for (auto _ : state) {
        MergeCoincidentVerticesAll(g, nullptr, map.data());
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
    FreeGeometry(g);
}

// The near merge as a scan of the x window: sort by x, compare each vertex
// with every later one closer than the tolerance in x.
void BM_NearMergeWindowScanReference(benchmark::State& state) {
    const std::vector<Vec3> points = FlatPoints(SideOf(state));
    const size_t n = points.size();
    std::vector<size_t> order(n), target(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) order[i] = target[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return points[a].x < points[b].x; });
        for (size_t s = 0; s < n; ++s) {
            const Vec3& p = points[order[s]];
            for (size_t u = s + 1; u < n && std::fabs(points[order[u]].x - p.x) < kCoincidentTolerance; ++u) {
                const Vec3& q = points[order[u]];
                if (std::fabs(p.y - q.y) < kCoincidentTolerance && std::fabs(p.z - q.z) < kCoincidentTolerance)
                    target[order[u]] = target[order[s]];
            }
        }
        benchmark::DoNotOptimize(target.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// The floor: an exact weld with std::sort and std::unique on (point, index).
void BM_SortUniqueWeldReference(benchmark::State& state) {
    const std::vector<Vec3> points = FlatPoints(SideOf(state));
    const size_t n = points.size();
    struct Keyed {
        Vec3 p;
        size_t index;
    };
    std::vector<Keyed> keyed(n);
    std::vector<Vec3> unique(n);
    std::vector<int32_t> map(n);
    auto less = [](const Keyed& a, const Keyed& b) {
        if (a.p.x != b.p.x) return a.p.x < b.p.x;
        if (a.p.y != b.p.y) return a.p.y < b.p.y;
        return a.p.z < b.p.z;
    };
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) keyed[i] = Keyed{points[i], i};
        std::sort(keyed.begin(), keyed.end(), less);
        size_t count = 0;
        for (size_t i = 0; i < n; ++i) {
            if (count == 0 || less(Keyed{unique[count - 1], 0}, keyed[i])) unique[count++] = keyed[i].p;
            map[keyed[i].index] = static_cast<int32_t>(count - 1);
        }
        benchmark::DoNotOptimize(map.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

void BM_ExactWeld(benchmark::State& state) {
    const std::vector<Vec3> points = FlatPoints(SideOf(state));
    for (auto _ : state) {
        state.PauseTiming();
        Geometry* g = PointMesh(points);
        state.ResumeTiming();
        WeldGeometryVertices(g);
        benchmark::DoNotOptimize(g->vertexCount);
        state.PauseTiming();
        FreeGeometry(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

// Outline of the polygon: range 0 a convex circle, 1 a star whose inner
// corners are all reflex.
std::vector<Vec3> Outline(int64_t shape) {
    std::vector<Vec3> points;
    for (int32_t i = 0; i < kPolygonCorners; ++i) {
        const double a = 2 * kPi * i / kPolygonCorners;
        const double r = shape == 0 ? 10.0 : (i % 2 ? 9.0 : 10.0);
        points.push_back(Vec3{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), 0.0f});
    }
    return points;
}

Geometry* OutlineMesh(const std::vector<Vec3>& points) {
    Geometry* g = NewDefaultGeometry();
    int16_t failed = 0;
    g->vertices =
        static_cast<Vec3*>(DynArray::Append(g->vertices, points.data(), static_cast<int32_t>(points.size()), &failed));
    g->vertexCount = DynArray::Count(g->vertices);
    std::vector<int32_t> corners(points.size());
    for (size_t i = 0; i < corners.size(); ++i) corners[i] = static_cast<int32_t>(i);
    AddGeometryPolygon(g, corners.data(), static_cast<int32_t>(corners.size()), nullptr, 0, kPolygonFace, nullptr, 0,
                       nullptr, 0);
    return g;
}

void BM_Triangulate(benchmark::State& state) {
    const std::vector<Vec3> points = Outline(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Geometry* g = OutlineMesh(points);
        state.ResumeTiming();
        TriangulateGeometry(g, 3, nullptr);
        benchmark::DoNotOptimize(g->polygonCount);
        state.PauseTiming();
        FreeGeometry(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPolygonCorners);
}

// The floor: the n - 2 triangles of a fan appended to the same mesh.
void BM_FanAppendReference(benchmark::State& state) {
    const std::vector<Vec3> points = Outline(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Geometry* g = OutlineMesh(points);
        state.ResumeTiming();
        // The same room as the triangulation reserves.
        const int32_t triangles = kPolygonCorners - 2;
        g->polygons = static_cast<uint8_t*>(DynArray::Reserve(g->polygons, g->polygonCount + triangles));
        g->polygonNormals = static_cast<Vec3*>(DynArray::Reserve(g->polygonNormals, g->polygonCount + triangles));
        g->cornerVertexIndices =
            static_cast<int32_t*>(DynArray::Reserve(g->cornerVertexIndices, g->cornerCount + 3 * triangles));
        g->cornerNormalIndices =
            static_cast<int32_t*>(DynArray::Reserve(g->cornerNormalIndices, g->cornerCount + 3 * triangles));
        for (int32_t i = 1; i + 1 < kPolygonCorners; ++i) {
            const int32_t corners[3] = {0, i, i + 1};
            AddGeometryPolygon(g, corners, 3, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
        }
        HidePolygon(g, 0);
        ValidateGeometry(g);
        EnsureGeometryNormalArrays(g);
        benchmark::DoNotOptimize(g->polygonCount);
        state.PauseTiming();
        FreeGeometry(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPolygonCorners);
}

// Adversarial meshes: count copies of one polygon over a handful of vertices.
// Range 0: copies of the triangle (0 1 2); 1: quads over four vertices on one
// line (no normal, nothing to cut); 2: faces (0 1 0 2) that run back over
// their own edges; 3: quads whose four corners share one position.
struct Degenerate {
    std::vector<Vec3> points;
    std::vector<int32_t> corners;
};

Degenerate DegenerateShape(int64_t shape) {
    switch (shape) {
        case 0:
            return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}};
        case 1:
            return {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 3}};
        case 2:
            return {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 0, 2}};
        default:
            return {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {0, 1, 2, 3}};
    }
}

Geometry* DegenerateMesh(const Degenerate& shape, int32_t copies) {
    Geometry* g = NewDefaultGeometry();
    int16_t failed = 0;
    g->vertices = static_cast<Vec3*>(
        DynArray::Append(g->vertices, shape.points.data(), static_cast<int32_t>(shape.points.size()), &failed));
    g->vertexCount = DynArray::Count(g->vertices);
    const int32_t n = static_cast<int32_t>(shape.corners.size());
    for (int32_t k = 0; k < copies; ++k)
        AddGeometryPolygon(g, shape.corners.data(), n, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
    return g;
}

int32_t CopiesOf(const benchmark::State& state) { return static_cast<int32_t>(state.range(1)); }

int64_t CornersOf(const benchmark::State& state) {
    return static_cast<int64_t>(DegenerateShape(state.range(0)).corners.size()) * CopiesOf(state);
}

void BM_WorkingCopyDegenerate(benchmark::State& state) {
    Geometry* g = DegenerateMesh(DegenerateShape(state.range(0)), CopiesOf(state));
    for (auto _ : state) {
        GeometryWorkingCopy* w = BuildGeometryWorkingCopy(g);
        benchmark::DoNotOptimize(w);
        FreeGeometryWorkingCopy(w);
    }
    state.SetItemsProcessed(state.iterations() * CornersOf(state));
    FreeGeometry(g);
}

void BM_TriangulateDegenerate(benchmark::State& state) {
    const Degenerate shape = DegenerateShape(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Geometry* g = DegenerateMesh(shape, CopiesOf(state));
        state.ResumeTiming();
        TriangulateGeometry(g, 3, nullptr);
        benchmark::DoNotOptimize(g->polygonCount);
        state.PauseTiming();
        FreeGeometry(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * CornersOf(state));
}

// The floor: every half-edge of the same mesh paired with an open one of
// the same vertex pair through a std::unordered_map.
void BM_HalfEdgePairingReference(benchmark::State& state) {
    const Degenerate shape = DegenerateShape(state.range(0));
    const int32_t copies = CopiesOf(state);
    const int32_t n = static_cast<int32_t>(shape.corners.size());
    for (auto _ : state) {
        std::unordered_map<uint64_t, int32_t> open;
        std::vector<int32_t> twin(static_cast<size_t>(n) * static_cast<size_t>(copies), -1);
        int32_t h = 0;
        for (int32_t k = 0; k < copies; ++k) {
            for (int32_t c = 0; c < n; ++c, ++h) {
                const uint32_t a = static_cast<uint32_t>(shape.corners[static_cast<size_t>(c)]);
                const uint32_t b = static_cast<uint32_t>(shape.corners[static_cast<size_t>((c + 1) % n)]);
                const uint64_t key = (uint64_t{std::min(a, b)} << 32) | std::max(a, b);
                auto [it, added] = open.try_emplace(key, h);
                if (added) continue;
                twin[static_cast<size_t>(h)] = it->second;
                twin[static_cast<size_t>(it->second)] = h;
                open.erase(it);
            }
        }
        benchmark::DoNotOptimize(twin.data());
    }
    state.SetItemsProcessed(state.iterations() * CornersOf(state));
}

// One face of count corners. Range 0: the corners run round one triangle's
// three vertices again and again; 1: all but the last corner on one line and
// the last off it, so that every ear lies at an end of the line.
Geometry* OneDegenerateFace(int64_t shape, int32_t count) {
    if (shape == 1) {
        std::vector<Vec3> points;
        for (int32_t i = 0; i + 1 < count; ++i) points.push_back(Vec3{static_cast<float>(i), 0.0f, 0.0f});
        points.push_back(Vec3{0.0f, 1.0f, 0.0f});
        return OutlineMesh(points);
    }
    Geometry* g = NewDefaultGeometry();
    const Vec3 points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    int16_t failed = 0;
    g->vertices = static_cast<Vec3*>(DynArray::Append(g->vertices, points, 3, &failed));
    g->vertexCount = DynArray::Count(g->vertices);
    std::vector<int32_t> corners(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) corners[static_cast<size_t>(i)] = i % 3;
    AddGeometryPolygon(g, corners.data(), count, nullptr, 0, kPolygonFace, nullptr, 0, nullptr, 0);
    return g;
}

void BM_TriangulateOneDegenerateFace(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        Geometry* g = OneDegenerateFace(state.range(0), count);
        state.ResumeTiming();
        TriangulateGeometry(g, 3, nullptr);
        benchmark::DoNotOptimize(g->polygonCount);
        state.PauseTiming();
        FreeGeometry(g);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

}  // namespace

// 100 x 100 x 2 = 20,000 and 300 x 300 x 2 = 180,000 vertices in one plane.
BENCHMARK(BM_NearMergeOneX)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortUniqueWeldReference)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactWeld)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NearMergeWindowScanReference)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanAppendReference)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// 50,000 copies of one triangle, then 100,000 faces of each degenerate shape.
BENCHMARK(BM_WorkingCopyDegenerate)
    ->Args({0, 50000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HalfEdgePairingReference)
    ->Args({0, 50000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateDegenerate)
    ->Args({0, 50000})
    ->Args({1, 100000})
    ->Args({2, 100000})
    ->Args({3, 100000})
    ->Unit(benchmark::kMillisecond);
// One face of 100,000 corners round a triangle, and one line of 10,000 and
// 100,000 corners with an apex.
BENCHMARK(BM_TriangulateOneDegenerateFace)
    ->Args({0, 100000})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Unit(benchmark::kMillisecond);
