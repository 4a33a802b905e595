// The lit-texture point members of the plain path by hand: the modulation
// and the two pixel forms, the blends, the fetch through the level masks,
// the perspective sub-spans by their outcome on the pixels, shades held
// inside their rows, q of 0 at an end point, and a texture bound through
// the rasteriser drawn at every mip level.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/image/MipChain.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanGroups.h"
#include "render/raster/TextureRasterizer.h"
#include "render/raster/TrueColorTextureRasterizer.h"
#include "render/spans/TexelStepping.h"
#include "tests/render/ImageTestSupport.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

constexpr uint32_t kNeutral = 1u << 24;  // a channel of 0.5
constexpr uint32_t kTexel = 1u << 17;    // one texel of u or v

using LitTexPointSpansTest = LitTexSpansFixture;

// The names of the 48 colour members of the plain point groups.
std::vector<std::string> PlainPointMembers() {
    std::vector<std::string> names;
    for (const SpanEntry& row : TexturedSpanTable())
        if (row.axes.family == SpanFamily::LitTex && !row.axes.mmx && row.axes.filter == SpanFilter::Point &&
            WritesColor(row.axes.depthCase))
            names.push_back(row.name);
    return names;
}

TEST_F(LitTexPointSpansTest, FortyEightMembersAreBuilt) {
    const std::vector<std::string> names = PlainPointMembers();
    EXPECT_EQ(names.size(), 48u);
    for (const std::string& name : names) EXPECT_NE(Named(name), &EmptySpanTextured) << name;
}

TEST_F(LitTexPointSpansTest, ModulationAndPixelForms) {
    struct Case {
        const char* label;
        int32_t bits;
        uint32_t layout[3];
        uint32_t texel, shade;  // shade: the three channels' value
        uint32_t expected;
    };
    const Case cases[] = {
        {"shade 128: low three bits cleared, top byte 0", 32, {5, 5, 5}, 0xFFABCDEF, kNeutral, 0x00A8C8E8},
        {"shade 0: black", 32, {5, 5, 5}, 0xFFABCDEF, 0, 0},
        {"shade 255 lifts a black texel to 254", 32, {5, 5, 5}, 0xFF000000, 255u << 17, 0x00FEFEFE},
        {"shade 255 caps at 255", 32, {5, 5, 5}, 0x00F80810, 255u << 17, 0x00FFFFFF},
        {"shade 64 halves the top five bits", 32, {5, 5, 5}, 0x00F84000, 64u << 17, 0x007C2000},
        {"16-bit shade 0: black", 16, {5, 5, 5}, 0xFFFFFFFF, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Set16BitPixelFormat(k.layout[0], k.layout[1], k.layout[2]);
        UpdateShadeModulationTables(1);
        LitTexRig rig(k.bits, 4, 1, 1, 1);
        rig.Fill(k.texel);
        rig.Colour(k.shade, k.shade, k.shade);
        rig.Draw("LitTexSpanTo" + std::to_string(k.bits) + "AffinePointOpaqueNoDepth", 0, 4, 0, 1);
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(rig.target.Pixel(x, 0), k.expected) << x;
    }
}

TEST_F(LitTexPointSpansTest, SixteenBitNeutralShadeDithersHalfTheBlockOneStepUp) {
    // Texel channels' top five bits 10, 31 and 0; on the 8 pixels of a 4 x
    // 4 block whose threshold is 128 or more each field is one step
    // brighter, capped at 31. A 6-bit green field gets a zero low bit.
    const uint32_t texel = (10u << 19) | (31u << 11) | (0u << 3) | 0xFF000000u;
    const uint32_t thresholds[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};
    for (const bool wideGreen : {false, true}) {
        SCOPED_TRACE(wideGreen ? "5-6-5" : "5-5-5");
        Set16BitPixelFormat(5, wideGreen ? 6 : 5, 5);
        UpdateShadeModulationTables(1);
        for (const char* stepping : {"Affine", "Persp"}) {
            LitTexRig rig(16, 4, 4, 1, 1);
            rig.Fill(texel);
            rig.c.originZF = 1.0f;
            rig.Draw(std::string("LitTexSpanTo16") + stepping + "PointOpaqueNoDepth", 0, 4, 0, 4);
            int32_t brighter = 0;
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) {
                    const uint32_t up = thresholds[y * 4 + x] >= 128 ? 1 : 0;
                    brighter += static_cast<int32_t>(up);
                    const uint32_t green = wideGreen ? 31u << 6 : 31u << 5;
                    const uint32_t red = (10 + up) << (wideGreen ? 11 : 10);
                    EXPECT_EQ(rig.target.Pixel(x, y), red | green | up) << stepping << " " << x << ", " << y;
                }
            EXPECT_EQ(brighter, 8);
        }
    }
}

