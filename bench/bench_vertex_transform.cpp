// The vertex transform: RenderContext::SetObjectTransform over 1,000,000
// vertices in perspective (eye space, projection, near test and per-vertex
// floats), against a plain loop of the same 4 x 4 row-vector multiply and
// divide measured in the same run. items_per_second is vertices per second;
// ns_per_vertex is its inverse in nanoseconds (the console shows it with
// the unit "s").
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/BenchPerVertex.h"
#include "render/context/RenderContext.h"

namespace {

constexpr int32_t kVertices = 1000000;

const std::vector<float>& Points() {
    static const std::vector<float> points = [] {
        std::mt19937 random(101);
        std::uniform_real_distribution<float> xy(-1.0f, 1.0f), z(2.0f, 10.0f);
        std::vector<float> p(3 * static_cast<size_t>(kVertices));
        for (size_t i = 0; i < p.size(); i += 3) {
            p[i] = xy(random);
            p[i + 1] = xy(random);
            p[i + 2] = z(random);
        }
        return p;
    }();
    return points;
}

// A turn about y with w = z: a camera's view of the points.
const Matrix4 kView{{0.8f, 0.0f, -0.6f, -0.6f, 0.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.0f, 0.8f, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f}};

void SetObjectTransformPerspective(benchmark::State& state) {
    RenderContext* context = new RenderContext;
    const std::vector<float>& points = Points();
    context->SetVertexSource(points.data(), 3, kVertices);
    const Vec3 scale{320.0f, -240.0f, 1.0f}, offset{320.0f, 240.0f, 0.0f};
    bool ok = true;
    for (auto _ : state) {
        ok = context->SetObjectTransform(kView, scale, offset, false) && ok;
        benchmark::ClobberMemory();
    }
    if (!ok) state.SkipWithError("the transform failed");
    ReportPerVertex(state, kVertices);
    context->Release();
}
BENCHMARK(SetObjectTransformPerspective)->Unit(benchmark::kMillisecond);

// Reference: points times the matrix, then x and y over w.
void PlainRowVectorTransform(benchmark::State& state) {
    const std::vector<float>& points = Points();
    std::vector<float> out(points.size());
    const float* m = kView.m;
    for (auto _ : state) {
        PlainRowVectorTransformLoop(points.data(), points.size(), m, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportPerVertex(state, kVertices);
}
BENCHMARK(PlainRowVectorTransform)->Unit(benchmark::kMillisecond);

}  // namespace
