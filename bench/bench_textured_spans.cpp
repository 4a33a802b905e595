// Fill rate of every registered textured span, driven by the table of
// named spans: each row's bodies (portable, and SSE2 where a row has one)
// over a 640 x 480 trapezoid and over 480 rows of 1, 8, 64 and 640 pixels,
// against memset and memcpy of the same bytes (4 or 2 a pixel) in the same
// run. items_per_second is pixels per second. Members of one combination
// that differ only in the filter (point against bilinear, clamped or
// wrapped) stand side by side in the table.
//
// The texture is 64 x 64 texels of noise, stepped one texel a pixel along
// the rows. Beside the table: the lit-texture perspective point members
// (plain and MMX path) and an MMX bilinear one at each sub-span length (the depth's x step picks 64, 32, 16 or 8 pixels),
// and point and bilinear members over a 64 x 64 against a 2048 x 2048
// texture drawn rotated by 30 degrees (the rows cross the large texture's
// rows, so most fetches miss the cache).
//
// The shade-table rasteriser's spans from their own table of named spans:
// each of its functions once (the four names of an untextured span share
// one), the shade coordinates walking the 256 x 256 shade table one entry
// a pixel along the rows and down the columns.
// The shade-textured perspective members also at each sub-span length.
// The bump-mapped members read a 64 x 64 bump level of noise beside the
// texture.
// The MMX path's 32-bit shade-textured members with both bodies (/sse2).
//
// FIXME: pixman (scripts/setup --bench) joins as the reference of the
// texture spans, compositing the same texture and filter under an affine
// transform over the same rows, when the texture family is built.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"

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

constexpr int32_t kTexel = 1 << 17;  // one texel of u or v

// How a frame steps through its texture.
struct Stepping {
    int32_t textureSide = 64;
    double degrees = 0;        // rotation of the texture's axes against the rows
    int32_t depthStepX = 64;   // the sub-span length of the perspective members
    int32_t shadeStep = 0;     // the shade coordinates' step (0: no shade table)
};

struct Frame {
    std::vector<uint8_t> colour;
    std::vector<int32_t> depth;
    std::vector<uint32_t> texels;
    ImageDescriptor descriptor;
    ImageDescriptor texture;
    std::vector<uint32_t> shadeTable;
    std::vector<uint8_t> bumps;
    ImageDescriptor bump;
    uint8_t remap[256] = {};
    RasterContext context;

    Frame(int32_t bits, const Stepping& stepping)
        : colour(static_cast<size_t>(kWidth * kHeight * bits / 8)),
          depth(static_cast<size_t>(kWidth * kHeight), 0),
          texels(static_cast<size_t>(stepping.textureSide) * static_cast<size_t>(stepping.textureSide)) {
        descriptor.Init(colour.data(), kWidth * bits / 8, kWidth, kHeight, bits, bits, bits / 8, 1, 0);
        std::mt19937 rng(7);
        for (uint32_t& t : texels) t = static_cast<uint32_t>(rng());
        const int32_t side = stepping.textureSide;
        texture.Init(reinterpret_cast<uint8_t*>(texels.data()), side * 4, side, side, 32, 32, 4, 1, 0);
        RasterContext& c = context;
        c.target = descriptor;
        c.clipRect = {0, 0, kWidth, kHeight};
        c.depthBuffer = depth.data();
        c.opacity = 128;
        // Gentle planes: depth rising to the right, mid-grey colour.
        c.originZ = 1 << 26;
        c.dzdx = stepping.depthStepX;
        c.dzdy = 16;
        for (int32_t i = 0; i < 3; ++i) c.originC[i] = 1 << 24;
        // One texel a pixel along the texture's rotated axes.
        c.texture = &texture;
        // The mask members: the frame as its own backdrop, a flat colour.
        c.auxImage = descriptor;
        c.flatColor = 0x00C08040;
        c.uMask = c.uMaskFull = static_cast<uint32_t>(side - 1);
        c.vMask = c.vMaskFull = static_cast<uint32_t>(side - 1);
        const double angle = stepping.degrees * 3.14159265358979 / 180.0;
        const double cosine = std::cos(angle) * kTexel, sine = std::sin(angle) * kTexel;
        c.dcdx[3] = static_cast<int32_t>(cosine);
        c.dcdx[4] = static_cast<int32_t>(sine);
        c.dcdy[3] = static_cast<int32_t>(-sine);
        c.dcdy[4] = static_cast<int32_t>(cosine);
        // The perspective planes: q falling slowly to the right, u and v
        // as above at q = 1 (a float texel is 2^-8).
        c.originZF = 1.0f;
        c.dzdxF = static_cast<float>(-c.dzdx) / static_cast<float>(kDepthOne);
        c.dzdyF = 0;
        c.dcdxF[3] = static_cast<float>(cosine / kChannelOne);
        c.dcdxF[4] = static_cast<float>(sine / kChannelOne);
        c.dcdyF[3] = static_cast<float>(-sine / kChannelOne);
        c.dcdyF[4] = static_cast<float>(cosine / kChannelOne);
        if (stepping.shadeStep != 0) {
            // A noise shade table, a material colour, s across and t down.
            shadeTable.resize(256 * 256);
            for (uint32_t& e : shadeTable) e = static_cast<uint32_t>(rng());
            c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
            for (int32_t i = 0; i < 3; ++i) {
                c.shadeRow32[i] = (20 + i) * 256;
                c.shadeRow16[i] = (20 + i) * 128;
            }
            c.dcdx[0] = stepping.shadeStep;
            c.dcdy[1] = stepping.shadeStep;
            // The bump-mapped members: a bump level of the texture's size,
            // slope bytes of noise, the identity remap.
            bumps.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
            for (uint8_t& b : bumps) b = static_cast<uint8_t>(rng());
            bump.Init(bumps.data(), side, side, side, 8, 8, 1, 1, 0);
            c.secondTexture = &bump;
            for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
            c.byteTable = remap;
        }
    }
};

