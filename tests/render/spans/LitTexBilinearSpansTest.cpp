// The lit-texture bilinear members of the plain path by hand: the filter
// on whole words against its per-byte form, the clamped and the wrapped
// taps with their weights and the half-texel bias (through the spans, on
// both steppings), the same blended word on both targets, pixels left
// unwritten still stepping the coordinates, and a texture bound through
// the rasteriser with each addressing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/TextureRasterizer.h"
#include "render/raster/TrueColorTextureRasterizer.h"
#include "render/spans/BilinearTexels.h"
#include "tests/render/ImageTestSupport.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

constexpr int32_t kQuarter = 1 << 15;  // a quarter texel of u or v

uint32_t Word(std::mt19937& rng) { return static_cast<uint32_t>(rng()); }

using LitTexBilinearSpansTest = LitTexSpansFixture;

TEST_F(LitTexBilinearSpansTest, FilterOnWholeWordsIsThePerByteForm) {
    struct Case {
        const char* label;
        uint32_t t00, t01, t10, t11, fu, fv, expected;
    };
    const Case cases[] = {
        {"a texel centre: each byte down to a multiple of 4", 0x01FF8003, 0, 0, 0, 0, 0, 0x00FC8000},
        {"red beside blue, fu 1: red 188, blue 60", 0x00FF0000, 0x000000FF, 0x00FF0000, 0x000000FF, 1, 0,
         0x00BC003C},
        {"white among three black, fu = fv = 2: 62, below 63.75", 0x00FFFFFF, 0, 0, 0, 2, 2, 0x003E3E3E},
        {"four 255 texels: 252, no carry", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 3, 0xFCFCFCFC},
        {"fu = fv = 0 clears the two low bits: 3 gives 0", 0x03FF7F81, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0,
         0x00FC7C80},
        {"weight 3 down: three quarters of the lower row, 189", 0, 0, 0x00FFFFFF, 0x00FFFFFF, 0, 3, 0x00BDBDBD},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(BilinearBlend(k.t00, k.t01, k.t10, k.t11, k.fu, k.fv), k.expected);
        EXPECT_EQ(ReferenceBilinearBlend(k.t00, k.t01, k.t10, k.t11, k.fu, k.fv), k.expected);
    }
    // Any words and weights: the packed filter is the per-byte one.
    std::mt19937 rng(7);
    for (int32_t i = 0; i < 20000; ++i) {
        const uint32_t t[4] = {Word(rng), Word(rng), Word(rng), Word(rng)};
        const uint32_t fu = Word(rng) & 3, fv = Word(rng) & 3;
        ASSERT_EQ(BilinearBlend(t[0], t[1], t[2], t[3], fu, fv), ReferenceBilinearBlend(t[0], t[1], t[2], t[3], fu, fv))
            << std::hex << t[0] << " " << t[1] << " " << t[2] << " " << t[3] << " " << fu << " " << fv;
    }
}

TEST_F(LitTexBilinearSpansTest, ClampMovesOutOfRangeIndicesToTheNearerEdge) {
    // Masks that are not a run of ones send some inside indices to the
    // last one too: with 99, index 4 has a bit outside.
    struct Case {
        const char* label;
        int32_t coordinate;
        uint32_t mask, first, second;
    };
    const Case cases[] = {
        {"inside", 2 << 17, 3, 2, 3},
        {"last index repeats", 3 << 17, 3, 3, 3},
        {"past the end", 9 << 17, 3, 3, 3},
        {"just before the start", -1, 3, 0, 1},
        {"the most negative", INT32_MIN, 3, 0, 1},
        {"the largest", INT32_MAX, 3, 3, 3},
        {"one texel wide", 5 << 17, 0, 0, 0},
        {"mask 99, index 4", 4 << 17, 99, 99, 99},
        {"mask 99, index 35 (inside its bits)", 35 << 17, 99, 35, 36},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const TexelTaps taps = ClampTexels::Taps(static_cast<uint32_t>(k.coordinate), k.mask);
        EXPECT_EQ(taps.first, k.first);
        EXPECT_EQ(taps.second, k.second);
    }
}

