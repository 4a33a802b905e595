// Fill rate of the flat, Gouraud and ramp spans on 640 x 480 quads drawn as two
// triangles, against memset of the same bytes (32 and 16 bits) and memcpy,
// measured in the same run; and the set-up rate of 10-pixel triangles.
// items_per_second is pixels (or triangles) per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "render/raster/FlatSpans.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/GouraudSpans.h"
#include "render/raster/RampSpanRasterizer.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
// Widened to 64 bits before multiplying, so that byte sizes and items-per-run products are
// computed in int64_t. 640 x 480 gives 307,200 pixels a frame.
constexpr int64_t kPixels = int64_t{kWidth} * kHeight;

// One render target with its rasteriser. The rasteriser gets a raw pointer into depth, and the
// descriptor is set up on colour's storage, so neither vector may be resized, nor a Frame copied,
// while drawing goes on.
struct Frame {
    std::vector<uint8_t> colour;
    std::vector<int32_t> depth;
    ImageDescriptor descriptor;
    GouraudSpanRasterizer rasterizer;

    Frame(int32_t bits, uint32_t flags, uint32_t opacity)
        : colour(static_cast<size_t>(kPixels * bits / 8)), depth(static_cast<size_t>(kPixels), 0) {
        // The row step is in bytes: 640 * 32 / 8 = 2560 at 32 bits, 1280 at 16.
        descriptor.Init(colour.data(), kWidth * bits / 8, kWidth, kHeight, bits, bits, bits / 8, 1, 0);
        rasterizer.SetTarget(&descriptor);
        rasterizer.SetClipRectFrom(nullptr);
        rasterizer.depthBuffer = depth.data();
        rasterizer.rasterFlags = flags;
        rasterizer.opacity = opacity;
    }
};

// The corners lie on the frame's outer edges and the two triangles share the diagonal from corner
// 0 to corner 2. Together they cover the frame once, which is why a pass counts as kPixels items.
const RasterPoint kQuad[] = {{0, 0, 0.5f}, {kWidth, 0, 0.5f}, {kWidth, kHeight, 0.6f}, {0, kHeight, 0.6f}};
const uint32_t kUpper[] = {0, 1, 2}, kLower[] = {0, 2, 3};
const RasterColor kColours[] = {{0.2f, 0.3f, 0.4f}, {0.8f, 0.3f, 0.4f}, {0.5f, 0.9f, 0.1f}, {0.1f, 0.1f, 0.9f}};