void DrawSpan(benchmark::State& state, SpanFunction span, int32_t bits, const Shape& shape, Stepping stepping) {
    Frame f(bits, stepping);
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
            benchmark::RegisterBenchmark(name.c_str(), DrawSpan, row.portable, row.axes.bits, shape, Stepping{});
            if (row.simd)
                benchmark::RegisterBenchmark((name + "/sse2").c_str(), DrawSpan, row.simd, row.axes.bits, shape,
                                             Stepping{});
        }
    }
    std::set<SpanFunction> shadeFunctions;
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (row.simd) continue;  // both bodies below
        if (row.span == &EmptySpanShaded || !shadeFunctions.insert(row.span).second) continue;
        for (const Shape& shape : kShapes)
            benchmark::RegisterBenchmark((std::string(row.name) + "/" + shape.name).c_str(), DrawSpan, row.span,
                                         row.axes.bits, shape, Stepping{64, 0, 64, 1 << 17});
    }
    // The shade-table rows with an SSE2 body (the MMX path's 32-bit
    // shade-textured members): the portable body under the row's name, the
    // SSE2 one with /sse2, beside the plain member of the same combination.
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (!row.simd) continue;
        for (const Shape& shape : kShapes) {
            const std::string name = std::string(row.name) + "/" + shape.name;
            benchmark::RegisterBenchmark(name.c_str(), DrawSpan, row.portable, row.axes.bits, shape,
                                         Stepping{64, 0, 64, 1 << 17});
            benchmark::RegisterBenchmark((name + "/sse2").c_str(), DrawSpan, row.simd, row.axes.bits, shape,
                                         Stepping{64, 0, 64, 1 << 17});
        }
    }
    const Shape& rows640 = kShapes[4];
    for (const char* name : {"LitTexSpanTo32PerspPointOpaqueNoDepth", "LitTexSpanTo16PerspPointOpaqueNoDepth",
                             "LitTexSpanTo32MmxPerspPointOpaqueNoDepth", "LitTexSpanTo16MmxPerspPointOpaqueNoDepth",
                             "LitTexSpanTo32MmxPerspBilinearWrapOpaqueNoDepth"}) {
        const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), name);
        if (!row || IsEmpty(row->span)) continue;
        // Depth x steps giving sub-spans of 64, 32, 16 and 8 pixels.
        for (const auto& [length, step] : {std::pair{64, 1}, std::pair{32, 32}, std::pair{16, 2048}, std::pair{8, 524288}}) {
            const std::string label = std::string(name) + "/subspan" + std::to_string(length) + "/" + rows640.name;
            benchmark::RegisterBenchmark(label.c_str(), DrawSpan, row->span, row->axes.bits, rows640,
                                         Stepping{64, 0, step});
        }
    }
    for (const char* name : {"ShadeTexSpanTo32PerspPointOpaqueNoDepth", "ShadeTexSpanTo16PerspPointOpaqueNoDepth",
                             "ShadeTexSpanTo32PerspBilinearOpaqueNoDepth", "ShadeTexSpanTo16PerspBilinearOpaqueNoDepth"}) {
        const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name);
        if (!row || row->span == &EmptySpanShaded) continue;
        for (const auto& [length, step] : {std::pair{64, 1}, std::pair{32, 32}, std::pair{16, 2048}, std::pair{8, 524288}}) {
            const std::string label = std::string(name) + "/subspan" + std::to_string(length) + "/" + rows640.name;
            benchmark::RegisterBenchmark(label.c_str(), DrawSpan, row->span, row->axes.bits, rows640,
                                         Stepping{64, 0, step, 1 << 17});
        }
    }
    for (const char* name : {"LitTexSpanTo32AffinePointOpaqueNoDepth", "LitTexSpanTo32PerspPointOpaqueNoDepth",
                             "LitTexSpanTo32AffineBilinearClampOpaqueNoDepth",
                             "LitTexSpanTo32AffineBilinearWrapOpaqueNoDepth"}) {
        const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), name);
        if (!row || IsEmpty(row->span)) continue;
        for (int32_t side : {64, 2048}) {
            const std::string label = std::string(name) + "/rotated30/texture" + std::to_string(side) + "/" + rows640.name;
            benchmark::RegisterBenchmark(label.c_str(), DrawSpan, row->span, row->axes.bits, rows640,
                                         Stepping{side, 30, 64});
        }
    }
    // The texture family's floor: its plain copy and its perspective copy
    // reading a texture as large as the frame, one texel a pixel, against
    // memcpy/32bit/rows640 (the same bytes written, as many read).
    for (const char* name : {"Tex32SpanTo32AffinePointOpaqueNoDepth", "Tex32SpanTo32PerspPointOpaqueNoDepth",
                             "Tex32SpanTo16AffinePointOpaqueNoDepth"}) {
        const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), name);
        if (!row || IsEmpty(row->span)) continue;
        const std::string label = std::string(name) + "/texture1024/" + rows640.name;
        benchmark::RegisterBenchmark(label.c_str(), DrawSpan, row->span, row->axes.bits, rows640, Stepping{1024, 0, 1});
    }
}

}  // namespace

// The table is filled by registration, so the benchmarks are registered at
// run time, after the state record exists.
int main(int argc, char** argv) {
    RegisterSpanFamilies();
    UpdateShadeModulationTables(1);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
