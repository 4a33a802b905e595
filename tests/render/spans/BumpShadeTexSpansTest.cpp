// The bump-mapped shade-textured spans: the bump step's arithmetic, the
// displacement, the neighbours and weights through the spans by hand, the
// bump level's own masks, and the SSE2 bodies against the portable ones.
// Every function against the reference is in ShadeSpansTest.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "render/spans/LaneKernels.h"
#include "render/spans/shade/BumpStep.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexturedHarness.h"

namespace {

using BumpShadeTexSpansTest = LitTexSpansFixture;

const SpanEntry& BumpRow(const std::string& name) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    static const SpanEntry kNone{"none", &EmptySpanShaded};
    return row ? *row : kNone;
}

TEST(BumpStepTest, NibbleInterpolation) {
    struct Case {
        const char* what;
        uint32_t b00, b01, b10, b11, fu, fv, expected;
    };
    const Case cases[] = {
        {"weights 0 give the first byte", 0x3C, 0xFF, 0x00, 0x11, 0, 0, 0x3C},
        {"low 0 toward 15 at fu = 255: 14", 0x70, 0x7F, 0x70, 0x7F, 255, 0, 0x7E},
        {"low 15 toward 0 at fu = 255: 0", 0x7F, 0x70, 0x7F, 0x70, 255, 0, 0x70},
        {"low 15 toward 0 at fu = 1: 14 (floor)", 0x7F, 0x70, 0x7F, 0x70, 1, 0, 0x7E},
        {"15 and 0 at fu = 128: 7", 0xF0, 0x0F, 0xF0, 0x0F, 128, 0, 0x77},
        {"0 and 15 at fu = 128: 7", 0x0F, 0xF0, 0x0F, 0xF0, 128, 0, 0x77},
        {"the nibbles apart: high up, low down", 0x0F, 0xF0, 0x0F, 0xF0, 255, 0, 0xE0},
        {"down by fv", 0x00, 0x00, 0xFF, 0xFF, 0, 255, 0xEE},
        {"equal bytes stay whatever the weights", 0x5A, 0x5A, 0x5A, 0x5A, 77, 201, 0x5A},
    };
    for (const Case& k : cases)
        EXPECT_EQ(InterpolateSlopes(k.b00, k.b01, k.b10, k.b11, k.fu, k.fv), k.expected) << k.what;
}

// The interpolation against the floor formula, nibble by nibble, for
// every four nibbles of each kind and weights at and around the edges.
TEST(BumpStepTest, NibbleInterpolationIsTheFloorFormula) {
    const auto lerp = [](int32_t a, int32_t b, int32_t w) {
        const int32_t product = (b - a) * w;
        return a + (product >= 0 ? product / 256 : -((-product + 255) / 256));
    };
    const uint32_t weights[] = {0, 1, 2, 63, 64, 100, 127, 128, 129, 191, 192, 254, 255};
    int64_t checked = 0;
    for (uint32_t quad = 0; quad < 65536; ++quad) {
        const uint32_t n[4] = {quad & 15, (quad >> 4) & 15, (quad >> 8) & 15, quad >> 12};
        // The low nibbles as given, the high ones reversed, so both kinds
        // see every quad.
        uint32_t bytes[4];
        for (int32_t i = 0; i < 4; ++i) bytes[i] = n[i] | (n[3 - i] << 4);
        for (const uint32_t fu : weights)
            for (const uint32_t fv : weights) {
                uint32_t expected = 0;
                for (const uint32_t shift : {0u, 4u}) {
                    const auto at = [&](int32_t i) { return static_cast<int32_t>((bytes[i] >> shift) & 15); };
                    const int32_t w = static_cast<int32_t>(fu), h = static_cast<int32_t>(fv);
                    const int32_t value = lerp(lerp(at(0), at(1), w), lerp(at(2), at(3), w), h);
                    expected |= static_cast<uint32_t>(value) << shift;
                }
                const uint32_t got = InterpolateSlopes(bytes[0], bytes[1], bytes[2], bytes[3], fu, fv);
                if (got != expected) {
                    ADD_FAILURE() << std::hex << bytes[0] << " " << bytes[1] << " " << bytes[2] << " " << bytes[3]
                                  << std::dec << " fu " << fu << " fv " << fv << ": " << got << " expected "
                                  << expected;
                    return;
                }
                ++checked;
            }
    }
    EXPECT_EQ(checked, int64_t{65536} * 13 * 13);
}