TEST_F(LitTexPointSpansTest, ThirtyTwoBitBlend) {
    struct Case {
        const char* label;
        uint32_t texel, shade, stored, opacity, expected;
    };
    const Case cases[] = {
        {"white over zero at 128: 127, top byte 0", 0x00FFFFFF, 255u << 17, 0, 128, 0x007F7F7F},
        {"zero over four 255 bytes at 1: 254 in all four", 0x00FFFFFF, 0, 0xFFFFFFFF, 1, 0xFEFEFEFE},
        {"opacity 0 keeps the pixel", 0x00FFFFFF, 0, 0x12345678, 0, 0x12345678},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        LitTexRig rig(32, 4, 1, 1, 1);
        rig.Fill(k.texel);
        rig.Colour(k.shade, k.shade, k.shade);
        rig.target.Fill(k.stored);
        rig.c.opacity = k.opacity;
        rig.Draw("LitTexSpanTo32AffinePointBlendNoDepth", 0, 4, 0, 1);
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(rig.target.Pixel(x, 0), k.expected) << x;
    }
}

TEST_F(LitTexPointSpansTest, SixteenBitBlendWeightsByPosition) {
    // w = (a + (dither entry >> 5)) >> 3. a from 1 to 7: w is 0 or 1, so a
    // black source over 31 keeps 31 (w 0) or gives 30 (w 1); a = 255: w is
    // 31 or 32, so a white source over 0 gives 30 or 31.
    const uint32_t entries[16] = {8, 184, 104, 216, 152, 40, 240, 82, 200, 120, 168, 24, 88, 232, 56, 136};
    for (const bool wideGreen : {false, true}) {
        Set16BitPixelFormat(5, wideGreen ? 6 : 5, 5);
        UpdateShadeModulationTables(1);
        const PixelFormat16& f = Current16BitPixelFormat();
        for (uint32_t a : {1u, 2u, 4u, 7u, 255u}) {
            SCOPED_TRACE(std::string(wideGreen ? "5-6-5" : "5-5-5") + ", opacity " + std::to_string(a));
            const bool white = a == 255;
            LitTexRig rig(16, 4, 4, 1, 1);
            rig.Fill(white ? 0x00FFFFFF : 0);
            rig.Colour(white ? 255u << 17 : kNeutral, white ? 255u << 17 : kNeutral, white ? 255u << 17 : kNeutral);
            rig.target.Fill(white ? 0 : f.Pack(31, 31, 31));
            rig.c.opacity = a;
            rig.Draw("LitTexSpanTo16AffinePointBlendNoDepth", 0, 4, 0, 4);
            std::set<uint32_t> seen;
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 4; ++x) {
                    const uint32_t w = (a + (entries[y * 4 + x] >> 5)) >> 3;
                    const uint32_t v = white ? (w == 32 ? 31 : 30) : (w == 0 ? 31 : 30);
                    seen.insert(w);
                    // A 6-bit green field (62 = 31 at its top) blends all six bits.
                    const uint32_t green = wideGreen ? (white ? (w == 32 ? 62 : 60) : (w == 0 ? 62 : 60)) : v;
                    EXPECT_EQ(rig.target.Pixel(x, y), (v << f.redShift) | (green << 5) | (v << f.blueShift))
                        << x << ", " << y << " w " << w;
                }
            EXPECT_EQ(seen.size(), 2u) << "both weights occur";
        }
    }
}

