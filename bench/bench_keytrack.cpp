// KeyTrack::ValueAt on tracks of 2 to 2,000 keys of each interpolation kind,
// against a reference measured in the same run: a binary search
// (std::upper_bound) with linear interpolation over the same keys held in
// plain vectors. A second family sets one key and then reads a value,
// repeated over a track of N keys: for spline tracks every read after an
// edit rebuilds the spline segments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/channels/KeyTrack.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr int32_t kFrameStep = 5;
constexpr int32_t kQueries = 1024;

struct Fixture {
    SceneStateScope sceneState;
    std::unique_ptr<Scene> scene;
    KeyTrack* track = nullptr;
    std::vector<float> frames, values, queries;

    Fixture(int32_t keys, uint32_t kind) {
        scene = std::make_unique<Scene>(nullptr, nullptr);
        const int32_t last = (keys - 1) * kFrameStep;
        scene->movieInfo->SetFrameCount(last + 1, 0, false);
        track = KeyTrack::Create();
        for (int32_t i = 0; i < keys; ++i) {
            const float v = std::sin(static_cast<float>(i) * 0.7f) * 10.0f;
            track->SetKey(i * kFrameStep, v);
            track->SetKeyInterp(i, kind);
            frames.push_back(static_cast<float>(i * kFrameStep));
            values.push_back(v);
        }
        uint32_t seed = 12345;
        for (int32_t q = 0; q < kQueries; ++q) {
            seed = seed * 1103515245u + 12345u;
            queries.push_back(static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * static_cast<float>(last));
        }
        track->ValueAt(0.5f);  // segments built before timing
    }
    ~Fixture() { track->Release(); }
};

void ValueAt(benchmark::State& state, uint32_t kind) {
    Fixture f(static_cast<int32_t>(state.range(0)), kind);
    size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.track->ValueAt(f.queries[q]));
        q = (q + 1) & (kQueries - 1);
    }
}

void BM_ValueAtLinear(benchmark::State& state) { ValueAt(state, kKeyLinear); }
void BM_ValueAtConstant(benchmark::State& state) { ValueAt(state, kKeyConstant); }
void BM_ValueAtSpline(benchmark::State& state) { ValueAt(state, kKeySpline); }

// Reference: binary search and linear interpolation over plain vectors.
void BM_ReferenceBinarySearchLerp(benchmark::State& state) {
    Fixture f(static_cast<int32_t>(state.range(0)), kKeyLinear);
    size_t q = 0;
    for (auto _ : state) {
        const float x = f.queries[q];
        auto it = std::upper_bound(f.frames.begin(), f.frames.end(), x);
        float v;
        if (it == f.frames.begin()) {
            v = f.values.front();
        } else if (it == f.frames.end()) {
            v = f.values.back();
        } else {
            const size_t i = static_cast<size_t>(it - f.frames.begin()) - 1;
            const float t = (x - f.frames[i]) / (f.frames[i + 1] - f.frames[i]);
            v = f.values[i] + t * (f.values[i + 1] - f.values[i]);
        }
        benchmark::DoNotOptimize(v);
        q = (q + 1) & (kQueries - 1);
    }
}

// Set one key, then read a value; over all keys in turn.
void SetThenRead(benchmark::State& state, uint32_t kind) {
    const auto keys = static_cast<int32_t>(state.range(0));
    Fixture f(keys, kind);
    int32_t i = 0;
    for (auto _ : state) {
        f.track->SetKey(i * kFrameStep, f.values[static_cast<size_t>(i)] + 1.0f);
        benchmark::DoNotOptimize(f.track->ValueAt(f.queries[static_cast<size_t>(i) & (kQueries - 1)]));
        i = i + 1 < keys ? i + 1 : 0;
    }
}

void BM_SetThenReadLinear(benchmark::State& state) { SetThenRead(state, kKeyLinear); }
void BM_SetThenReadSpline(benchmark::State& state) { SetThenRead(state, kKeySpline); }

}  // namespace

BENCHMARK(BM_ReferenceBinarySearchLerp)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(BM_ValueAtLinear)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(BM_ValueAtConstant)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(BM_ValueAtSpline)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(BM_SetThenReadLinear)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
BENCHMARK(BM_SetThenReadSpline)->Arg(2)->Arg(20)->Arg(200)->Arg(2000);
