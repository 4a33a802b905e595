// Actor::BuildWeldMap between two meshes of N vertices each (Arg), in
// milliseconds per map, for two shapes:
// - seam: two tubes of 400 vertices per ring, widening ring by ring, that
//   share their end ring, so vertices spread along x and only the seam
//   matches;
// - flat: two grids in the y-z plane (every x equal) that share one row, so
//   the x sort separates nothing.
// References measured in the same run: the walk over the x-sorted records
// (FindCoincidentVertex from the last match, as the map builder would do
// without its grid), on the same shapes; the callback sort alone, as the
// builder runs it; and std::sort of the (x, index) records, the floor of any
// sort-based search. The walk is quadratic on both shapes: on the flat one
// every record shares the x run, and on the seam one the walk starts from
// the last match's vertex index taken as a sorted position, which lies
// anywhere in the array, so each search crosses a large part of it. The
// flat walk therefore runs on smaller meshes only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/SortWithCallbacks.h"
#include "engine/actors/WeldMaps.h"
#include "engine/figures/Props.h"
#include "engine/math/Geometry.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kRing = 400;

enum Shape { kSeam = 0, kFlat = 1 };

// N vertices of the upper (or lower) part; the first ring/row is the seam.
std::vector<Vec3> Points(Shape shape, int32_t n, bool lower) {
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(n));
    const float side = lower ? -1.0f : 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t row = i / kRing;
        const int32_t column = i % kRing;
        const float along = side * 0.01f * static_cast<float>(row);
        if (shape == kSeam) {
            // The radius changes from ring to ring, as along a limb.
            const double angle = 6.283185307179586 * (column + 0.25) / kRing;
            const double radius = 0.1 + 0.0001 * row;
            points.push_back(Vec3{static_cast<float>(radius * std::cos(angle)), along,
                                  static_cast<float>(radius * std::sin(angle))});
        } else {
            points.push_back(Vec3{0.0f, along, 0.001f * static_cast<float>(column)});
        }
    }
    return points;
}

Geometry* Mesh(const std::vector<Vec3>& points) {
    Geometry* g = NewGeometry(32);
    int16_t failed = 0;
    g->vertices = DynArray::AppendOf(g->vertices, points.data(), static_cast<int32_t>(points.size()), &failed);
    g->vertexCount = static_cast<int32_t>(points.size());
    return g;
}

// The (x, index) records of the partner's vertices, unsorted.
void FillKeys(std::vector<WeldKey>& keys, const std::vector<Vec3>& theirs) {
    for (size_t j = 0; j < theirs.size(); ++j) keys[j] = WeldKey{theirs[j].x, static_cast<int32_t>(j)};
}

struct Pair {
    SceneStateScope sceneState;
    ActorStateScope actorState;
    Scene scene{nullptr, nullptr};
    Prop* upper = new Prop(kPropCode, &scene, nullptr);
    Prop* lower = new Prop(kPropCode, &scene, nullptr);

    Pair(Shape shape, int32_t n) {
        upper->geometry = Mesh(Points(shape, n, false));
        lower->geometry = Mesh(Points(shape, n, true));
    }
    ~Pair() {
        delete upper;
        delete lower;
    }
};

void BM_BuildWeldMap(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto n = static_cast<int32_t>(state.range(1));
    Pair pair(shape, n);
    for (auto _ : state) {
        pair.upper->BuildWeldMap(pair.lower);
        benchmark::DoNotOptimize(pair.upper->weldMaps[0]);
    }
    int32_t matched = 0;
    for (int32_t i = 0; i < n; ++i) matched += pair.upper->weldMaps[0][i] >= 0;
    state.counters["matched"] = matched;
}

// The sort and the walk from the last match, without the grid.
void BM_SortedWalkReference(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto n = static_cast<int32_t>(state.range(1));
    const std::vector<Vec3> mine = Points(shape, n, false);
    const std::vector<Vec3> theirs = Points(shape, n, true);
    std::vector<WeldKey> keys(static_cast<size_t>(n));
    std::vector<int32_t> map(static_cast<size_t>(n));
    for (auto _ : state) {
        FillKeys(keys, theirs);
        SortWithCallbacks(static_cast<uint32_t>(n), CompareWeldKeys, SwapWeldKeys, keys.data());
        int32_t start = 0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t r = FindCoincidentVertex(keys.data(), start, theirs.data(), mine[static_cast<size_t>(i)], n);
            map[static_cast<size_t>(i)] = r;
            if (r != -1) start = r;
        }
        benchmark::DoNotOptimize(map.data());
    }
}

// The sort alone, as the map builder runs it.
void BM_CallbackSortReference(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto n = static_cast<int32_t>(state.range(1));
    const std::vector<Vec3> theirs = Points(shape, n, true);
    std::vector<WeldKey> keys(static_cast<size_t>(n));
    for (auto _ : state) {
        FillKeys(keys, theirs);
        SortWithCallbacks(static_cast<uint32_t>(n), CompareWeldKeys, SwapWeldKeys, keys.data());
        benchmark::DoNotOptimize(keys.data());
    }
}

void BM_StdSortReference(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const auto n = static_cast<int32_t>(state.range(1));
    const std::vector<Vec3> theirs = Points(shape, n, true);
    std::vector<WeldKey> keys(static_cast<size_t>(n));
    for (auto _ : state) {
        FillKeys(keys, theirs);
        std::sort(keys.begin(), keys.end(), [](const WeldKey& a, const WeldKey& b) { return a.x < b.x; });
        benchmark::DoNotOptimize(keys.data());
    }
}

}  // namespace

BENCHMARK(BM_BuildWeldMap)->Args({kSeam, 100000})->Args({kFlat, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedWalkReference)
    ->Args({kSeam, 100000})
    ->Args({kFlat, 5000})
    ->Args({kFlat, 10000})
    ->Args({kFlat, 20000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallbackSortReference)->Args({kSeam, 100000})->Args({kFlat, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortReference)->Args({kSeam, 100000})->Args({kFlat, 100000})->Unit(benchmark::kMillisecond);