// Each texel's blue holds its column (k = column), green its row, so that
// a pixel at the neutral shade reads them back: column = blue >> 3.
void NumberTexels(LitTexRig& rig, int32_t width, int32_t height) {
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            rig.Texel(x, y) = 0xFF000000u | (static_cast<uint32_t>(y) << 11) | (static_cast<uint32_t>(x) << 3);
}
uint32_t ColumnAt(const LitTexRig& rig, int32_t x, int32_t y) { return (rig.target.Pixel(x, y) & 0xFF) >> 3; }
uint32_t RowAt(const LitTexRig& rig, int32_t x, int32_t y) { return (rig.target.Pixel(x, y) >> 8 & 0xFF) >> 3; }

TEST_F(LitTexPointSpansTest, CoordinatesOutsideTheLevelRepeatTheTexture) {
    struct Case {
        const char* label;
        int32_t u, v;  // at pixel 0, in texels x 2^17
    };
    const Case cases[] = {
        {"one texel left of the texture", -static_cast<int32_t>(kTexel), 0},
        {"far left and above", -1000 * static_cast<int32_t>(kTexel) - 1, -3 * static_cast<int32_t>(kTexel)},
        {"past the level", 13 * static_cast<int32_t>(kTexel), 6 * static_cast<int32_t>(kTexel)},
        {"near the wrap of 32 bits", INT32_MAX - 2 * static_cast<int32_t>(kTexel), INT32_MIN},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        LitTexRig rig(32, 12, 1, 4, 4);
        NumberTexels(rig, 4, 4);
        rig.c.originC[3] = k.u;
        rig.c.originC[4] = k.v;
        rig.c.dcdx[3] = static_cast<int32_t>(kTexel);
        rig.Draw("LitTexSpanTo32AffinePointOpaqueNoDepth", 0, 12, 0, 1);
        for (int32_t x = 0; x < 12; ++x) {
            const uint32_t u = static_cast<uint32_t>(k.u) + static_cast<uint32_t>(x) * kTexel;
            EXPECT_EQ(ColumnAt(rig, x, 0), (u >> 17) & 3) << x;
            EXPECT_EQ(RowAt(rig, x, 0), (static_cast<uint32_t>(k.v) >> 17) & 3) << x;
        }
    }
}

TEST_F(LitTexPointSpansTest, MipLevelDropsTheStepsLowBitsAndRowsRestartExactly) {
    // Level 1 of an 8-texel level: u starts at 2^18 - 2 (2^17 - 1 at the
    // level) and steps 2^18 + 1, whose low bit the level drops: pixel 2 of
    // row 0 reads column 2, while the exact value there is 3 x 2^17. Row 1
    // starts at pixel 2 and reads the exact column 3.
    for (const char* target : {"32", "16"}) {
        SCOPED_TRACE(target);
        LitTexRig rig(std::stoi(target), 8, 2, 8, 1);
        NumberTexels(rig, 8, 1);
        rig.c.mipLevel = 1;
        rig.c.uMaskFull = 15;
        rig.c.originC[3] = (1 << 18) - 2;
        rig.c.dcdx[3] = (1 << 18) + 1;
        rig.Draw(std::string("LitTexSpanTo") + target + "AffinePointOpaqueNoDepth", 0, 4, 0, 2, 2);
        const auto column = [&](int32_t x, int32_t y) {
            const uint32_t p = rig.target.Pixel(x, y);
            return rig.target.bits == 32 ? (p & 0xFF) >> 3 : p & 0x1F;
        };
        // 16 bits: blue k at the neutral shade, one step up where dithered.
        const auto near = [&](uint32_t got, uint32_t want) { return got == want || (rig.target.bits == 16 && got == want + 1); };
        const uint32_t rowZero[4] = {0, 1, 2, 3};
        for (int32_t x = 0; x < 4; ++x) EXPECT_TRUE(near(column(x, 0), rowZero[x])) << x << ": " << column(x, 0);
        EXPECT_TRUE(near(column(2, 1), 3)) << column(2, 1);
        EXPECT_TRUE(near(column(3, 1), 4)) << column(3, 1);
    }
}

