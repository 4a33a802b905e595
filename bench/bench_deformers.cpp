// One frame of the deformer props over a 20,000-vertex mesh, in nanoseconds
// per vertex: the magnet in per-vertex and in whole mode, and the wave with
// turbulence and all three waveforms. The reference, measured in the same
// run over the same vertices, is one MatTransformPoints pass. Every pass
// starts from the rest positions copied into the working array.
//
// The magnet is turned by 30 degrees about y and moved by (0, 0.5, 0) away
// from its base prop; the weights run from 0 to 1 over the mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/DeformerProps.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/scene/ObjectFactory.h"

namespace {

constexpr int32_t kVertices = 20000;

std::vector<Vec3> GridPoints() {
    std::vector<Vec3> points(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
        points[static_cast<size_t>(i)] = Vec3{0.01f * static_cast<float>(i % 100), 0.01f * static_cast<float>(i / 100 % 200),
                                              0.05f * static_cast<float>(i % 7)};
    return points;
}

std::vector<float> RampWeights() {
    std::vector<float> weights(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
        weights[static_cast<size_t>(i)] = (static_cast<float>(i) + 0.5f) / static_cast<float>(kVertices);
    return weights;
}

void SetRate(benchmark::State& state) {
    // Seconds per vertex, shown with its SI prefix (50n: 50 ns).
    state.counters["time_per_vertex"] =
        benchmark::Counter(kVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class T>
T* Make(TypeCode code) {
    return static_cast<T*>(CreateObjectByType(code, nullptr, nullptr));
}

// Target, base prop and magnet; deleting the target releases the others.
struct MagnetRig {
    Actor* target = Make<Actor>(kBodyPartCode);
    BaseProp* base = Make<BaseProp>(kBasePropCode);
    MagnetDeformerProp* magnet = Make<MagnetDeformerProp>(kMagnetDeformerPropCode);

    MagnetRig() {
        base->InitBaseProp();
        base->CreateDefaultChannels();
        base->SetParent(target, 0, 0, 0, nullptr, 0, 0);
        magnet->InitMagnet();
        magnet->CreateDefaultChannels();
        magnet->SetParent(base, 0, 0, 0, nullptr, 0, 0);
        magnet->SetBaseProp(base);
        magnet->FindChannelByKind(2)->SetValue(30.0f);
        magnet->FindChannelByKind(5)->SetValue(0.5f);
        Actor::UpdateSubtree(target);
    }
    ~MagnetRig() {
        delete magnet;
        delete base;
        delete target;
    }
};

void RunMagnet(benchmark::State& state, bool perVertex) {
    MagnetRig rig;
    rig.magnet->transformPerVertex = perVertex ? 1 : 0;
    const std::vector<Vec3> rest = GridPoints();
    const std::vector<float> weights = RampWeights();
    std::vector<Vec3> work(kVertices);
    for (auto _ : state) {
        std::memcpy(work.data(), rest.data(), sizeof(Vec3) * kVertices);
        rig.magnet->Deform(work.data(), kVertices, 0.8f, nullptr, weights.data(), rig.target, nullptr);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

void BM_MagnetPerVertex(benchmark::State& state) { RunMagnet(state, true); }
void BM_MagnetWhole(benchmark::State& state) { RunMagnet(state, false); }

void BM_WaveTurbulence(benchmark::State& state) {
    Actor* target = Make<Actor>(kBodyPartCode);
    auto* wave = Make<WaveDeformerProp>(kWaveDeformerPropCode);
    wave->InitDefaults();
    wave->CreateParameters();
    wave->ApplyChannelTransforms();
    wave->turbulence = 0.5f;
    wave->squareWeight = 0.25f;
    wave->triangularWeight = 0.5f;
    wave->sinusoidalWeight = 1.0f;
    wave->frequencyNoise = 0.3f;
    wave->amplitudeNoise = 0.2f;
    wave->stretch = 0.25f;
    const std::vector<Vec3> rest = GridPoints();
    const std::vector<float> weights = RampWeights();
    std::vector<Vec3> work(kVertices);
    for (auto _ : state) {
        std::memcpy(work.data(), rest.data(), sizeof(Vec3) * kVertices);
        wave->Deform(work.data(), kVertices, 1.0f, nullptr, weights.data(), target, nullptr);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
    delete wave;
    delete target;
}

void BM_MatTransformPoints(benchmark::State& state) {
    const std::vector<Vec3> rest = GridPoints();
    std::vector<Vec3> work(kVertices);
    Matrix4 m;
    MatRotateAxis('y', 30.0 * kDegToRad, m);
    MatPostTranslate(m, 0.0f, 0.5f, 0.0f, m);
    for (auto _ : state) {
        std::memcpy(work.data(), rest.data(), sizeof(Vec3) * kVertices);
        MatTransformPoints(work.data(), work.data(), kVertices, m);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

BENCHMARK(BM_MagnetPerVertex)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MagnetWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WaveTurbulence)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatTransformPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
