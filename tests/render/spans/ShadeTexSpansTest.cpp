// The shade-textured spans by hand: wrapped addressing, the level shift,
// the bilinear weights and bias, the texel's five bits as the rows, byte 3,
// bottom-up textures, and the perspective members' row starts and sub-span
// lengths. Every function against the reference is in ShadeSpansTest.cpp.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/context/RenderState.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/shade/ShadeSpans.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

using ShadeTexSpansTest = LitTexSpansFixture;

// Looks a span up by its name in the shade table. An unknown name is recorded as a test failure,
// and the caller gets the empty span instead of a null pointer, so the test goes on to its
// comparisons rather than crashing on the call.
SpanFunction ShadeTexNamed(const std::string& name) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    return row ? row->span : &EmptySpanShaded;
}

// Modulation tables that hold their row: a 32-bit pixel is then (red
// level << 16) | (green level << 8) | blue level, the levels the spans
// took from the texel.
struct LevelMarkers {
    // 32 rows of 256 entries, each entry holding its own row number: entries 0 to 255 hold 0, 256
    // to 511 hold 1, up to 31. Whatever column the shade selects, the value read back is the row.
    std::vector<uint32_t> table32 = std::vector<uint32_t>(32 * 256);
    std::vector<uint32_t> zero16 = std::vector<uint32_t>(32 * 128);

    LevelMarkers() {
        for (size_t i = 0; i < table32.size(); ++i) table32[i] = static_cast<uint32_t>(i / 256);
        // The slots keep bare pointers into these vectors, so a LevelMarkers object has to stay
        // alive for as long as the test draws. That is why each test holds it in a local declared
        // ahead of its rigs.
        ShadeModulationSlots& slots = CurrentRenderState().shadeModulationSlots;
        slots.blue32 = table32.data();
        slots.red16 = slots.green16 = slots.blue16 = zero16.data();
    }
};

// A 32-bit target of 8 x 2 pixels, an 8 x 8 texture whose texel (x, y) has
// red x << 3, green y << 3 and byte 3 set, a shade table of entry 0, and
// u, v planes in texels (2^17).
struct ShadeTexRig {
    LitTexRig lit;
    std::vector<uint32_t> shadeTable = std::vector<uint32_t>(256 * 256);

    explicit ShadeTexRig(int32_t bits = 32) : lit(bits, 8, 2, 8, 8) {
        lit.c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        // The shifts place x and y in the top five bits of the red and green bytes, the bits that
        // pick the table row: 16 + 3 = 19 and 8 + 3 = 11. With LevelMarkers in place texel (3, 2)
        // therefore draws as Levels(3, 2).
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x)
                lit.Texel(x, y) = 0xFF000000u | static_cast<uint32_t>(x << 19) | static_cast<uint32_t>(y << 11);
    }
    // Takes u, v and the u step in level-0 texels and scales them by 2^17, so 10.75 becomes
    // 1409024. The v step is not touched; a test that needs one sets dcdx[4] itself.
    void Coordinates(double u, double v, double dudx = 0) {
        lit.c.originC[3] = static_cast<int32_t>(u * 131072.0);
        lit.c.originC[4] = static_cast<int32_t>(v * 131072.0);
        lit.c.dcdx[3] = static_cast<int32_t>(dudx * 131072.0);
    }
    int32_t& DepthAt(int32_t x, int32_t y) { return lit.target.depth[static_cast<size_t>(y * 8 + x)]; }
    // Draws all eight pixels of row 0 whatever x is; x only selects the pixel handed back. Tests
    // that look at several pixels draw once and then read the target.
    uint32_t Draw(const std::string& name, int32_t x = 0) {
        lit.Draw(ShadeTexNamed(name), 0, 8, 0, 1);
        return lit.target.Pixel(x, 0);
    }
};

// The pixel expected under LevelMarkers. Blue stays 0, as the texels these cases set up carry no
// blue.
constexpr uint32_t Levels(uint32_t red, uint32_t green) { return (red << 16) | (green << 8); }

// One row of the addressing table: setUp alters a new rig, span is drawn, and pixel x must equal
// expected.
struct TexCase {
    const char* what;
    std::function<void(ShadeTexRig&)> setUp;
    const char* span;
    int32_t x;
    uint32_t expected;
};