void FlatOpaqueNoDepth32(benchmark::State& state) {
    Frame f(32, 2, 256);
    // The qualified calls pick the base class's flat versions; unqualified ones would reach the
    // Gouraud versions of the derived rasteriser. The spans are chosen once, outside the timed
    // loop.
    f.rasterizer.SpanRasterizer::ChooseSpans();
    for (auto _ : state) {
        f.rasterizer.SpanRasterizer::DrawPolygon(kQuad, kUpper, 3, 0x336699);
        f.rasterizer.SpanRasterizer::DrawPolygon(kQuad, kLower, 3, 0x336699);
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Shared body of the Gouraud rows. The target, flags and opacity are set by Frame's constructor
// before ChooseSpans runs, and only the two polygon calls are timed.
void Gouraud(benchmark::State& state, int32_t bits, uint32_t flags, uint32_t opacity) {
    Frame f(bits, flags, opacity);
    f.rasterizer.ChooseSpans();
    for (auto _ : state) {
        // ZTestWrite: the equal depth of a redraw passes, so every pixel is
        // written every time.
        f.rasterizer.DrawPolygon(kQuad, kColours, kUpper, nullptr, 3);
        f.rasterizer.DrawPolygon(kQuad, kColours, kLower, nullptr, 3);
        benchmark::DoNotOptimize(f.colour.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void GouraudZTestWrite32(benchmark::State& state) { Gouraud(state, 32, 14, 256); }
// Same flags as the opaque 16-bit row; the opacity of 128 instead of 256 is what makes this the
// blending case.
void GouraudBlend32(benchmark::State& state) { Gouraud(state, 32, 2, 128); }
void GouraudOpaque16(benchmark::State& state) { Gouraud(state, 16, 2, 256); }

// The ramp spans with their depth test and write, through the ramp
// rasteriser's own polygon operation; the intensities sweep the ramp.
void Ramp(benchmark::State& state, int32_t bits) {
    std::vector<uint8_t> colour(static_cast<size_t>(kPixels * bits / 8));
    std::vector<int32_t> depth(static_cast<size_t>(kPixels), 0);
    ImageDescriptor descriptor;
    descriptor.Init(colour.data(), kWidth * bits / 8, kWidth, kHeight, bits, bits, bits / 8, 1, 0);
    RampSpanRasterizer r;
    r.SetTarget(&descriptor);
    r.SetClipRectFrom(nullptr);
    r.depthBuffer = depth.data();
    std::vector<uint32_t> ramp32(512);
    std::vector<uint16_t> ramp16(512);
    // Both tables are filled and bound whatever the target depth. The largest 16-bit entry is 511
    // * 37 = 18,907, so the cast loses nothing.
    for (uint32_t i = 0; i < 512; ++i) {
        ramp32[i] = i * 0x010203u;
        ramp16[i] = static_cast<uint16_t>(i * 37u);
    }
    r.ramp32 = ramp32.data();
    r.ramp16 = ramp16.data();
    const float intensities[] = {0.1f, 0.4f, 0.9f, 0.6f};
    int64_t frame = 0;
    for (auto _ : state) {
        // The depth grows every frame (by 1342 depth units), so that every
        // pixel passes the strict test and is written.
        const float z = static_cast<float>(++frame % 100000) * 1e-5f;
        const RasterPoint quad[] = {{0, 0, z}, {kWidth, 0, z}, {kWidth, kHeight, z}, {0, kHeight, z}};
        r.DrawPolygon(quad, intensities, kUpper, nullptr, 3);
        r.DrawPolygon(quad, intensities, kLower, nullptr, 3);
        benchmark::DoNotOptimize(colour.data());
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void RampSpanTo32ZTestWrite(benchmark::State& state) { Ramp(state, 32); }
void RampSpanTo16ZTestWrite(benchmark::State& state) { Ramp(state, 16); }

void Memset(benchmark::State& state, int32_t bytesPerPixel) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kPixels * bytesPerPixel));
    for (auto _ : state) {
        std::memset(buffer.data(), 0x5A, buffer.size());
        // Together with ClobberMemory this makes the buffer's contents count as observed, so the
        // compiler cannot drop the fill as a dead store.
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}
void MemsetReference32(benchmark::State& state) { Memset(state, 4); }
void MemsetReference16(benchmark::State& state) { Memset(state, 2); }

void MemcpyReference32(benchmark::State& state) {
    // to takes its size from from, so the order of the two declarators matters. Both vectors are
    // written on construction, which keeps first-touch page faults out of the timing.
    std::vector<uint8_t> from(static_cast<size_t>(kPixels * 4), 1), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// Set-up rate: triangles of about 10 pixels each, spread over the frame.
void SmallTriangleSetup(benchmark::State& state) {
    Frame f(32, 14, 256);
    f.rasterizer.ChooseSpans();
    std::vector<RasterPoint> points;
    for (int32_t i = 0; i < 1000; ++i) {
        // The origins stay below 610 and 450, and the largest offsets are 5.1 and 4.3, so every
        // triangle lies inside the frame and none is clipped. Each covers (5.1 * 4.3 - 1.2 * 0.6)
        // / 2, about 10.6 pixels.
        const float x = static_cast<float>((i * 37) % 600) + 10.3f, y = static_cast<float>((i * 53) % 440) + 10.7f;
        points.push_back({x, y, 0.5f});
        points.push_back({x + 5.1f, y + 0.6f, 0.5f});
        points.push_back({x + 1.2f, y + 4.3f, 0.5f});
    }
    const RasterColor colours[] = {{0.3f, 0.4f, 0.5f}};
    // There is a single colour while the point indices run up to 2999, so the colours need corner
    // indices of their own, all naming entry 0.
    const uint32_t same[] = {0, 0, 0};
    for (auto _ : state) {
        for (uint32_t i = 0; i < 1000; ++i) {
            const uint32_t idx[] = {3 * i, 3 * i + 1, 3 * i + 2};
            f.rasterizer.DrawPolygon(points.data(), colours, idx, same, 3);
        }
        benchmark::DoNotOptimize(f.colour.data());
    }
    // Items here are triangles, not pixels, so this rate does not compare with the fill rows.
    state.SetItemsProcessed(state.iterations() * 1000);
}

// Compare each fill row with the reference of its own pixel size, since a 16-bit frame has half
// the bytes.
BENCHMARK(MemsetReference32);
BENCHMARK(MemsetReference16);
BENCHMARK(MemcpyReference32);
BENCHMARK(FlatOpaqueNoDepth32);
BENCHMARK(GouraudZTestWrite32);
BENCHMARK(GouraudBlend32);
BENCHMARK(GouraudOpaque16);
BENCHMARK(RampSpanTo32ZTestWrite);
BENCHMARK(RampSpanTo16ZTestWrite);
BENCHMARK(SmallTriangleSetup);

}  // namespace