// A row of the perspective span from pixel 0 to n - 1: q falls from 1
// towards 0.5 over 100 pixels while u = uq / q grows, so that the sub-span
// length shows in the pixels.
struct PerspectiveRow {
    LitTexRig rig{32, 130, 1, 32, 1};
    explicit PerspectiveRow(int32_t depthStepX, int32_t originX = 0) {
        NumberTexels(rig, 32, 1);
        rig.c.originX = originX;
        rig.c.dzdx = depthStepX;
        rig.c.originZF = 1.0f;
        rig.c.dzdxF = -1.0f / 200.0f;
        rig.c.originUF = 2.5f / 256.0f;
        rig.c.dcdxF[3] = 1.0f / 256.0f;
    }
    // The columns of pixels first to end - 1 drawn as one row.
    std::vector<uint32_t> Draw(int32_t first, int32_t end) {
        rig.Draw("LitTexSpanTo32PerspPointOpaqueNoDepth", first, end, 0, 1);
        std::vector<uint32_t> columns;
        for (int32_t x = first; x < end; ++x) columns.push_back(ColumnAt(rig, x, 0));
        return columns;
    }
    // The columns the sub-span walk with length L would give.
    std::vector<uint32_t> Walk(int32_t first, int32_t end, int32_t length) {
        RasterContext c = rig.c;
        // The reference derives L from the depth's x step: a step that
        // gives L (0 gives the whole row with the 64-pixel slope).
        c.dzdx = length == 64 ? 1 : length == 32 ? 32 : length == 16 ? 2048 : 524288;
        std::vector<uint32_t> columns;
        for (int32_t x = first; x < end; ++x)
            columns.push_back((ReferenceTexelAt(c, true, x, ReferenceRun{0, first, end}).u >> 17) & 31);
        return columns;
    }
};

TEST_F(LitTexPointSpansTest, SubSpanLengthFromTheDepthStep) {
    struct Case {
        int32_t depthStepX, length;
    };
    const Case cases[] = {{31, 64},       {32, 32},       {2047, 32},    {2048, 16}, {524287, 16},
                          {524288, 8},    {INT32_MIN, 8}, {-31, 64},     {-32, 32},  {INT32_MAX, 8}};
    for (const Case& k : cases) {
        SCOPED_TRACE("depthStepX " + std::to_string(k.depthStepX));
        EXPECT_EQ(1 << SubSpanShift(k.depthStepX), k.length);
        PerspectiveRow row(k.depthStepX);
        const std::vector<uint32_t> drawn = row.Draw(0, 128);
        EXPECT_EQ(drawn, row.Walk(0, 128, k.length));
        // The outcome pins the length: the walks of the other lengths
        // differ from it.
        for (int32_t other : {64, 32, 16, 8}) {
            if (other != k.length) {
                EXPECT_NE(drawn, row.Walk(0, 128, other)) << other;
            }
        }
    }
}

TEST_F(LitTexPointSpansTest, RowsOfOneSubSpan) {
    // A depth step of 0: the whole row is one sub-span with the slope
    // towards the point 64 pixels on (column 2 + about 1.45 a pixel), far
    // from the 32-pixel walk's.
    {
        PerspectiveRow row(0);
        const std::vector<uint32_t> drawn = row.Draw(0, 100);
        const uint32_t u0 = ReferenceFix(2.5 / 256.0, 0);
        const double q64 = 1.0 + double{64.0f * (-1.0f / 200.0f)};
        const double uq64 = double{2.5f / 256.0f} + double{64.0f * (1.0f / 256.0f)};
        const uint32_t du = static_cast<uint32_t>(static_cast<int32_t>(ReferenceFix(uq64 * (1.0 / q64), 0) - u0) >> 6);
        for (int32_t x = 0; x < 100; ++x)
            EXPECT_EQ(drawn[static_cast<size_t>(x)], ((u0 + static_cast<uint32_t>(x) * du) >> 17) & 31) << x;
        EXPECT_NE(drawn, row.Walk(0, 100, 32));
    }
    // A row shorter than L, and a row of exactly L: one sub-span aiming at
    // the point L pixels from the row start.
    for (int32_t n : {5, 32}) {
        PerspectiveRow row(32);
        EXPECT_EQ(row.Draw(10, 10 + n), row.Walk(10, 10 + n, 32)) << n;
    }
}