TEST_F(ShadeTexSpansTest, AffineAddressingAndFilter) {
    const LevelMarkers markers;
    const char* point = "ShadeTexSpanTo32AffinePointOpaqueNoDepth";
    const char* bilinear = "ShadeTexSpanTo32AffineBilinearOpaqueNoDepth";
    // Gives a whole column one red value. Both rows of a bilinear footprint then agree, so only
    // the horizontal weight can change the result.
    const auto red = [](ShadeTexRig& r, int32_t x, uint32_t value) {
        for (int32_t y = 0; y < 8; ++y) r.lit.Texel(x, y) = value << 16;
    };
    // The point cases come down to masking with 7 after the fraction is dropped: -1 unit floors to
    // texel -1, which masks to 7, and the stepped row reaches u = 6 + 3 * 1 = 9 at pixel 3, which
    // masks to 1.
    const TexCase cases[] = {
        {"one unit below 0 reads the last column", [](ShadeTexRig& r) { r.lit.c.originC[3] = -1; }, point, 0,
         Levels(7, 0)},
        {"u = mask + 1 texels reads column 0", [](ShadeTexRig& r) { r.Coordinates(8, 3); }, point, 0, Levels(0, 3)},
        {"row steps wrap likewise", [](ShadeTexRig& r) { r.Coordinates(6, 9, 1); }, point, 3, Levels(1, 1)},
        {"level 1: a level-0 u of 10.75 reads column 5",
         [](ShadeTexRig& r) {
             // The level halves the coordinate before it is wrapped: 10.75 / 2 = 5.375, column 5.
             // Without the shift, 10 would wrap to column 2.
             r.lit.c.mipLevel = 1;
             r.Coordinates(10.75, 0);
         },
         point, 0, Levels(5, 0)},
        {"texel centre c + 0.5: that texel alone", [](ShadeTexRig& r) { r.Coordinates(3.5, 2.5); }, bilinear, 0,
         Levels(3, 2)},
        {"0x80 beside 0x40 at wu = 2: 0x60",
         [&red](ShadeTexRig& r) {
             red(r, 2, 0x80);
             red(r, 3, 0x40);
             // The bias takes half a texel off, so 3.0 becomes 2.5, midway between columns 2 and
             // 3: (0x80 + 0x40) / 2 = 0x60, level 12. A v of 4.5 lands on row 4 exactly and adds
             // no vertical blend.
             r.Coordinates(3.0, 4.5);
         },
         bilinear, 0, Levels(0x60 >> 3, 0)},
        {"0xFF beside 0x00 at c + 0.75 (wu = 1): 188",
         [&red](ShadeTexRig& r) {
             red(r, 2, 0xFF);
             red(r, 3, 0x00);
             // 2.75 less the bias is 2.25, so column 2 weighs 3 of 4. Low bits are dropped before
             // each pass: 0xFF >> 2 = 63, 63 * 3 = 189, then 189 >> 2 = 47 and 47 * 4 = 188, level
             // 23.
             r.Coordinates(2.75, 4.5);
         },
         bilinear, 0, Levels(188 >> 3, 0)},
        {"the last column blends with column 0",
         [&red](ShadeTexRig& r) {
             red(r, 7, 0x80);
             red(r, 0, 0x40);
             // 8.0 less the bias is 7.5, so the right-hand neighbour is column 8, which has to
             // wrap to 0 on its own rather than read past the row.
             r.Coordinates(8.0, 4.5);
         },
         bilinear, 0, Levels(0x60 >> 3, 0)},
        {"the last row blends with row 0",
         [](ShadeTexRig& r) {
             // Both rows are filled across, which leaves the vertical weight alone to decide: v =
             // 8.0 becomes 7.5, halfway from row 7 to row 8, and row 8 wraps to 0.
             for (int32_t x = 0; x < 8; ++x) {
                 r.lit.Texel(x, 7) = 0x80u << 8;
                 r.lit.Texel(x, 0) = 0x40u << 8;
             }
             r.Coordinates(1.5, 8.0);
         },
         bilinear, 0, Levels(0, 0x60 >> 3)},
        {"at the last column and row the fourth texel is (0, 0)",
         [](ShadeTexRig& r) {
             r.lit.Fill(0);
             r.lit.Texel(0, 0) = 0xFFu << 16;
             // Both weights are 2, and only the fourth texel is lit. The passes give 63 * 2 = 126,
             // 126 >> 2 = 31, 31 * 2 = 62, and 62 >> 3 is level 7. A neighbour that failed to wrap
             // in either direction would miss the lit texel.
             r.Coordinates(8.0, 8.0);
         },
         bilinear, 0, Levels((((0xFFu >> 2) * 2) >> 2) * 2 >> 3, 0)},
    };
    for (const TexCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A new rig for each case, since the cases overwrite texels, the level and the origins.
        ShadeTexRig r;
        k.setUp(r);
        EXPECT_EQ(r.Draw(k.span, k.x), k.expected);
    }
}