// A texture of distinct texels: a fault in a tap or a weight shows in
// the pixel.
void DistinctTexels(LitTexRig& rig, int32_t width, int32_t height) {
    std::mt19937 rng(static_cast<uint32_t>(width * 131 + height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) rig.Texel(x, y) = Word(rng);
}

struct TapCase {
    const char* label;
    int32_t texWidth, texHeight;
    uint32_t level;
    int32_t u, v;  // unbiased, in base-level texels x 2^17
    uint32_t column0, column1, row0, row1, fu, fv;
};

// One pixel drawn by the 32-bit member of the addressing on each stepping
// at the neutral shade: the blend of the expected taps with the expected
// weights, each byte's top five bits.
void CheckTaps(const TapCase& k, const char* addressing) {
    SCOPED_TRACE(k.label);
    for (const char* stepping : {"Affine", "Persp"}) {
        LitTexRig rig(32, 1, 1, k.texWidth, k.texHeight);
        DistinctTexels(rig, k.texWidth, k.texHeight);
        rig.c.mipLevel = k.level;
        rig.c.uMask = static_cast<uint32_t>(k.texWidth - 1);
        rig.c.vMask = static_cast<uint32_t>(k.texHeight - 1);
        rig.c.originC[3] = k.u;
        rig.c.originC[4] = k.v;
        // Perspective: q = 1 everywhere, uq and vq the coordinates (w x
        // 2^25 = u, exact in single precision).
        rig.c.originZF = 1.0f;
        rig.c.originUF = static_cast<float>(k.u) / 33554432.0f;
        rig.c.originVF = static_cast<float>(k.v) / 33554432.0f;
        rig.Draw(std::string("LitTexSpanTo32") + stepping + "Bilinear" + addressing + "OpaqueNoDepth", 0, 1, 0, 1);
        const uint32_t blended =
            BilinearBlend(rig.Texel(static_cast<int32_t>(k.column0), static_cast<int32_t>(k.row0)),
                          rig.Texel(static_cast<int32_t>(k.column1), static_cast<int32_t>(k.row0)),
                          rig.Texel(static_cast<int32_t>(k.column0), static_cast<int32_t>(k.row1)),
                          rig.Texel(static_cast<int32_t>(k.column1), static_cast<int32_t>(k.row1)), k.fu, k.fv);
        EXPECT_EQ(rig.target.Pixel(0, 0), blended & 0x00F8F8F8u) << stepping;
    }
}

TEST_F(LitTexBilinearSpansTest, ClampedTapsAndWeights) {
    constexpr int32_t q = kQuarter;
    const TapCase cases[] = {
        {"centre of texel (1, 2): that texel alone", 4, 4, 0, 6 * q, 10 * q, 1, 2, 2, 3, 0, 0},
        {"a quarter past a centre", 4, 4, 0, 7 * q, 11 * q, 1, 2, 2, 3, 1, 1},
        {"at the right and bottom edge: the last column and row twice", 4, 4, 0, 15 * q, 15 * q, 3, 3, 3, 3, 1, 1},
        {"far past the right and bottom", 4, 4, 0, 40 * q, 101 * q, 3, 3, 3, 3, 2, 3},
        {"-0.25 texel once biased: columns 0 and 1 by 3", 4, 4, 0, q, 6 * q, 0, 1, 1, 2, 3, 0},
        {"-2^30 stays at the left and top edge", 4, 4, 0, -(1 << 30), -(1 << 30), 0, 1, 0, 1, 2, 2},
        {"2^30 stays at the right and bottom edge", 4, 4, 0, 1 << 30, 1 << 30, 3, 3, 3, 3, 2, 2},
        {"a level one texel wide and high", 1, 1, 0, 7 * q, -9 * q, 0, 0, 0, 0, 1, 1},
        {"a level one texel wide", 1, 4, 0, 7 * q, 6 * q, 0, 0, 1, 2, 1, 0},
        {"level 1: a level texel's centre gets fu = fv = 1", 4, 4, 1, 12 * q, 12 * q, 1, 2, 1, 2, 1, 1},
    };
    for (const TapCase& k : cases) CheckTaps(k, "Clamp");
}

TEST_F(LitTexBilinearSpansTest, WrappedTapsAndWeights) {
    constexpr int32_t q = kQuarter;
    const TapCase cases[] = {
        {"centre of texel (1, 2): that texel alone", 4, 4, 0, 6 * q, 10 * q, 1, 2, 2, 3, 0, 0},
        {"the last column blends with column 0", 4, 4, 0, 15 * q, 6 * q, 3, 0, 1, 2, 1, 0},
        {"the last row blends with row 0", 4, 4, 0, 6 * q, 15 * q, 1, 2, 3, 0, 0, 1},
        {"the last column of the last row: (0, 0) the fourth", 4, 4, 0, 15 * q, 15 * q, 3, 0, 3, 0, 1, 1},
        {"-0x8000 once biased, 256 wide: column 255 and 0 by 3", 256, 1, 0, q, 2 * q, 255, 0, 0, 0, 3, 0},
        {"far outside wraps", 4, 4, 0, -(1 << 30) + 6 * q, (1 << 30) + 7 * q, 1, 2, 1, 2, 0, 1},
        {"a level one texel wide and high", 1, 1, 0, 7 * q, -9 * q, 0, 0, 0, 0, 1, 1},
        {"level 1: a level texel's centre gets fu = fv = 1", 4, 4, 1, 12 * q, 12 * q, 1, 2, 1, 2, 1, 1},
    };
    for (const TapCase& k : cases) CheckTaps(k, "Wrap");
}

TEST_F(LitTexBilinearSpansTest, WrappedCoordinatesALevelApartReadTheSameTexels) {
    // A row of 24 pixels stepping 0.3 texels: shifted by whole level
    // widths (and heights), the pixels stay the same; at level 1 the
    // level's width is 2 x 8 base texels.
    for (const uint32_t level : {0u, 1u}) {
        std::vector<uint32_t> first;
        for (const int32_t times : {0, 1, -3, 100}) {
            LitTexRig rig(32, 24, 1, 8, 4);
            DistinctTexels(rig, 8, 4);
            rig.c.mipLevel = level;
            const int32_t width = (8 << level) << 17, height = (4 << level) << 17;
            rig.c.originC[3] = 5 * kQuarter + times * width;
            rig.c.originC[4] = 3 * kQuarter - times * height;
            rig.c.dcdx[3] = 39322;  // about 0.3 texel
            rig.c.dcdx[4] = kQuarter / 3;
            rig.Draw("LitTexSpanTo32AffineBilinearWrapOpaqueNoDepth", 0, 24, 0, 1);
            std::vector<uint32_t> pixels;
            for (int32_t x = 0; x < 24; ++x) pixels.push_back(rig.target.Pixel(x, 0));
            if (first.empty()) first = pixels;
            EXPECT_EQ(pixels, first) << "level " << level << ", " << times << " widths";
        }
    }
}

TEST_F(LitTexBilinearSpansTest, SameBlendedWordOnBothTargets) {
    // The top five bits of each byte of the blended word: on 32 bits at
    // the neutral shade the byte's top five bits; on 16 bits the field
    // itself, one step up (capped at 31) where the pixel's threshold is
    // 128 or more.
    const uint32_t thresholds[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};
    Set16BitPixelFormat(5, 5, 5);
    UpdateShadeModulationTables(1);
    for (const char* group : {"AffineBilinearClamp", "PerspBilinearClamp", "AffineBilinearWrap", "PerspBilinearWrap"}) {
        SCOPED_TRACE(group);
        std::vector<uint32_t> words[2];
        for (const int32_t bits : {32, 16}) {
            LitTexRig rig(bits, 40, 4, 8, 8);
            DistinctTexels(rig, 8, 8);
            rig.c.originC[3] = -3 * kQuarter;
            rig.c.originC[4] = 5 * kQuarter;
            rig.c.dcdx[3] = kQuarter + 77;
            rig.c.dcdy[4] = 3 * kQuarter - 5;
            rig.c.originZF = 2.0f;
            rig.c.dzdxF = 1e-3f;
            rig.c.originUF = -6.0f * kQuarter / 33554432.0f;
            rig.c.dcdxF[3] = 2.0f * (kQuarter + 77) / 33554432.0f;
            rig.c.originVF = 10.0f * kQuarter / 33554432.0f;
            rig.c.dcdyF[4] = 6.0f * kQuarter / 33554432.0f;
            rig.Draw("LitTexSpanTo" + std::to_string(bits) + group + "OpaqueNoDepth", 0, 40, 0, 4);
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const uint32_t p = rig.target.Pixel(x, y);
                    if (bits == 32) {
                        words[0].push_back(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
                        continue;
                    }
                    const uint32_t up = thresholds[(y & 3) * 4 + (x & 3)] >= 128 ? 1 : 0;
                    // Back from the 16-bit fields to the word's five bits.
                    uint32_t fields[3] = {(p >> 10) & 31, (p >> 5) & 31, p & 31};
                    const uint32_t word = words[0][words[1].size()];
                    const uint32_t k[3] = {(word >> 10) & 31, (word >> 5) & 31, word & 31};
                    for (int32_t i = 0; i < 3; ++i)
                        if (up && fields[i] == (k[i] + 1 > 31 ? 31 : k[i] + 1)) fields[i] = k[i];
                    words[1].push_back(fields[0] << 10 | fields[1] << 5 | fields[2]);
                }
        }
        EXPECT_EQ(words[0], words[1]);
    }
}

TEST_F(LitTexBilinearSpansTest, UnwrittenPixelsStillStepTheCoordinates) {
    // The depth test failing on every other pixel, and the screen door at
    // an opacity that lets half the block through: every written pixel is
    // the one the Opaque member draws there.
    for (const char* group : {"LitTexSpanTo32AffineBilinearClamp", "LitTexSpanTo32PerspBilinearWrap"}) {
        SCOPED_TRACE(group);
        const auto setUp = [](LitTexRig& r) {
            DistinctTexels(r, 8, 8);
            r.c.originC[3] = 3 * kQuarter;
            r.c.dcdx[3] = kQuarter + 1000;
            r.c.dcdy[4] = 2 * kQuarter;
            r.c.originZF = 1.0f;
            r.c.originUF = 3.0f * kQuarter / 33554432.0f;
            r.c.dcdxF[3] = (kQuarter + 1000.0f) / 33554432.0f;
            r.c.dcdyF[4] = 2.0f * kQuarter / 33554432.0f;
        };
        LitTexRig opaque(32, 30, 4, 8, 8), tested(32, 30, 4, 8, 8), door(32, 30, 4, 8, 8);
        setUp(opaque);
        setUp(tested);
        setUp(door);
        opaque.Draw(std::string(group) + "OpaqueNoDepth", 0, 30, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 30; x += 2) tested.target.depth[static_cast<size_t>(y * 30 + x)] = INT32_MAX;
        tested.Draw(std::string(group) + "OpaqueZTest", 0, 30, 0, 4);
        door.c.opacity = 128;
        door.Draw(std::string(group) + "ScreenDoorNoDepth", 0, 30, 0, 4);
        int32_t written[2] = {0, 0};
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                const uint32_t want = opaque.target.Pixel(x, y);
                const LitTexRig* rigs[2] = {&tested, &door};
                for (int32_t i = 0; i < 2; ++i) {
                    const uint32_t got = rigs[i]->target.Pixel(x, y);
                    if (got == 0) continue;
                    ++written[i];
                    EXPECT_EQ(got, want) << i << " at " << x << ", " << y;
                }
            }
        EXPECT_EQ(written[0], 60);
        EXPECT_EQ(written[1], 60);
    }
}