TEST_F(LitTexPointSpansTest, FirstPixelOfEveryRowTakesTheExactQuotient) {
    // Rows start at pixels 3, 7, 11 and 15 (the left edge moves 4 a row);
    // each first pixel reads the column of uq / q computed afresh from the
    // planes there, whatever the sub-span length.
    for (int32_t depthStepX : {0, 40, 600000}) {
        LitTexRig rig(32, 60, 4, 32, 1);
        NumberTexels(rig, 32, 1);
        rig.c.dzdx = depthStepX;
        rig.c.originZF = 0.5f;
        rig.c.dzdxF = -0.004f;
        rig.c.dzdyF = 0.03f;
        rig.c.originUF = 0.5f * 10.5f / 256.0f;
        rig.c.dcdxF[3] = 0.7f / 256.0f;
        rig.c.dcdyF[3] = 3.0f / 256.0f;
        rig.Draw("LitTexSpanTo32PerspPointOpaqueNoDepth", 3, 50, 0, 4, 4);
        for (int32_t y = 0; y < 4; ++y) {
            const int32_t x = 3 + 4 * y;
            const float q = static_cast<float>((y * double{0.03f} + x * double{-0.004f}) + double{0.5f});
            const float uq = static_cast<float>((y * double{3.0f / 256.0f} + x * double{0.7f / 256.0f}) +
                                                double{0.5f * 10.5f / 256.0f});
            const uint32_t u = ReferenceFix(double{uq} * (1.0 / double{q}), 0);
            EXPECT_EQ(ColumnAt(rig, x, y), (u >> 17) & 31) << depthStepX << " row " << y;
        }
    }
}

TEST_F(LitTexPointSpansTest, QOfZeroAtAnEndPointConvertsToZero) {
    // q falls from 1 to 0 at the first end point (64 pixels on), where uq
    // is 0 (0 x infinity: not a number) or stays 1/8 (an infinity): both
    // convert to 0, so u falls from 32 texels by half a texel a pixel. The
    // MMX member's conversion by addition gives 0 there too.
    for (const char* member : {"LitTexSpanTo32PerspPointOpaqueNoDepth", "LitTexSpanTo32MmxPerspPointOpaqueNoDepth"})
        for (const float uqStep : {-0.125f / 64.0f, 0.0f}) {
            SCOPED_TRACE(member);
            LitTexRig rig(32, 80, 1, 32, 1);
            NumberTexels(rig, 32, 1);
            rig.c.dzdx = 1;
            rig.c.originZF = 1.0f;
            rig.c.dzdxF = -1.0f / 64.0f;
            rig.c.originUF = 0.125f;
            rig.c.dcdxF[3] = uqStep;
            rig.Draw(member, 0, 80, 0, 1);
            for (int32_t x = 0; x < 64; ++x)
                EXPECT_EQ(ColumnAt(rig, x, 0), static_cast<uint32_t>(32 - (x + 1) / 2) & 31) << uqStep << " " << x;
        }
}

