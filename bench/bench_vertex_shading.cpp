// Vertex shading: ShadeVerticesAlways (shading model 3) over 100,000
// vertices with three lights (directional, point, spot) and the specular
// term on, against a plain loop that computes the same dot products with
// std::sqrt normalisation, measured in the same run. ns_per_vertex is the
// time per vertex in nanoseconds (the console shows it with the unit "s").
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchPerVertex.h"
#include "render/context/RenderContext.h"
#include "render/pipeline/VertexShading.h"

namespace {

// Shades one generated mesh in two ways, through a RenderContext and through a hand-written loop,
// and reports the time per vertex of each. Both sides take their points and normals from
// Vertices() and their lights from kLights, so a change there reaches both. The context is set up
// once and its colour function then called in the timed loop, while the plain loop writes to a
// buffer of its own.
constexpr int32_t kVertices = 100000;

// Packed x, y, z triples without padding: vertex i starts at element 3 * i in both vectors.
struct Mesh {
    std::vector<float> positions;
    std::vector<float> normals;
};

// The static is filled on the first call and shared afterwards. Both benchmarks call this before
// their timed loops, so generating the mesh is not measured, and the fixed seed repeats the same
// data within one standard library.
const Mesh& Vertices() {
    static const Mesh mesh = [] {
        std::mt19937 random(102);
        std::uniform_real_distribution<float> xy(-1.0f, 1.0f), z(2.0f, 10.0f), angle(0.0f, 6.2831853f);
        Mesh m;
        m.positions.reserve(3 * static_cast<size_t>(kVertices));
        m.normals.reserve(3 * static_cast<size_t>(kVertices));
        for (int32_t i = 0; i < kVertices; ++i) {
            m.positions.insert(m.positions.end(), {xy(random), xy(random), z(random)});
            // b stays within a quarter turn, so the normal has unit length and a z of -cos(b),
            // which is zero or less: it faces the lights. b = 0 gives (0, 0, -1).
            const float a = angle(random), b = angle(random) * 0.25f;
            m.normals.insert(m.normals.end(), {std::cos(a) * std::sin(b), std::sin(a) * std::sin(b), -std::cos(b)});
        }
        return m;
    }();
    return mesh;
}

// Type 0 is the directional light, for which the plain loop reads no position. The direction
// points from the mesh to the light, against the way the light shines.
struct BenchLight {
    int32_t type;
    float direction[3];
    float position[3];
};

// Directional, point and spot, each facing the mesh (towards -z).
constexpr BenchLight kLights[3] = {
    {0, {0.3f, 0.4f, -0.866f}, {0.0f, 0.0f, 0.0f}},
    {kLightPoint, {0.0f, 0.0f, -1.0f}, {1.0f, 1.0f, -2.0f}},
    {kLightSpot, {0.0f, 0.0f, -1.0f}, {0.0f, 0.0f, -3.0f}},
};
constexpr float kView[3] = {0.0f, 0.0f, 1.0f};
constexpr float kGrey[3] = {0.6f, 0.6f, 0.6f};

void ShadeVerticesAlwaysThreeLights(benchmark::State& state) {
    RenderContext* context = new RenderContext;
    const Mesh& mesh = Vertices();
    context->SetVertexSource(mesh.positions.data(), 3, kVertices);
    context->SetNormalSource(mesh.normals.data(), 3, kVertices);
    const Matrix4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const Vec3 one{1.0f, 1.0f, 1.0f}, zero{};
    // The && stops at the first failure, and the loop below then leaves the lights alone.
    bool ok = context->SetObjectTransform(identity, one, zero, false) && context->SetLightCount(3);
    for (int32_t i = 0; ok && i < 3; ++i) {
        context->ResetLight(i);
        context->SetLightKind(i, kLights[i].type);
        context->SetLightDirection(i, kLights[i].direction);
        context->SetLightPosition(i, kLights[i].position);
    }
    context->SetLightTransform(identity);
    context->SetViewDirection(kView);
    context->SetSpecular(10.0f, 1.0f);
    context->SetShadingModel(3);
    for (auto _ : state) {
        // Calls through the pointer held by the context, so only the shading is timed and not the
        // setup above.
        context->shading.lighting.colorFunction(context, nullptr, kVertices, kGrey);
        benchmark::ClobberMemory();
    }
    // Marks the run as failed without returning, so that Release below is still reached.
    if (!ok) state.SkipWithError("the context could not be set up");
    ReportPerVertex(state, kVertices);
    context->Release();
}
BENCHMARK(ShadeVerticesAlwaysThreeLights)->Unit(benchmark::kMillisecond);

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Reference: per vertex and light the vector to the light normalised with
// std::sqrt, the diffuse dot product, the spot cosine, the reflection
// against the view and the same rational highlight.
void PlainSqrtLighting(benchmark::State& state) {
    const Mesh& mesh = Vertices();
    std::vector<float> out(mesh.positions.size());
    // Repeats the first value given to SetSpecular; change the two together.
    const float k = 10.0f;
    for (auto _ : state) {
        for (size_t v = 0; v < static_cast<size_t>(kVertices); ++v) {
            const float* p = &mesh.positions[3 * v];
            const float* n = &mesh.normals[3 * v];
            float diffuse = 0.0f, spec = 0.1f;
            for (const BenchLight& light : kLights) {
                float L[3] = {light.direction[0], light.direction[1], light.direction[2]};
                float weight = 1.0f;
                if (light.type != 0) {
                    for (int32_t c = 0; c < 3; ++c) L[c] = light.position[c] - p[c];
                    // The lights lie at z -2 and -3 and the vertices at z 2 or more, so the length
                    // is at least 4 and never zero. The inverse length also serves as the falloff:
                    // a distance of 5 gives a weight of 0.2.
                    const float r = 1.0f / std::sqrt(Dot(L, L));
                    for (float& c : L) c *= r;
                    weight = r;
                    if (light.type == kLightSpot) {
                        const float cosine = Dot(light.direction, L);
                        if (cosine < 0.5f) continue;
                        if (cosine < 0.8f) {
                            // Maps cosines from 0.5 to 0.8 onto 0 to 1, so the cubed ramp meets
                            // the full weight without a step. A cosine of 0.65 gives t = 0.5 and
                            // an eighth of the weight.
                            const float t = (cosine - 0.5f) * 3.3333333f;
                            weight *= t * t * t;
                        }
                    }
                }
                const float d = Dot(n, L);
                // A light behind the surface adds neither diffuse nor highlight. Written as a
                // negation, the test also skips a NaN.
                if (!(d > 0.0f)) continue;
                diffuse += d * weight * 0.9f;
                const float reflected[3] = {L[0] - 2.0f * d * n[0], L[1] - 2.0f * d * n[1], L[2] - 2.0f * d * n[2]};
                const float e = Dot(reflected, kView);
                // Equals k * (1 - e) + e, so the highlight narrows as k grows. With k = 10, e = 1
                // gives e / q = 1, while e = 0.5 gives 0.5 / 5.5, about 0.09.
                const float q = k - e * k + e;
                if (e > 0.0f && q > 0.0f) spec += 1.8f * 0.7f * e / q * weight;
            }
            for (size_t c = 0; c < 3; ++c) {
                // The grey scales the diffuse sum only; the highlight is added equally to all
                // three channels before clamping.
                const float lit = diffuse * kGrey[c] + spec;
                out[3 * v + c] = lit < kShadeChannelLow ? kShadeChannelLow : lit > kShadeChannelHigh ? kShadeChannelHigh : lit;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    ReportPerVertex(state, kVertices);
}
BENCHMARK(PlainSqrtLighting)->Unit(benchmark::kMillisecond);

}  // namespace