TEST(BumpStepTest, SlopeShifts) {
    EXPECT_EQ(SlopeShift(0x77).column, 0u);
    EXPECT_EQ(SlopeShift(0x77).row, 0u);
    // Vertical slope 15 moves the column by +32: 250 becomes 26.
    EXPECT_EQ((250 + SlopeShift(0xF7).column) & 255u, 26u);
    EXPECT_EQ(SlopeShift(0xF7).row, 0u);
    // Horizontal slope 0 moves the row by -28: 2 becomes 230.
    EXPECT_EQ((2 + SlopeShift(0x70).row) & 255u, 230u);
    EXPECT_EQ((10 + SlopeShift(0x07).column) & 255u, 238u);
}

// A 32-bit target of 8 x 2 pixels, an 8 x 8 texture whose texel (x, y) has
// red 16 x + 8, the other bytes 128, and a bump level of 8 x 8 bytes
// (flat unless set). The multipliers are 256 and every shade entry has red
// 128, blue column / 2 and green row / 2, so a pixel's red is its texel's
// red and its blue and green give the shade column and row looked up.
struct BumpRig {
    LitTexRig lit;
    std::vector<uint32_t> shadeTable = std::vector<uint32_t>(256 * 256);
    std::vector<uint8_t> bumps;
    ImageDescriptor bump;
    uint8_t remap[256] = {};
    int32_t bumpWidth;

    explicit BumpRig(int32_t bumpSide = 8) : lit(32, 8, 2, 8, 8), bumpWidth(bumpSide) {
        lit.c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        for (uint32_t row = 0; row < 256; ++row)
            for (uint32_t column = 0; column < 256; ++column)
                shadeTable[row * 256 + column] = 0x00800000u | ((row >> 1) << 8) | (column >> 1);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) lit.Texel(x, y) = 0x80008080u | (static_cast<uint32_t>(16 * x + 8) << 16);
        for (uint16_t& lane : lit.c.colorMultiplier) lane = 256;
        bumps.assign(static_cast<size_t>(bumpSide * bumpSide), 0x77);
        bump.Init(bumps.data(), bumpSide, bumpSide, bumpSide, 8, 8, 1, 1, 0);
        lit.c.secondTexture = &bump;
        for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
        lit.c.byteTable = remap;
        Shade(100, 60);
    }
    // The shade column and row looked up without bump.
    void Shade(uint32_t column, uint32_t row) {
        lit.c.originC[0] = static_cast<int32_t>(column << 17);
        lit.c.originC[1] = static_cast<int32_t>(row << 17);
    }
    // u and v in texels at pixel 0, u stepping by dudx a pixel, on the fixed
    // planes and the float ones alike (q = 1).
    void Coordinates(double u, double v, double dudx = 0) {
        lit.c.originC[3] = static_cast<int32_t>(u * 131072.0);
        lit.c.originC[4] = static_cast<int32_t>(v * 131072.0);
        lit.c.dcdx[3] = static_cast<int32_t>(dudx * 131072.0);
        lit.c.originZF = 1.0f;
        lit.c.originUF = static_cast<float>(u / 256.0);
        lit.c.originVF = static_cast<float>(v / 256.0);
        lit.c.dcdxF[3] = static_cast<float>(dudx / 256.0);
    }
    uint8_t& Bump(int32_t x, int32_t y) { return bumps[static_cast<size_t>(y * bumpWidth + x)]; }
    void BumpColumn(int32_t x, uint8_t value) {
        for (int32_t y = 0; y < bumpWidth; ++y) Bump(x, y) = value;
    }
    void Draw(const std::string& name) { lit.Draw(BumpRow(name).span, 0, 8, 0, 1); }
    uint32_t TexelRed(int32_t x) const { return (lit.target.Pixel(x, 0) >> 16) & 255u; }
    uint32_t Column(int32_t x) const { return (lit.target.Pixel(x, 0) & 255u) * 2; }
    uint32_t Row(int32_t x) const { return ((lit.target.Pixel(x, 0) >> 8) & 255u) * 2; }
};

