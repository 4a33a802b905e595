// Line rate: 10,000 random lines of 1 to 400 pixels on 640 x 480, plain
// and smooth, on 32 and 16 bits, with and without depth, against memset of
// the same number of pixels measured in the same run. items_per_second is
// pixels per second (one pixel per major step of each line).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "render/raster/LineRasterizer.h"

namespace {

// Draws one fixed set of random lines through LineRasterizer in eight set-ups and times memset
// over as many pixels, so the rates can be compared directly. Lines() builds the set on its first
// call and the benchmarks share it, so the geometry and the pixel total stay the same from row to
// row. DrawLines sets up the image, the depth buffer and the rasterizer before its timed loop. The
// small functions near the end only fix its arguments for registration.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kLines = 10000;

struct Line {
    float a[3], b[3];
};

struct LineSet {
    std::vector<Line> lines;
    int64_t pixels = 0;

    LineSet() {
        // The fixed seed repeats the same lines from run to run.
        std::mt19937 random(97);
        std::uniform_real_distribution<float> length(1.0f, 400.0f), angle(0.0f, 6.2831853f),
            x(2.0f, kWidth - 3.0f), y(2.0f, kHeight - 3.0f);
        while (static_cast<int32_t>(lines.size()) < kLines) {
            const float l = length(random), t = angle(random);
            const float x1 = x(random), y1 = y(random);
            const float x2 = x1 + l * std::cos(t), y2 = y1 + l * std::sin(t);
            // Both ends must lie within 2 to 637 across and 2 to 477 down, inside the clip
            // rectangle, so clipping cannot shorten a line and upset the pixel total. Long lines
            // are rejected more often, which tilts the set towards short ones.
            if (x2 < 2.0f || x2 > kWidth - 3.0f || y2 < 2.0f || y2 > kHeight - 3.0f) continue;
            lines.push_back({{x1, y1, 0.5f}, {x2, y2, 0.5f}});
            // A line spanning 100.5 by 30 pixels adds ceil(100.5) = 101.
            pixels += static_cast<int64_t>(std::ceil(std::max(std::fabs(x2 - x1), std::fabs(y2 - y1))));
        }
    }
};

const LineSet& Lines() {
    static const LineSet set;
    return set;
}

void DrawLines(benchmark::State& state, int32_t bits, uint8_t smooth, bool depth) {
    std::vector<uint8_t> colour(static_cast<size_t>(kWidth * kHeight * bits / 8));
    std::vector<int32_t> depths(static_cast<size_t>(kWidth * kHeight), 0);
    ImageDescriptor target;
    // At 16 bits a row takes 640 * 16 / 8 = 1,280 bytes, matching the size given to colour above.
    target.Init(colour.data(), kWidth * bits / 8, kWidth, kHeight, bits, bits, bits / 8, 1, 0);
    LineRasterizer r;
    r.target = &target;
    r.clipRect = {0, 0, kWidth, kHeight};
    r.depthBuffer = depth ? depths.data() : nullptr;
    r.smoothing = smooth;
    r.SetColorPacked(0x336699);
    const LineSet& set = Lines();
    for (auto _ : state) {
        for (const Line& l : set.lines) {
            // The depth rows need the three-coordinate call; the others pass x and y only, with a
            // null depth buffer.
            if (depth) {
                r.DrawLine(l.a, l.b);
            } else {
                r.DrawLine2D(l.a[0], l.a[1], l.b[0], l.b[1]);
            }
        }
        benchmark::DoNotOptimize(colour.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * set.pixels);
}

void Memset(benchmark::State& state, int32_t bytesPerPixel) {
    const LineSet& set = Lines();
    // Sized by the pixels of the line set, not by the image.
    std::vector<uint8_t> buffer(static_cast<size_t>(set.pixels * bytesPerPixel));
    for (auto _ : state) {
        std::memset(buffer.data(), 0x5A, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * set.pixels);
}

void MemsetReference32(benchmark::State& state) { Memset(state, 4); }
void MemsetReference16(benchmark::State& state) { Memset(state, 2); }
void Plain32(benchmark::State& state) { DrawLines(state, 32, 0, false); }
void Smooth32(benchmark::State& state) { DrawLines(state, 32, 1, false); }
void PlainDepth32(benchmark::State& state) { DrawLines(state, 32, 0, true); }
void SmoothDepth32(benchmark::State& state) { DrawLines(state, 32, 1, true); }
void Plain16(benchmark::State& state) { DrawLines(state, 16, 0, false); }
void Smooth16(benchmark::State& state) { DrawLines(state, 16, 1, false); }
void PlainDepth16(benchmark::State& state) { DrawLines(state, 16, 0, true); }
void SmoothDepth16(benchmark::State& state) { DrawLines(state, 16, 1, true); }

}  // namespace

BENCHMARK(MemsetReference32);
BENCHMARK(MemsetReference16);
BENCHMARK(Plain32);
BENCHMARK(Smooth32);
BENCHMARK(PlainDepth32);
BENCHMARK(SmoothDepth32);
BENCHMARK(Plain16);
BENCHMARK(Smooth16);
BENCHMARK(PlainDepth16);
BENCHMARK(SmoothDepth16);
