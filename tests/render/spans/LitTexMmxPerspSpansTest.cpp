// The perspective members of the MMX path by hand: the sub-spans of a row
// in the single-precision stepping, the point members' coordinates half a
// texel above the bilinear ones, the row's vq used as formed, and
// perspective modes 1 and 2 through the rasteriser.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/raster/CpuFeaturesTesting.h"
#include "render/spans/TexelStepping.h"
#include "tests/render/ImageTestSupport.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

using LitTexMmxPerspSpansTest = LitTexSpansFixture;

using SinglePoint = PerspectiveTexels<SinglePerspectivePrecision, TexelBias::None>;
using SingleBilinear = PerspectiveTexels<SinglePerspectivePrecision, TexelBias::HalfTexel>;

// Float planes of a row on which q falls from 1 while u = uq / q grows.
void SetFallingPlanes(RasterContext& c, int32_t depthStepX) {
    c.dzdx = depthStepX;
    c.originZF = 1.0f;
    c.dzdxF = -1.0f / 200.0f;
    c.originUF = 2.5f / 256.0f;
    c.dcdxF[3] = 1.0f / 256.0f;
}

TEST(LitTexMmxPerspStepping, SubSpansOfARow) {
    // The runs of a row from column 3: L pixels each, the last one cut at
    // the row's end; a depth x step of 0 makes the row one run.
    struct Case {
        int32_t depthStepX, pixels;
        std::vector<int32_t> runs;
    };
    const Case cases[] = {
        {31, 129, {64, 64, 1}},            // j x L + 1 pixels: j + 1 runs, the last of one pixel
        {-31, 5, {5}},                     // shorter than L
        {32, 65, {32, 32, 1}},
        {2047, 32, {32}},                  // exactly L
        {2048, 17, {16, 1}},
        {524287, 49, {16, 16, 16, 1}},
        {524288, 20, {8, 8, 4}},
        {INT32_MIN, 9, {8, 1}},
        {0, 129, {129}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("depthStepX " + std::to_string(k.depthStepX) + ", " + std::to_string(k.pixels) + " pixels");
        RasterContext c;
        SetFallingPlanes(c, k.depthStepX);
        SinglePoint point(c);
        SingleBilinear bilinear(c);
        point.StartRow(3, 0);
        bilinear.StartRow(3, 0);
        std::vector<int32_t> runs;
        for (int32_t x = 3; x < 3 + k.pixels;) {
            const int32_t end = point.Run(x, 3 + k.pixels);
            EXPECT_EQ(bilinear.Run(x, 3 + k.pixels), end);
            runs.push_back(end - x);
            for (; x < end; ++x) point.Step();
        }
        EXPECT_EQ(runs, k.runs);
    }
}

TEST(LitTexMmxPerspStepping, PointCoordinatesAreHalfATexelAboveTheBilinearOnes) {
    // Same planes at level 0: every pixel of every row, across sub-span
    // ends, 0x10000 apart in both coordinates.
    std::mt19937 rng(11);
    const auto value = [&rng](float scale) {
        return static_cast<float>(std::uniform_real_distribution<double>(-1.0, 1.0)(rng)) * scale;
    };
    for (int32_t round = 0; round < 40; ++round) {
        RasterContext c;
        c.dzdx = static_cast<int32_t>(rng() % 700000);
        c.originZF = 0.5f + value(0.25f);
        c.dzdxF = value(1e-3f);
        c.dzdyF = value(1e-3f);
        c.originUF = value(4.0f);
        c.originVF = value(4.0f);
        for (int32_t i = 3; i < 5; ++i) {
            c.dcdxF[i] = value(0.05f);
            c.dcdyF[i] = value(0.05f);
        }
        SinglePoint point(c);
        SingleBilinear bilinear(c);
        for (int32_t y = 0; y < 3; ++y) {
            point.StartRow(y, y);
            bilinear.StartRow(y, y);
            for (int32_t x = y; x < 100;) {
                const int32_t end = point.Run(x, 100);
                bilinear.Run(x, 100);
                for (; x < end; ++x) {
                    ASSERT_EQ(point.t.u - bilinear.t.u, 0x10000u) << round << " (" << x << ", " << y << ")";
                    ASSERT_EQ(point.t.v - bilinear.t.v, 0x10000u) << round << " (" << x << ", " << y << ")";
                    point.Step();
                    bilinear.Step();
                }
            }
        }
    }
}

// The low five bits of the blue field of a pixel drawn at the neutral
// shade from a texel whose blue byte is column << 3: the column on both
// targets.
uint32_t BlueFive(const LitTexRig& rig, int32_t x, int32_t y) {
    const uint32_t p = rig.target.Pixel(x, y);
    return rig.target.bits == 32 ? (p & 0xFF) >> 3 : p & 0x1F;
}

TEST_F(LitTexMmxPerspSpansTest, PointMembersDrawTheSingleWalkOfTheirSubSpanLength) {
    // A row of 130 pixels on q falling towards 0.35: the columns drawn are
    // those of the single-precision walk with the sub-span length of the
    // depth's x step, and not those of the other lengths.
    struct Case {
        int32_t depthStepX, length;
    };
    const Case cases[] = {{31, 64}, {32, 32}, {2047, 32}, {2048, 16}, {524287, 16}, {524288, 8}};
    const auto stepFor = [](int32_t length) { return length == 64 ? 1 : length == 32 ? 32 : length == 16 ? 2048 : 524288; };
    for (const char* target : {"32", "16"})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(target) + " bits, depthStepX " + std::to_string(k.depthStepX));
            LitTexRig rig(std::stoi(target), 130, 1, 32, 1);
            for (int32_t x = 0; x < 32; ++x) rig.Texel(x, 0) = 0xFF000000u | (static_cast<uint32_t>(x) << 3);
            SetFallingPlanes(rig.c, k.depthStepX);
            rig.Draw(std::string("LitTexSpanTo") + target + "MmxPerspPointOpaqueNoDepth", 0, 130, 0, 1);
            std::vector<uint32_t> drawn;
            for (int32_t x = 0; x < 130; ++x) drawn.push_back(BlueFive(rig, x, 0));
            for (int32_t length : {64, 32, 16, 8}) {
                RasterContext c = rig.c;
                c.dzdx = stepFor(length);
                std::vector<uint32_t> walk;
                for (int32_t x = 0; x < 130; ++x)
                    walk.push_back((ReferenceTexelAt(c, true, x, ReferenceRun{0, 0, 130}, 0, true).u >> 17) & 31);
                if (length == k.length) {
                    EXPECT_EQ(drawn, walk);
                } else {
                    EXPECT_NE(drawn, walk) << length;
                }
            }
        }
}

