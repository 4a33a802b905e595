// Fill rate of every registered textured span, driven by the table of
// named spans: each row's bodies (portable, and SSE2 where a row has one)
// over a 640 x 480 trapezoid and over 480 rows of 1, 8, 64 and 640 pixels,
// against memset and memcpy of the same bytes (4 or 2 a pixel) in the same
// run. items_per_second is pixels per second.
//
// FIXME: pixman (scripts/setup --bench) joins as the reference of the
// texture spans, compositing the same texture and filter under an affine
// transform over the same rows, when those spans are built; the spans
// registered so far (the depth-only pairs) read no texture.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanGroups.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A shape: the two edges at the first row and their steps (20.12).
struct Shape {
    const char* name;
    int32_t left, right, leftStep, rightStep;
    int64_t pixels;  // drawn by one call
};
constexpr int32_t kOne = 4096;
// The trapezoid narrows from 640 to 320 pixels: 480 x 480 on average.
const Shape kShapes[] = {
    {"trapezoid640x480", 0, kWidth * kOne, kOne / 3, -kOne / 3, int64_t{480} * kHeight},
    {"rows1", 0, 1 * kOne, 0, 0, int64_t{1} * kHeight},
    {"rows8", 0, 8 * kOne, 0, 0, int64_t{8} * kHeight},
    {"rows64", 0, 64 * kOne, 0, 0, int64_t{64} * kHeight},
    {"rows640", 0, 640 * kOne, 0, 0, int64_t{640} * kHeight},
};

struct Frame {
    std::vector<uint8_t> colour;
    std::vector<int32_t> depth;
    ImageDescriptor descriptor;
    RasterContext context;

    explicit Frame(int32_t bits)
        : colour(static_cast<size_t>(kWidth * kHeight * bits / 8)), depth(static_cast<size_t>(kWidth * kHeight), 0) {
        descriptor.Init(colour.data(), kWidth * bits / 8, kWidth, kHeight, bits, bits, bits / 8, 1, 0);
        context.target = descriptor;
        context.clipRect = {0, 0, kWidth, kHeight};
        context.depthBuffer = depth.data();
        context.opacity = 128;
        // Gentle planes: depth rising to the right, mid-grey colour.
        context.originZ = 1 << 26;
        context.dzdx = 64;
        context.dzdy = 16;
        for (int32_t i = 0; i < 3; ++i) context.originC[i] = 1 << 24;
    }
};

void DrawSpan(benchmark::State& state, SpanFunction span, int32_t bits, const Shape& shape) {
    Frame f(bits);
    RasterContext* c = &f.context;
    for (auto _ : state) {
        c->edgeX[0] = shape.left;
        c->edgeX[1] = shape.right;
        c->edgeSlope[0] = shape.leftStep;
        c->edgeSlope[1] = shape.rightStep;
        span(c, 0, 1, 0, kHeight);
        benchmark::DoNotOptimize(f.colour.data());
        benchmark::DoNotOptimize(f.depth.data());
    }
    state.SetItemsProcessed(state.iterations() * shape.pixels);
}

// The same bytes as a shape of pixels of the given size, row by row.
void Memset(benchmark::State& state, int32_t bytesPerPixel, const Shape& shape) {
    std::vector<uint8_t> buffer(static_cast<size_t>(kWidth * kHeight * bytesPerPixel));
    const size_t row = static_cast<size_t>(shape.pixels / kHeight * bytesPerPixel);
    const size_t pitch = static_cast<size_t>(kWidth * bytesPerPixel);
    for (auto _ : state) {
        for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y) std::memset(buffer.data() + y * pitch, 0x5A, row);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetItemsProcessed(state.iterations() * shape.pixels);
}
void Memcpy(benchmark::State& state, int32_t bytesPerPixel, const Shape& shape) {
    std::vector<uint8_t> from(static_cast<size_t>(kWidth * kHeight * bytesPerPixel), 0x33);
    std::vector<uint8_t> to(from.size());
    const size_t row = static_cast<size_t>(shape.pixels / kHeight * bytesPerPixel);
    const size_t pitch = static_cast<size_t>(kWidth * bytesPerPixel);
    for (auto _ : state) {
        for (size_t y = 0; y < static_cast<size_t>(kHeight); ++y)
            std::memcpy(to.data() + y * pitch, from.data() + y * pitch, row);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * shape.pixels);
}

bool IsEmpty(SpanFunction span) { return span == &EmptySpanTextured || span == &EmptySpanBadTexture; }

void RegisterAll() {
    for (const Shape& shape : kShapes)
        for (int32_t bytes : {4, 2}) {
            const std::string size = std::to_string(bytes * 8) + "bit/" + shape.name;
            benchmark::RegisterBenchmark(("memset/" + size).c_str(), Memset, bytes, shape);
            benchmark::RegisterBenchmark(("memcpy/" + size).c_str(), Memcpy, bytes, shape);
        }
    for (const SpanEntry& row : TexturedSpanTable()) {
        if (IsEmpty(row.portable)) continue;
        for (const Shape& shape : kShapes) {
            const std::string name = std::string(row.name) + "/" + shape.name;
            benchmark::RegisterBenchmark(name.c_str(), DrawSpan, row.portable, row.axes.bits, shape);
            if (row.simd) benchmark::RegisterBenchmark((name + "/sse2").c_str(), DrawSpan, row.simd, row.axes.bits, shape);
        }
    }
}

}  // namespace

// The table is filled by registration, so the benchmarks are registered at
// run time, after the state record exists.
int main(int argc, char** argv) {
    RegisterSpanFamilies();
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