TEST_F(LitTexPointSpansTest, ShadesOutsideZeroToOneStayInTheirRow) {
    // Every member, opacity 256 (the Blend and ScreenDoor members then
    // write the source too), a black texel, channels constant just below
    // 0 (column 0: black) or above 1 (the last column: 254 on 32 bits,
    // 31 in every field on 16).
    for (const std::string& name : PlainPointMembers()) {
        const SpanEntry* entry = FindSpanEntry(TexturedSpanTable(), name.c_str());
        const int32_t bits = entry->axes.bits;
        for (const uint32_t shade : {0xFFFFFFFFu, 0u - (1u << 21), 0x80000000u, (1u << 25) + 5, 0x7F000000u}) {
            const bool above = static_cast<int32_t>(shade) > 0;
            LitTexRig rig(bits, 70, 2, 4, 4);
            rig.Fill(0xFF000000u);
            rig.Colour(shade, shade, shade);
            rig.c.originZF = 1.0f;
            rig.Draw(entry->span, 0, 70, 0, 2);
            const uint32_t expected = !above ? 0 : bits == 32 ? 0x00FEFEFEu : Current16BitPixelFormat().Pack(31, 31, 31);
            for (int32_t y = 0; y < 2; ++y)
                for (int32_t x = 0; x < 70; ++x)
                    ASSERT_EQ(rig.target.Pixel(x, y), expected) << name << " shade " << std::hex << shade << " at " << x;
        }
    }
}

TEST_F(LitTexPointSpansTest, BoundTextureDrawnAtEveryMipLevel) {
    // A 64 x 64 texture bound through the rasteriser with its mip chain: a
    // triangle whose texture is scaled more and more finely selects levels
    // 0 to 5 in turn; every pixel drawn is a texel of the selected level at the
    // neutral shade, on both steppings.
    ScopedCpuPathForTesting plain(CpuPathForTesting::Plain);
    TestImage texture(64, 64, 32);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint32_t t = 0xFF000000u | (static_cast<uint32_t>(((x ^ y) * 4) & 0xFF) << 16) |
                               (static_cast<uint32_t>(y * 4) << 8) | static_cast<uint32_t>(x * 4);
            std::memcpy(texture.d.PixelAddress(x, y), &t, 4);
        }
    MipChain chain(&texture.d);
    ASSERT_TRUE(chain.valid);
    ASSERT_EQ(chain.LevelCount(), 5u);
    std::set<uint32_t> levels;
    for (const uint8_t perspective : {uint8_t{0}, uint8_t{1}}) {
        for (int32_t j = 0; j < 20; ++j) {
            RasterTarget target(40, 40, 32);
            TrueColorTextureRasterizer r;
            BindForDrawing(r, target, texture.d, perspective);
            r.textureChain = &chain;
            chain.polygonScale = static_cast<float>(1 << j) / 64.0f;
            r.ChooseSpans();
            // One triangle: one set-up, one level.
            const RasterPoint points[] = {{4, 4, 0.5f}, {36, 4, 0.5f}, {36, 36, 0.25f}};
            const RasterColor neutral{0.5f, 0.5f, 0.5f};
            const RasterColor colours[] = {neutral, neutral, neutral};
            const RasterTexCoord uv[] = {{0, 0}, {3, 0}, {3, 3}};
            const uint32_t indices[] = {0, 1, 2};
            r.DrawPolygon(points, colours, uv, indices, nullptr, nullptr, 3);
            const uint32_t level = r.mipLevel;
            levels.insert(level);
            const ImageDescriptor& l = *r.texture;
            ASSERT_EQ(l.width, 64 >> level);
            std::set<uint32_t> texels;
            for (int32_t y = 0; y < l.height; ++y)
                for (int32_t x = 0; x < l.width; ++x) {
                    uint32_t t = 0;
                    std::memcpy(&t, l.PixelAddress(x, y), 4);
                    texels.insert(t & 0x00F8F8F8u);
                }
            int32_t drawn = 0;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    const uint32_t p = target.Pixel(x, y);
                    if (p == 0) continue;
                    ++drawn;
                    ASSERT_TRUE(texels.count(p)) << "level " << level << " pixel " << x << ", " << y << std::hex << " " << p;
                }
            EXPECT_GT(drawn, 400) << "level " << level;
        }
    }
    for (uint32_t level = 0; level <= 5; ++level) EXPECT_TRUE(levels.count(level)) << level;
}

}  // namespace