TEST_F(ShadeTexSpansTest, BiasedCoordinatesWithinAQuarterDrawAlike) {
    const LevelMarkers markers;
    for (int32_t level : {0, 1}) {
        ShadeTexRig a, b;
        for (ShadeTexRig* r : {&a, &b}) {
            for (int32_t i = 0; i < 64; ++i)
                r->lit.texels[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 0x9E3779B9u;
            r->lit.c.mipLevel = static_cast<uint32_t>(level);
        }
        // Biased coordinates c + 0.0 and c + 0.2 (level texels): the same
        // weights at two bits.
        const double half = 0.5 * (1 << level);
        // At level 0 the pair is u = 3.5 and 3.7, which the bias turns into 3.0 and 3.2. Both
        // fractions are below a quarter, so both weights are 0 and the two buffers must match.
        a.Coordinates(3 * (1 << level) + half, 2 * (1 << level) + half);
        b.Coordinates(3 * (1 << level) + half + 0.2 * (1 << level), 2 * (1 << level) + half + 0.2 * (1 << level));
        for (ShadeTexRig* r : {&a, &b}) r->Draw("ShadeTexSpanTo32AffineBilinearOpaqueNoDepth");
        EXPECT_EQ(a.lit.target.colour, b.lit.target.colour) << level;
    }
}

TEST_F(ShadeTexSpansTest, ByteThreeAndBottomUpTexturesLeaveNoMark) {
    const LevelMarkers markers;
    for (const char* span : {"ShadeTexSpanTo32AffinePointOpaqueNoDepth", "ShadeTexSpanTo32PerspBilinearOpaqueNoDepth",
                             "ShadeTexSpanTo16AffineBilinearBlendNoDepth"}) {
        SCOPED_TRACE(span);
        // The same image: top-down with byte 3 set, top-down with byte 3
        // clear, bottom-up with byte 3 clear.
        std::vector<uint32_t> image(64);
        for (int32_t i = 0; i < 64; ++i) image[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 0x2545F491u;
        std::vector<std::vector<uint8_t>> colours;
        for (int32_t form = 0; form < 3; ++form) {
            ShadeTexRig r(std::string(span).find("To16") != std::string::npos ? 16 : 32);
            LitTexRig& lit = r.lit;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 8; ++x) {
                    const uint32_t texel = image[static_cast<size_t>(y * 8 + x)];
                    // Form 0 against form 1 differs in byte 3 alone, and form 2 adds the reversed
                    // row order, so the two comparisons at the end tell the causes apart.
                    const uint32_t value = form == 0 ? texel | 0xFF000000u : texel & 0x00FFFFFFu;
                    lit.texels[static_cast<size_t>((form == 2 ? 7 - y : y) * 8 + x)] = value;
                }
            // The rows were stored in reverse above, and the 0 passed where the other Init calls
            // here pass 1 describes them as bottom-up. The two must change together, or the image
            // would come out flipped.
            if (form == 2) lit.texture.Init(reinterpret_cast<uint8_t*>(lit.texels.data()), 32, 8, 8, 32, 32, 4, 0, 0);
            // Float planes for the perspective span and fixed-point ones for the affine spans are
            // both set, so one loop body serves all three names.
            lit.c.originZF = 1.0f;
            lit.c.originUF = 1.25f;
            lit.c.originVF = 2.5f;
            lit.c.dcdxF[3] = 0.75f;
            lit.c.dcdxF[4] = 0.5f;
            r.Coordinates(1.25, 2.5, 0.75);
            lit.c.dcdx[4] = static_cast<int32_t>(0.5 * 131072.0);
            lit.c.opacity = 200;
            r.Draw(span);
            colours.push_back(lit.target.colour);
        }
        EXPECT_EQ(colours[0], colours[1]);
        EXPECT_EQ(colours[0], colours[2]);
    }
}

TEST_F(ShadeTexSpansTest, SubSpanLengthFromTheDepthStep) {
    const struct {
        // The length depends on the size of the step and not its sign, with thresholds at 2^5,
        // 2^11 and 2^19; each pair of cases sits on either side of one. INT32_MIN is included
        // because its magnitude does not fit in an int32_t.
        int32_t dzdx;
        int32_t pixels;
    } cases[] = {{31, 64}, {32, 32}, {2047, 32}, {2048, 16}, {524287, 16}, {524288, 8}, {-2048, 16}, {INT32_MIN, 8}};
    for (const auto& k : cases) EXPECT_EQ(1 << SubSpanShift(k.dzdx), k.pixels) << k.dzdx;
}

TEST_F(ShadeTexSpansTest, SteppingAtALevel) {
    for (uint32_t level : {0u, 1u, 3u}) {
        SCOPED_TRACE(level);
        RasterContext c;
        c.mipLevel = level;
        c.dcdx[3] = 3;
        c.originZF = 1.0f;
        c.originUF = 0.5f;  // 128 level-0 texels
        AffineTexels<> affine(c);
        // The step is shifted down with the level and loses its low bits: 3 gives 3, 1 and 0 at
        // levels 0, 1 and 3.
        EXPECT_EQ(affine.t.du, 3u >> level);
        // The bilinear bias: half a level-0 texel, 2^-(k+1) texel at level k.
        AffineTexels<TexelBias::HalfTexel> biased(c);
        biased.StartRow(0, 0);
        // The u plane starts at 0, so only the bias remains: -65536, -32768 and -8192 at the three
        // levels. The cast is needed to read the wrapped unsigned value as negative.
        EXPECT_EQ(static_cast<int32_t>(biased.t.u), -(65536 >> level));
        PerspectiveTexels<PlainBySumPerspectivePrecision> perspective(c);
        perspective.StartRow(0, 0);
        EXPECT_EQ(perspective.t.u >> kTexelFractionBits, 128u >> level);
    }
}

TEST_F(ShadeTexSpansTest, PerspectiveRows) {
    const LevelMarkers markers;
    const char* span = "ShadeTexSpanTo32PerspPointOpaqueZTest";
    // u0 and dudx in texels; the float planes count 256 texels a unit.
    const auto plane = [](ShadeTexRig& r, float q, float u0, float dudx) {
        // Both planes are multiplied by q so that the division by q gives u0 back. V sits at half
        // a texel, which keeps the samples on row 0.
        r.lit.c.originZF = q;
        r.lit.c.originUF = u0 / 256.0f * q;
        r.lit.c.dcdxF[3] = dudx / 256.0f * q;
        r.lit.c.originVF = 0.5f / 256.0f * q;
    };
    {
        SCOPED_TRACE("the first pixel takes the exactly divided coordinates");
        ShadeTexRig r;
        plane(r, 3.0f, 5.5f, 0.0f);
        r.lit.c.dzdx = 100;
        EXPECT_EQ(r.Draw(span, 0), Levels(5, 0));
    }
    {
        SCOPED_TRACE("a pixel that fails the depth test still steps");
        ShadeTexRig r;
        plane(r, 1.0f, 0.5f, 1.0f);
        r.lit.c.dzdx = 0;  // one sub-span, slope over 64 pixels: one texel a pixel
        // A stored INT32_MAX makes these two pixels fail. Pixel 3 must still read column 3; if u
        // stood still on rejected pixels it would read column 1.
        r.DepthAt(1, 0) = INT32_MAX;
        r.DepthAt(2, 0) = INT32_MAX;
        r.Draw(span);
        EXPECT_EQ(r.lit.target.Pixel(0, 0), Levels(0, 0));
        EXPECT_EQ(r.lit.target.Pixel(1, 0), 0u);
        EXPECT_EQ(r.lit.target.Pixel(2, 0), 0u);
        EXPECT_EQ(r.lit.target.Pixel(3, 0), Levels(3, 0));
        EXPECT_EQ(r.lit.target.Pixel(7, 0), Levels(7, 0));
    }
    {
        SCOPED_TRACE("a texture tiled 16384 texels on reads the same texel");
        ShadeTexRig a, b;
        plane(a, 2.0f, 3.5f, 0.0f);
        // 16384 is a multiple of the width 8, so the column is unchanged. At 2^17 units a texel it
        // amounts to 2^31, one more than an int32_t can hold, so the coordinate must wrap without
        // harm to its low bits.
        plane(b, 2.0f, 3.5f + 16384.0f, 0.0f);
        EXPECT_EQ(a.Draw(span, 0), Levels(3, 0));
        EXPECT_EQ(b.Draw(span, 0), Levels(3, 0));
    }
}

// Sub-spans of L = 8 pixels from the row start x0 = 2, with q = 1 + x / 10
// and u q = (0.5 + 3 x) / 256: u = (0.5 + 3 x) / q texels. Each sub-span
// starts from where the last one stepped to (the row start exactly
// divided) and steps toward the exactly divided u at its start + L, also
// when the row ends sooner: at x0 + L the start of the second is u(10) =
// 15.25, the third heads for u(26) = 21.81. Exact division at every pixel
// would read 7, 8, 10 at x = 3, 4, 5. With dzdx 0 one sub-span covers the
// row, its slope toward u(66) = 26.12 over 64 pixels: 0.3234 a pixel on to
// x = 201 (texel 69.79, column 5).
TEST_F(ShadeTexSpansTest, RowsOfOneLAndTwoLPlusOnePixels) {
    const LevelMarkers markers;
    // 32 columns use up all five bits of a level, so each column draws a distinct value. The
    // target is wider than the longest row drawn, which ends before pixel 202.
    LitTexRig lit(32, 208, 1, 32, 1);
    std::vector<uint32_t> shadeTable(256 * 256);
    lit.c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
    for (int32_t x = 0; x < 32; ++x) lit.Texel(x, 0) = static_cast<uint32_t>(x << 19);
    lit.c.dzdx = 524288;  // sub-spans of 8 pixels
    lit.c.originZF = 1.0f;
    lit.c.dzdxF = 0.1f;
    lit.c.originUF = 0.5f / 256.0f;
    lit.c.dcdxF[3] = 3.0f / 256.0f;
    lit.c.originVF = 0.5f / 256.0f;
    // The first eight step from 5.42 by (15.25 - 5.42) / 8 = 1.229, the next eight from 15.25 by
    // 0.527 toward u(18) = 19.46, and the last three from 19.46 by 0.293.
    const std::vector<uint32_t> twoLPlusThree = {5, 6, 7, 9, 10, 11, 12, 14, 15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20};
    const struct {
        const char* what;
        // Sub-spans count from the row's first pixel, not from fixed screen columns: a row
        // starting at x = 7 reads 21.5 / 1.7 = 12.65, column 12, while the row from x = 2 reads
        // column 11 at that same pixel.
        int32_t x0, pixels;
        std::vector<uint32_t> columns;
    } cases[] = {
        {"one pixel, exactly divided", 7, 1, {12}},
        {"one pixel at the row start", 2, 1, {5}},
        {"L pixels: one sub-span toward x0 + L", 2, 8, {twoLPlusThree.begin(), twoLPlusThree.begin() + 8}},
        {"2L + 1 pixels: the last sub-span of one pixel", 2, 17, {twoLPlusThree.begin(), twoLPlusThree.begin() + 17}},
        {"2L + 3 pixels: the last sub-span stepping toward x0 + 3L", 2, 19, twoLPlusThree},
    };
    for (const char* span : {"ShadeTexSpanTo32PerspPointOpaqueNoDepth", "ShadeTexSpanTo32PerspPointOpaqueZTest"})
        for (const auto& k : cases) {
            SCOPED_TRACE(testing::Message() << span << ": " << k.what);
            lit.target.Fill(0xFFFFFFFFu);
            lit.Draw(ShadeTexNamed(span), k.x0, k.x0 + k.pixels, 0, 1);
            for (int32_t i = 0; i < k.pixels; ++i)
                EXPECT_EQ(lit.target.Pixel(k.x0 + i, 0), Levels(k.columns[static_cast<size_t>(i)], 0)) << k.x0 + i;
            // The pixels just outside the row keep the fill value, which catches a span that
            // rounds its length up to a whole sub-span.
            EXPECT_EQ(lit.target.Pixel(k.x0 - 1, 0), 0xFFFFFFFFu);
            EXPECT_EQ(lit.target.Pixel(k.x0 + k.pixels, 0), 0xFFFFFFFFu);
        }
    lit.c.dzdx = 0;
    lit.Draw(ShadeTexNamed("ShadeTexSpanTo32PerspPointOpaqueNoDepth"), 2, 202, 0, 1);
    const struct {
        int32_t pixel;
        uint32_t column;
    } wholeRow[] = {{0, 5}, {1, 5}, {63, 25}, {64, 26}, {100, 37 & 31}, {150, 53 & 31}, {199, 69 & 31}};
    // Past pixel 64 the columns follow the straight slope, not the curve: pixel 100 is at 5.42 +
    // 32.35 = 37.76, wrapped to 5, where a fresh division at x = 102 would give 27.
    for (const auto& k : wholeRow) EXPECT_EQ(lit.target.Pixel(2 + k.pixel, 0), Levels(k.column, 0)) << k.pixel;
}

TEST_F(ShadeTexSpansTest, RowsDrawnByOneCallOrTwoAgree) {
    UpdateShadeModulationTables(1);
    for (const char* span : {"ShadeTexSpanTo32PerspBilinearOpaqueNoDepth", "ShadeTexSpanTo16PerspPointOpaqueNoDepth",
                             "ShadeTexSpanTo32AffineBilinearOpaqueNoDepth"}) {
        SCOPED_TRACE(span);
        ShadeTexRig one(std::string(span).find("To16") != std::string::npos ? 16 : 32);
        ShadeTexRig two(one.lit.target.bits);
        for (ShadeTexRig* r : {&one, &two}) {
            for (int32_t i = 0; i < 64; ++i)
                r->lit.texels[static_cast<size_t>(i)] = static_cast<uint32_t>(i + 1) * 0x61C88647u;
            RasterContext& c = r->lit.c;
            c.originX = 3;
            c.originY = 1;
            c.dzdx = 3000;  // sub-spans of 16 pixels
            c.originZF = 0.75f;
            c.dzdxF = -0.01f;
            c.dzdyF = 0.02f;
            c.originUF = 0.01f;
            c.dcdxF[3] = 0.004f;
            c.dcdyF[3] = -0.003f;
            c.originVF = 0.02f;
            c.dcdxF[4] = 0.002f;
            c.dcdyF[4] = 0.005f;
            c.dcdx[3] = 40000;
            c.dcdy[3] = -70000;
            c.dcdx[4] = 90000;
            c.dcdy[4] = 30000;
            c.dcdx[0] = 1 << 17;
            c.dcdy[1] = 1 << 17;
            // At 4096 units a pixel the edges stand at 0.5 and 7.5, and with zero slopes they are
            // the same for both rows.
            c.edgeX[0] = 2048;
            c.edgeX[1] = 8 * 4096 - 2048;
            c.edgeSlope[0] = c.edgeSlope[1] = 0;
        }
        ShadeTexNamed(span)(&one.lit.c, 0, 1, 0, 2);
        ShadeTexNamed(span)(&two.lit.c, 0, 1, 0, 1);
        // Continues on the context the first call left behind, so the order of the two calls
        // matters. Row 1 must get the same coordinates whether it is reached inside one call or
        // begins another.
        ShadeTexNamed(span)(&two.lit.c, 0, 1, 1, 2);
        EXPECT_EQ(one.lit.target.colour, two.lit.target.colour);
    }
}

TEST_F(ShadeTexSpansTest, OpacityZeroDepthRules) {
    UpdateShadeModulationTables(1);
    // At opacity 0 no span may change a colour, but depth differs: the screen-door span skips the
    // pixel altogether, while the blending spans still store their depth.
    for (const auto& [span, depthWritten] : {std::pair{"ShadeTexSpanTo32PerspPointScreenDoorZWrite", false},
                                             std::pair{"ShadeTexSpanTo32PerspBilinearBlendZWrite", true},
                                             std::pair{"ShadeTexSpanTo32AffinePointBlendZTestWrite", true}}) {
        SCOPED_TRACE(span);
        ShadeTexRig r;
        r.lit.target.Fill(0x44556677);
        r.lit.c.opacity = 0;
        // 77 is above the INT32_MIN the depth buffer starts from, so the depth-testing span
        // passes, and a written depth can be told from an untouched one.
        r.lit.c.originZ = 77;
        r.lit.c.originZF = 1.0f;
        r.Draw(span);
        for (int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(r.lit.target.Pixel(x, 0), 0x44556677u) << x;
            EXPECT_EQ(r.DepthAt(x, 0), depthWritten ? 77 : INT32_MIN) << x;
        }
    }
}

}  // namespace