// The eight groups at 32 bits; a bilinear member samples half a texel
// earlier, so its coordinates are given half a texel further on. The
// plain path's point members read one bump byte, the others interpolate.
struct BumpGroup {
    const char* name;
    double bias;
    bool interpolates;
};
const BumpGroup kGroups[] = {{"BumpShadeTexSpanTo32MmxAffinePointOpaqueNoDepth", 0.0, true},
                             {"BumpShadeTexSpanTo32MmxPerspPointOpaqueNoDepth", 0.0, true},
                             {"BumpShadeTexSpanTo32MmxAffineBilinearOpaqueNoDepth", 0.5, true},
                             {"BumpShadeTexSpanTo32MmxPerspBilinearOpaqueNoDepth", 0.5, true},
                             {"BumpShadeTexSpanTo32AffinePointOpaqueNoDepth", 0.0, false},
                             {"BumpShadeTexSpanTo32PerspPointOpaqueNoDepth", 0.0, false},
                             {"BumpShadeTexSpanTo32AffineBilinearOpaqueNoDepth", 0.5, true},
                             {"BumpShadeTexSpanTo32PerspBilinearOpaqueNoDepth", 0.5, true}};

TEST_F(BumpShadeTexSpansTest, DisplacementMovesColumnAndRow) {
    for (const BumpGroup& g : kGroups) {
        struct Case {
            const char* what;
            uint8_t bumpByte, remapTo;
            uint32_t shadeColumn, shadeRow, column, row;
        };
        const Case cases[] = {
            {"flat moves nothing", 0x77, 0, 100, 60, 100, 60},
            {"vertical slope 15: column 250 to 26", 0xF7, 0, 250, 60, 26, 60},
            {"horizontal slope 0: row 2 to 230", 0x70, 0, 100, 2, 100, 230},
            {"horizontal slope 15: row + 32", 0x7F, 0, 100, 2, 100, 34},
            {"the remapped pair counts: flat bytes read as 0xF0", 0x77, 0xF0, 100, 60, 132, 32},
        };
        for (const Case& k : cases) {
            BumpRig r;
            r.bumps.assign(r.bumps.size(), k.bumpByte);
            if (k.remapTo != 0) r.remap[k.bumpByte] = k.remapTo;
            r.Shade(k.shadeColumn, k.shadeRow);
            r.Coordinates(3.25 + g.bias, 2.25 + g.bias, 0.25);
            r.Draw(g.name);
            for (int32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(r.Column(x), k.column) << g.name << ": " << k.what << " at " << x;
                EXPECT_EQ(r.Row(x), k.row) << g.name << ": " << k.what << " at " << x;
            }
        }
    }
}

TEST_F(BumpShadeTexSpansTest, WeightsAndNeighbours) {
    for (const BumpGroup& g : kGroups) {
        const bool point = g.bias == 0.0;
        {
            // A sample at a texel's start takes its own bump byte alone.
            BumpRig r;
            r.BumpColumn(3, 0x77);
            r.BumpColumn(4, 0xF0);
            r.Coordinates(3.0 + g.bias, 2.0 + g.bias);
            r.Draw(g.name);
            EXPECT_EQ(r.Column(0), 100u) << g.name;
            EXPECT_EQ(r.Row(0), 60u) << g.name;
        }
        {
            // Half way to a column of slope 15: 7 + (8 x 128 >> 8) = 11,
            // +16. Two pixels in one texel take that texel's colour but
            // their own shade entries where the bump is interpolated, and
            // the same entry where one byte is read.
            BumpRig r;
            r.BumpColumn(4, 0xF7);
            r.Coordinates(3.0 + g.bias, 2.0 + g.bias, 0.5);
            r.Draw(g.name);
            EXPECT_EQ(r.Column(0), 100u) << g.name;
            EXPECT_EQ(r.Column(1), g.interpolates ? 116u : 100u) << g.name;
            if (point) {
                EXPECT_EQ(r.TexelRed(0), r.TexelRed(1)) << g.name;
                EXPECT_EQ(r.TexelRed(0), 16u * 3 + 8) << g.name;
            }
        }
        {
            // At the last column the bump's right neighbour is that column
            // again (column 0 is not read), however far into the texel.
            BumpRig r;
            r.BumpColumn(0, 0xF0);
            r.Coordinates(7.0 + g.bias, 2.0 + g.bias, 0.125);
            r.Draw(g.name);
            for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(r.Column(x), 100u) << g.name << " at " << x;
            // Likewise the last row.
            BumpRig below;
            for (int32_t x = 0; x < 8; ++x) below.Bump(x, 0) = 0x0F;
            below.Coordinates(2.0 + g.bias, 7.75 + g.bias);
            below.Draw(g.name);
            EXPECT_EQ(below.Column(0), 100u) << g.name;
            EXPECT_EQ(below.Row(0), 60u) << g.name;
        }
    }
}