TEST_F(LitTexMmxPerspSpansTest, PointAndBilinearMembersAgreeOnTexelCentres) {
    // q = 1 and u on the centre of texel x + 2 at pixel x (exact in single
    // precision): the point members read that texel, the bilinear members
    // that texel alone (weights 0), on both targets and both addressings.
    for (const char* member : {"To32MmxPerspPoint", "To32MmxPerspBilinearClamp", "To32MmxPerspBilinearWrap",
                               "To16MmxPerspPoint", "To16MmxPerspBilinearWrap"}) {
        SCOPED_TRACE(member);
        const int32_t bits = member[2] == '3' ? 32 : 16;
        LitTexRig rig(bits, 24, 1, 32, 1);
        std::mt19937 rng(5);
        for (int32_t x = 0; x < 32; ++x) rig.Texel(x, 0) = static_cast<uint32_t>(rng());
        rig.c.dzdx = 0;
        rig.c.originZF = 1.0f;
        rig.c.originUF = 2.5f / 256.0f;
        rig.c.dcdxF[3] = 1.0f / 256.0f;
        rig.c.originVF = 0.5f / 256.0f;
        rig.Draw(std::string("LitTexSpan") + member + "OpaqueNoDepth", 0, 24, 0, 1);
        for (int32_t x = 0; x < 24; ++x) {
            const uint32_t texel = rig.Texel(x + 2, 0);
            const uint32_t expected = bits == 32 ? texel & 0x00FFFFFFu
                                                 : ReferenceLanePixel(rig.c, 16, texel, x, 0);
            EXPECT_EQ(rig.target.Pixel(x, 0), expected) << x;
        }
    }
}

