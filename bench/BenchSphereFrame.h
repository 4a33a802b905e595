// The draw-pipelines benchmark's frame: a 100,000-triangle lit sphere drawn
// into a 640 x 480 32-bit frame with a depth buffer (clear, transform,
// shading, culling and fill), shared with the benchmarks that measure
// against it.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "render/context/RenderContext.h"
#include "render/image/DibImage.h"

namespace bench_sphere {

constexpr int32_t kWidth = 640, kHeight = 480;
constexpr int32_t kSlices = 250, kStacks = 200;  // 2 x 250 x 200 = 100,000 triangles
constexpr float kFocal = 600.0f, kDistance = 3.0f;

struct SphereMesh {
    std::vector<float> positions, normals;
    std::vector<uint32_t> triangles;
};

// A unit sphere of kStacks rings of kSlices quads; the normal is the
// position. Wound so that the outside faces the viewer in both renderers.
inline const SphereMesh& Sphere() {
    static const SphereMesh mesh = [] {
        SphereMesh m;
        constexpr double kPi = 3.14159265358979323846;
        for (int32_t i = 0; i <= kStacks; ++i) {
            const double polar = kPi * i / kStacks;
            for (int32_t j = 0; j <= kSlices; ++j) {
                const double around = 2.0 * kPi * j / kSlices;
                const auto x = static_cast<float>(std::sin(polar) * std::cos(around));
                const auto y = static_cast<float>(std::cos(polar));
                const auto z = static_cast<float>(std::sin(polar) * std::sin(around));
                m.positions.insert(m.positions.end(), {x, y, z});
                m.normals.insert(m.normals.end(), {x, y, z});
            }
        }
        for (uint32_t i = 0; i < kStacks; ++i)
            for (uint32_t j = 0; j < kSlices; ++j) {
                const uint32_t a = i * (kSlices + 1) + j, b = a + kSlices + 1;
                m.triangles.insert(m.triangles.end(), {a, a + 1, b, a + 1, b + 1, b});
            }
        return m;
    }();
    return mesh;
}

inline void ReportFrames(benchmark::State& state) {
    state.counters["triangles"] = static_cast<double>(Sphere().triangles.size() / 3);
}

// The render context's frame: kDistance ahead, kFocal pixels a unit at
// depth 1, one light from the upper left in front.
inline void DrawFrame(benchmark::State& state, int32_t mode) {
    const SphereMesh& m = Sphere();
    RenderContext* context = new RenderContext;
    DibImage* image = new DibImage(kWidth, kHeight, 32, 1, 0);
    if (!image->valid || !context->SetColorTarget(&image->descriptor) || !context->CreateDepthBuffer()) {
        state.SkipWithError("no frame");
    } else {
        context->SetDepthScale(1.0f);
        context->SetShadingModel(3);
        const float light[3] = {-0.48f, 0.64f, -0.6f};
        context->SetLightDirection(0, light);
        context->SetSpecular(10.0f, 0.0f);
        const float colour[3] = {0.9f, 0.55f, 0.2f};
        context->SetDefaultVertexColor(colour);
        context->SetDisplayMode(mode);
        const auto n = static_cast<int32_t>(m.positions.size() / 3);
        context->SetVertexSource(m.positions.data(), 3, n);
        context->SetNormalSource(m.normals.data(), 3, n);
        const Matrix4 view{{kFocal, 0, 0, 0, 0, -kFocal, 0, 0, 0, 0, 0, 1, 0, 0, 0, kDistance}};
        const Matrix4 identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        const auto count = static_cast<int32_t>(m.triangles.size());
        bool ok = true;
        for (auto _ : state) {
            context->Clear(nullptr);
            ok = context->SetObjectTransform(view, Vec3{1, 1, 1}, Vec3{320, 240, 0}, false) && ok;
            context->SetLightTransform(identity);
            ok = context->DrawTriangleList(m.triangles.data(), count, nullptr) && ok;
            benchmark::ClobberMemory();
        }
        // The sphere covers the centre; the corner keeps the background.
        uint8_t centre[4], corner[4];
        image->GetPixel(kWidth / 2, kHeight / 2, centre);
        image->GetPixel(0, 0, corner);
        if (!ok || std::memcmp(centre, corner, 3) == 0) state.SkipWithError("the frame failed");
    }
    ReportFrames(state);
    delete image;
    context->Release();
}

}  // namespace bench_sphere