TEST_F(BumpShadeTexSpansTest, PointMembersSampleTheirOwnPosition) {
    for (const char* name :
         {"BumpShadeTexSpanTo32MmxAffinePointOpaqueNoDepth", "BumpShadeTexSpanTo32MmxPerspPointOpaqueNoDepth",
          "BumpShadeTexSpanTo32AffinePointOpaqueNoDepth", "BumpShadeTexSpanTo32PerspPointOpaqueNoDepth"}) {
        // u = -1 (one unit below 0): the last column of both images, fu =
        // 255, the right bump neighbour (where read) the last column again.
        BumpRig r;
        r.BumpColumn(0, 0xF7);
        r.lit.c.originC[3] = -1;
        r.lit.c.originC[4] = 2 << 17;
        r.lit.c.dcdx[3] = 0;
        r.lit.c.originZF = 1.0f;
        r.lit.c.originUF = -1.0f / 33554432.0f;
        r.lit.c.originVF = 2.0f / 256.0f;
        r.Draw(name);
        EXPECT_EQ(r.TexelRed(0), 16u * 7 + 8) << name;
        EXPECT_EQ(r.Column(0), 100u) << name;
    }
    // A coordinate on column c reads c with fu = 0; just below it, c - 1
    // with fu = 255: seven eighths of the way to slope 15 is 14, +28 (the
    // plain path reads column 3's byte alone).
    for (const auto& [name, below] : {std::pair{"BumpShadeTexSpanTo32MmxAffinePointOpaqueNoDepth", 128u},
                                      std::pair{"BumpShadeTexSpanTo32AffinePointOpaqueNoDepth", 100u}}) {
        BumpRig on;
        on.BumpColumn(4, 0xF7);
        on.lit.c.originC[3] = 4 << 17;
        on.lit.c.dcdx[3] = -1;
        on.lit.c.originC[4] = 2 << 17;
        on.Draw(name);
        EXPECT_EQ(on.TexelRed(0), 16u * 4 + 8) << name;
        EXPECT_EQ(on.Column(0), 132u) << name;
        EXPECT_EQ(on.TexelRed(1), 16u * 3 + 8) << name;
        EXPECT_EQ(on.Column(1), below) << name;
    }
}

// A 256 x 256 texture with a bump level of another side, its bytes the
// tiling of one 64 x 64 pattern: the level's own masks make a 64 x 64
// level read what a 256 x 256 level of the tiled pattern reads, and a
// 512 x 512 level read what the 256 x 256 one reads.
struct LargeBumpCase {
    RasterTarget target{40, 4, 32};
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    ImageDescriptor texture;
    std::vector<uint32_t> shadeTable = std::vector<uint32_t>(256 * 256);
    std::vector<uint8_t> bumps;
    ImageDescriptor bump;
    uint8_t remap[256] = {};
    RasterContext c;