TEST_F(LitTexMmxPerspSpansTest, RowStartVqIsUsedAsFormed) {
    // Row 1 of a plane vq = 1 - 3 x 2^-27 y (q = 1): 1 - 3 x 2^-27 there,
    // which single precision rounds to 1. The MMX members use it as formed:
    // v = 2^25 - 1, texel row 255 (bilinear: v - 0x10000 gives row 255 and
    // fv 127 towards row 0); the plain members round it, v = 2^25, row 0
    // (bilinear: fv 2 of 3 towards row 0).
    struct Case {
        const char* member;
        uint32_t green;  // of every pixel of the row
    };
    const Case cases[] = {
        {"LitTexSpanTo32MmxPerspPointOpaqueNoDepth", 0},
        {"LitTexSpanTo32PerspPointOpaqueNoDepth", 0xF8},
        {"LitTexSpanTo32MmxPerspBilinearWrapOpaqueNoDepth", 126},  // 255 x 127 / 256; 127 if rounded
        {"LitTexSpanTo32PerspBilinearWrapOpaqueNoDepth", 120},     // 63 x 2, to 15 x 8 by the table
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.member);
        LitTexRig rig(32, 8, 2, 1, 256);
        for (int32_t y = 0; y < 256; ++y) rig.Texel(0, y) = y == 0 ? 0x0000FF00u : 0;
        rig.c.dzdx = 0;
        rig.c.originZF = 1.0f;
        rig.c.originVF = 1.0f;
        rig.c.dcdyF[4] = -3.0f / 134217728.0f;
        rig.Draw(k.member, 0, 8, 1, 2);
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ((rig.target.Pixel(x, 1) >> 8) & 0xFF, k.green) << x;
    }
}

TEST_F(LitTexMmxPerspSpansTest, PerspectiveModesOneAndTwoDrawAlike) {
    // A quad receding to the right, bound through the rasteriser on the MMX
    // path: perspective modes 1 and 2 pick the same member and draw the
    // same bytes; mode 0 (affine) draws others.
    ScopedCpuPathForTesting mmx(CpuPathForTesting::Mmx);
    TestImage texture(16, 16, 32);
    std::mt19937 rng(9);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t t = static_cast<uint32_t>(rng());
            std::memcpy(texture.d.PixelAddress(x, y), &t, 4);
        }
    struct Option {
        const char* label;
        uint8_t bilinear, clamp;
    };
    const Option options[] = {{"point", 0, 0}, {"bilinear clamp", 1, 1}, {"bilinear wrap", 1, 0}};
    for (int32_t bits : {32, 16})
        for (const Option& o : options) {
            SCOPED_TRACE(std::string(o.label) + ", " + std::to_string(bits) + " bits");
            const auto draw = [&](uint8_t mode, SpanFunction* chosen) {
                auto target = std::make_unique<RasterTarget>(48, 40, bits);
                TrueColorTextureRasterizer r;
                BindForDrawing(r, *target, texture.d, mode);
                r.bilinear = o.bilinear;
                r.clamp = o.clamp;
                r.ChooseSpans();
                *chosen = r.perspectiveSpan;
                const RasterPoint points[] = {{0, 0, 1.0f}, {48, 4, 0.2f}, {48, 36, 0.2f}, {0, 40, 1.0f}};
                const RasterColor c{0.6f, 0.5f, 0.4f};
                const RasterColor colours[] = {c, c, c, c};
                const RasterTexCoord uv[] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
                const uint32_t indices[] = {0, 1, 2, 3};
                r.DrawPolygon(points, colours, uv, indices, nullptr, nullptr, 4);
                return target;
            };
            SpanFunction one = nullptr, two = nullptr, zero = nullptr;
            const auto modeOne = draw(1, &one), modeTwo = draw(2, &two), modeZero = draw(0, &zero);
            EXPECT_EQ(one, two);
            const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), one);
            ASSERT_NE(row, nullptr);
            // 16 bits with clamped addressing keeps the plain members.
            EXPECT_EQ(row->axes.mmx, !(bits == 16 && o.clamp)) << row->name;
            EXPECT_TRUE(row->axes.perspective) << row->name;
            EXPECT_EQ(modeOne->colour, modeTwo->colour);
            EXPECT_NE(modeOne->colour, modeZero->colour);
        }
}

}  // namespace