TEST_F(LitTexBilinearSpansTest, BoundTextureDrawnWithEachAddressing) {
    // A 16 x 16 texture bound through the rasteriser, one colour with a
    // brighter last column and row, drawn magnified on both targets and
    // steppings: clamped, the pixels near the left and top edges blend
    // nothing of the last column or row; wrapped, some do.
    ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
    TestImage texture(16, 16, 32);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t t = x == 15 || y == 15 ? 0xFFF0F0F0u : 0xFF404040u;
            std::memcpy(texture.d.PixelAddress(x, y), &t, 4);
        }
    for (const uint8_t clamp : {uint8_t{1}, uint8_t{0}})
        for (const uint8_t perspective : {uint8_t{0}, uint8_t{1}}) {
            SCOPED_TRACE(std::string(clamp ? "clamp" : "wrap") + (perspective ? ", perspective" : ", affine"));
            RasterTarget target(40, 40, 32);
            TrueColorTextureRasterizer r;
            BindForDrawing(r, target, texture.d, perspective);
            r.bilinear = 1;
            r.clamp = clamp;
            r.ChooseSpans();
            const RasterPoint points[] = {{0, 0, 0.5f}, {40, 0, 0.5f}, {40, 40, 0.5f}, {0, 40, 0.5f}};
            const RasterColor neutral{0.5f, 0.5f, 0.5f};
            const RasterColor colours[] = {neutral, neutral, neutral, neutral};
            const RasterTexCoord uv[] = {{0, 0}, {0.25f, 0}, {0.25f, 0.25f}, {0, 0.25f}};
            const uint32_t indices[] = {0, 1, 2, 3};
            r.DrawPolygon(points, colours, uv, indices, nullptr, nullptr, 4);
            int32_t plainPixels = 0, brighter = 0;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const uint32_t p = target.Pixel(x, y);
                    if (p == 0x00404040u) ++plainPixels;
                    else if (p != 0) ++brighter;
                }
            EXPECT_GT(plainPixels, 1000);
            if (clamp) {
                EXPECT_EQ(brighter, 0);
            } else {
                EXPECT_GT(brighter, 0);
            }
        }
}

}  // namespace