    LargeBumpCase(int32_t bits, int32_t bumpSide) : target(40, 4, bits) {
        uint32_t seed = 12345;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (uint32_t& t : texels) t = next();
        for (uint32_t& e : shadeTable) e = next();
        texture.Init(reinterpret_cast<uint8_t*>(texels.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        bumps.resize(static_cast<size_t>(bumpSide * bumpSide));
        for (int32_t y = 0; y < bumpSide; ++y)
            for (int32_t x = 0; x < bumpSide; ++x)
                bumps[static_cast<size_t>(y * bumpSide + x)] = static_cast<uint8_t>(((x & 63) * 7 + (y & 63) * 13) ^ (x & 63));
        bump.Init(bumps.data(), bumpSide, bumpSide, bumpSide, 8, 8, 1, 1, 0);
        for (int32_t i = 0; i < 256; ++i) remap[i] = static_cast<uint8_t>(i);
        c.target = target.descriptor;
        c.clipRect = {0, 0, 40, 4};
        c.depthBuffer = target.depth.data();
        target.FillDepth(INT32_MIN);
        c.texture = &texture;
        c.secondTexture = &bump;
        c.byteTable = remap;
        c.uMask = c.uMaskFull = c.vMask = c.vMaskFull = 255;
        c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        for (uint16_t& lane : c.colorMultiplier) lane = 256;
        c.originC[0] = 0x00F00000;
        c.dcdx[0] = 0x00031000;
        c.originC[1] = 0x01200000;
        c.dcdy[1] = 0x00100000;
        // Across the wrap of the texture: u from 250 texels on by 0.7 a
        // pixel, v from 253 by 0.9 a row.
        c.originC[3] = 250 << 17;
        c.dcdx[3] = 91750;
        c.originC[4] = 253 << 17;
        c.dcdy[4] = 117964;
        c.originZF = 1.0f;
        c.originUF = 250.0f / 256.0f;
        c.dcdxF[3] = 0.7f / 256.0f;
        c.originVF = 253.0f / 256.0f;
        c.dcdyF[4] = 0.9f / 256.0f;
        c.dzdx = 1000;
    }
    std::vector<uint8_t> Draw(SpanFunction span) {
        c.edgeX[0] = 2048;
        c.edgeX[1] = 40 * 4096 - 2048;
        c.edgeSlope[0] = c.edgeSlope[1] = 0;
        span(&c, 0, 1, 0, 4);
        return target.colour;
    }
};

TEST_F(BumpShadeTexSpansTest, BumpLevelOfItsOwnSize) {
    int32_t rows = 0;
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (!IsBumpShadeTexRow(row.axes) || row.span == &EmptySpanShaded) continue;
        ++rows;
        LargeBumpCase small(row.axes.bits, 64), same(row.axes.bits, 256), large(row.axes.bits, 512);
        const std::vector<uint8_t> expected = same.Draw(row.span);
        EXPECT_EQ(small.Draw(row.span), expected) << row.name << ": 64 x 64 bump level";
        EXPECT_EQ(large.Draw(row.span), expected) << row.name << ": 512 x 512 bump level";
    }
    EXPECT_EQ(rows, 192);
}

// A flat bump level (0x77, the identity remap) moves nothing: every
// bump-mapped member draws what the shade-textured member of its
// combination draws.
TEST_F(BumpShadeTexSpansTest, FlatBumpDrawsTheShadeTexturedPixels) {
    int32_t compared = 0;
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (!IsBumpShadeTexRow(row.axes)) continue;
        const std::string twin = std::string(row.name).substr(4);  // without "Bump"
        const SpanEntry* shadeTex = FindSpanEntry(ShadeSpanTable(), twin.c_str());
        ASSERT_NE(shadeTex, nullptr) << twin;
        ASSERT_NE(shadeTex->span, &EmptySpanShaded) << twin;
        ++compared;
        LargeBumpCase flat(row.axes.bits, 256), plain(row.axes.bits, 256);
        flat.bumps.assign(flat.bumps.size(), 0x77);
        EXPECT_EQ(flat.Draw(row.span), plain.Draw(shadeTex->span)) << row.name;
    }
    EXPECT_EQ(compared, 192);
}

TEST_F(BumpShadeTexSpansTest, Sse2BodiesMatchThePortableOnes) {
    int64_t compared = 0;
    uint32_t seed = 700;
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (!IsBumpShadeTexRow(row.axes)) continue;
        ++seed;
        if (!row.axes.mmx || row.axes.bits != 32) {
            EXPECT_EQ(row.simd, nullptr) << row.name;
            continue;
        }
#if VORIZ_LANE_KERNELS_SSE2
        ASSERT_NE(row.simd, nullptr) << row.name;
        EXPECT_EQ(row.span, row.simd) << row.name;
        compared += CompareTexturedBodies(row.name, row.portable, row.simd, row.axes, HarnessRounds(40), seed);
#endif
    }
#if VORIZ_LANE_KERNELS_SSE2
    EXPECT_GT(compared, 10000);
#endif
}

}  // namespace
