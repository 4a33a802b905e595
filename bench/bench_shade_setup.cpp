// Set-up rate of the shade-table rasteriser: triangles per second through
// its untextured polygon operation with an empty span, against the Gouraud
// set-up with an empty span in the same run; and whole small triangles
// (8 to 32 pixels high) per second with the chosen shade spans on a 32-bit
// target. items_per_second is triangles per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/SpanFamilies.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

namespace {

constexpr int32_t kSide = 256;
constexpr int32_t kTriangles = 64;

// Returns the end row at once, as though the rows were done, and writes no pixel, so a run that
// uses it times the set-up around the span.
int32_t SkipSpan(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

// The three arrays run in step: triangle i owns entries 3i to 3i + 2 of each, so one index triple
// serves points, shade coordinates and colours.
struct Scene {
    std::vector<RasterPoint> points;
    std::vector<RasterShadeCoord> shade;
    std::vector<RasterColor> colours;
    Scene() {
        for (int32_t i = 0; i < kTriangles; ++i) {
            const float x = static_cast<float>((i * 37) % 200 + 10);
            const float y = static_cast<float>((i * 53) % 200 + 10);
            // Heights run from 8 to 32. The other corners scale with h, so the winding is the same
            // throughout and the area is 0.41 * h * h: i = 1 gives h = 9 and about 33 pixels.
            const float h = static_cast<float>(8 + i % 25);
            points.push_back({x, y, 0.5f});
            points.push_back({x + h * 0.9f, y + h * 0.4f, 0.6f});
            points.push_back({x + h * 0.2f, y + h, 0.7f});
            for (int32_t k = 0; k < 3; ++k) {
                shade.push_back({0.1f * static_cast<float>(k + 1), 0.2f * static_cast<float>(k + 1)});
                colours.push_back({0.2f, 0.4f * static_cast<float>(k), 0.6f});
            }
        }
    }
};

// Both images are laid over the vectors' memory, so neither vector may be resized while the rig is
// in use.
struct ShadeRig {
    std::vector<uint32_t> colour = std::vector<uint32_t>(kSide * kSide);
    std::vector<uint32_t> table = std::vector<uint32_t>(256 * 256, 0x00806040u);
    ImageDescriptor target;
    ShadedTextureRasterizer r;
    ShadeRig() {
        // Registration fills the span tables, so it precedes ChooseSpans, which runs last, once
        // target, flags and shade image are set.
        RegisterSpanFamilies();
        target.Init(reinterpret_cast<uint8_t*>(colour.data()), kSide * 4, kSide, kSide, 32, 32, 4, 1, 0);
        r.SetTarget(&target);
        r.SetClipRectFrom(nullptr);
        r.rasterFlags = kRasterColorWrite;
        r.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
        r.ChooseSpans();
    }
};

void ShadeSetupEmptySpan(benchmark::State& state) {
    const Scene scene;
    ShadeRig rig;
    // Replaces the span the rig's constructor chose, so it has to follow the construction.
    rig.r.currentSpan = &SkipSpan;
    for (auto _ : state)
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const uint32_t tri[3] = {3 * i, 3 * i + 1, 3 * i + 2};
            rig.r.DrawShadedPolygon(scene.points.data(), scene.shade.data(), tri, nullptr, 3);
        }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(ShadeSetupEmptySpan);

// Uses the same points and target size as the shade run, with colours in place of shade
// coordinates. The span is set by hand, so no families are registered here.
void GouraudSetupEmptySpan(benchmark::State& state) {
    const Scene scene;
    std::vector<uint32_t> colour(kSide * kSide);
    ImageDescriptor target;
    target.Init(reinterpret_cast<uint8_t*>(colour.data()), kSide * 4, kSide, kSide, 32, 32, 4, 1, 0);
    GouraudSpanRasterizer r;
    r.SetTarget(&target);
    r.SetClipRectFrom(nullptr);
    r.currentSpan = &SkipSpan;
    for (auto _ : state)
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const uint32_t tri[3] = {3 * i, 3 * i + 1, 3 * i + 2};
            r.DrawPolygon(scene.points.data(), scene.colours.data(), tri, nullptr, 3);
        }
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(GouraudSetupEmptySpan);

// Keeps the span from ChooseSpans, so the time covers set-up and pixels together. The target isn't
// cleared between passes.
void ShadeSmallTriangles(benchmark::State& state) {
    const Scene scene;
    ShadeRig rig;
    for (auto _ : state)
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const uint32_t tri[3] = {3 * i, 3 * i + 1, 3 * i + 2};
            rig.r.DrawShadedPolygon(scene.points.data(), scene.shade.data(), tri, nullptr, 3);
        }
    benchmark::DoNotOptimize(rig.colour.data());
    state.SetItemsProcessed(state.iterations() * kTriangles);
}
BENCHMARK(ShadeSmallTriangles);

}  // namespace
