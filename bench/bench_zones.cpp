// Joint bending and smooth scaling of a 50,000-vertex mesh through
// Channel::Deform, in nanoseconds per vertex. The reference, measured in the
// same run over the same vertices, is one MatTransformPoints pass (the work
// of placing the mesh with a single matrix). Every pass starts from the rest
// positions: the deformations copy them into the working array first, the
// reference reads them and writes the working array.
//
// Joint: a jointZ channel whose vertices lie at angles 5 to 85 degrees
// around the joint centre, so that every weight is strictly between 0 and 1
// and every vertex takes the partial-bend path; the part is turned by 30
// degrees against its neighbour. Smooth scale: band weights strictly between
// 0 and 1 along y; the owner scaled by 1.5, its child below it by 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/math/Geometry.h"
#include "engine/math/Matrix4.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/scene/ObjectFactory.h"

namespace {

constexpr int32_t kVertices = 50000;

struct Limb {
    Figure figure{nullptr, nullptr};
    std::unique_ptr<Actor> upper;
    Actor* lower = nullptr;  // child of upper, deleted with it
    Geometry* mesh = nullptr;
    std::vector<Vec3> rest;

    Limb() {
        upper.reset(static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr)));
        lower = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, nullptr, nullptr));
        lower->SetParent(upper.get(), 0, 0, 0, nullptr, 0, 0);
        for (Actor* a : {upper.get(), lower}) {
            a->flags |= kActorBend;
            a->figure = &figure;
        }
        mesh = NewDefaultGeometry();
    }
    ~Limb() {
        delete lower;
        lower = nullptr;
        upper.reset();
        FreeGeometry(mesh);
    }
    void SetMesh(const std::vector<Vec3>& points) {
        rest = points;
        mesh->vertices = static_cast<Vec3*>(DynArray::Resize(mesh->vertices, kVertices));
        std::memcpy(mesh->vertices, points.data(), sizeof(Vec3) * points.size());
        mesh->vertexCount = kVertices;
        lower->geometry = mesh;
    }
};

void SetRate(benchmark::State& state) {
    // Seconds per vertex, shown with its SI prefix (50n: 50 ns).
    state.counters["time_per_vertex"] =
        benchmark::Counter(kVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<Vec3> ArcPoints() {
    std::vector<Vec3> points(kVertices);
    for (int32_t i = 0; i < kVertices; ++i) {
        const double a = (5.0 + 80.0 * (i + 0.5) / kVertices) * kDegToRad;
        const float r = 0.05f + 0.1f * static_cast<float>(i % 7);
        points[static_cast<size_t>(i)] = Vec3{r * static_cast<float>(std::cos(a)), r * static_cast<float>(std::sin(a)),
                                              0.01f * static_cast<float>(i % 11)};
    }
    return points;
}

std::vector<Vec3> BandPoints() {
    std::vector<Vec3> points(kVertices);
    for (int32_t i = 0; i < kVertices; ++i)
        points[static_cast<size_t>(i)] =
            Vec3{0.1f * static_cast<float>(i % 13), 0.01f + 0.98f * (static_cast<float>(i) + 0.5f) / static_cast<float>(kVertices), 0.05f * static_cast<float>(i % 5)};
    return points;
}

void BM_JointDeform(benchmark::State& state) {
    Limb limb;
    limb.SetMesh(ArcPoints());
    auto* joint = static_cast<JointChannel*>(CreateObjectByType(kJointChannelCode, nullptr, nullptr));
    limb.lower->AddChannel(joint, 0);
    const Vec3 centre{};
    joint->InitJoint(limb.upper.get(), "jointZ", 1, kKindJointZ, limb.lower, kChannelHidden, limb.mesh, &centre, 270,
                     180, 90, 0, 0, 0.1f);
    int32_t partial = 0;
    for (int32_t i = 0; i < kVertices; ++i) partial += joint->weights[i] > 0.0f && joint->weights[i] < 1.0f;
    Matrix4 turn;
    MatRotateAxis('z', 30.0 * kDegToRad, turn);
    limb.lower->worldMatrix = turn;
    limb.lower->vertexWorldMatrix = turn;
    MatInvert(4, turn.m, limb.lower->inverseVertexWorldMatrix.m);
    std::vector<Vec3> work(kVertices);
    for (auto _ : state) {
        std::memcpy(work.data(), limb.rest.data(), sizeof(Vec3) * kVertices);
        joint->Deform(work.data(), kVertices, nullptr);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
    state.counters["partial_weights"] = partial;
}

void BM_SmoothScaleDeform(benchmark::State& state) {
    Limb limb;
    limb.SetMesh(BandPoints());
    // The smooth-scale channel sits in the upper part; the lower is its
    // child below.
    limb.lower->geometry = nullptr;
    limb.upper->geometry = limb.mesh;
    limb.upper->origin = Vec3{0, 0, 0};
    limb.lower->origin = Vec3{0, 1, 0};
    MatScale(1.5f, 1.5f, 1.5f, limb.upper->geometryMatrix);
    auto* smooth = static_cast<SmoothScaleChannel*>(CreateObjectByType(kSmoothScaleChannelCode, nullptr, nullptr));
    limb.upper->AddChannel(smooth, 0);
    const Vec3 centre{};
    smooth->InitSmoothScale(limb.lower, "smoothScaleY", 1, kKindSmoothScale, limb.upper.get(), kChannelHidden,
                            limb.mesh, &centre, 1, 0.0f, 1.0f, 1.0f, 2.0f);
    int32_t partial = 0;
    for (int32_t i = 0; i < kVertices; ++i) partial += smooth->weights[i] > 0.0f && smooth->weights[i] < 1.0f;
    std::vector<Vec3> work(kVertices);
    for (auto _ : state) {
        std::memcpy(work.data(), limb.rest.data(), sizeof(Vec3) * kVertices);
        smooth->Deform(work.data(), kVertices, nullptr);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
    state.counters["partial_weights"] = partial;
}

void BM_MatTransformPoints(benchmark::State& state) {
    const std::vector<Vec3> rest = ArcPoints();
    std::vector<Vec3> work(kVertices);
    Matrix4 m;
    MatRotateAxis('z', 30.0 * kDegToRad, m);
    MatPostTranslate(m, 0.1f, 0.2f, 0.3f, m);
    for (auto _ : state) {
        MatTransformPoints(rest.data(), work.data(), kVertices, m);
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}

BENCHMARK(BM_JointDeform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothScaleDeform)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatTransformPoints)->Unit(benchmark::kMicrosecond);

}  // namespace
