// The shade-textured spans of the MMX path: every member against the
// reference and its SSE2 body against its portable one; the point fetch,
// the packed combine, the 8-bit filter and the sub-spans by hand; and the
// 16-bit members against the plain path's.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderState.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/SpanBodiesTesting.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"
#include "tests/render/spans/TexturedHarness.h"

namespace {

using ShadeTexMmxSpansTest = LitTexSpansFixture;

// A missing name is reported as a failure but does not stop the test, so the null comes back to
// the caller, which has to check it before reading the row.
const SpanEntry* MmxShadeRow(const std::string& name) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    return row;
}

// Falls back to the empty span when the name is not in the table. The lookup has already recorded
// the failure by then, and the caller can still call the result without going through a null
// pointer.
SpanFunction MmxShadeSpan(const std::string& name) {
    const SpanEntry* row = MmxShadeRow(name);
    return row ? row->span : &EmptySpanShaded;
}

// A target of width x 2 pixels, a texture of the current level, one shade
// entry everywhere (128 in every byte to start with) and multipliers 256.
struct MmxShadeRig {
    LitTexRig lit;
    std::vector<uint32_t> shadeTable = std::vector<uint32_t>(256 * 256, 0x80808080u);

    explicit MmxShadeRig(int32_t bits = 32, int32_t texWidth = 8, int32_t texHeight = 8, int32_t width = 8)
        : lit(bits, width, 2, texWidth, texHeight) {
        // The image refers to the storage of shadeTable, 1024 bytes a row, so that vector must
        // keep its buffer for as long as the rig draws. A copied rig would still refer to the
        // table of the rig it came from.
        lit.c.shadeImage.Init(reinterpret_cast<uint8_t*>(shadeTable.data()), 256 * 4, 256, 256, 32, 32, 4, 1, 0);
        // 256 is the neutral multiplier, since (t x 256) >> 8 = t. A test that leaves the lanes
        // alone therefore sees the effect of the shade entry only.
        for (uint16_t& lane : lit.c.colorMultiplier) lane = 256;
    }
    // Assigning as many elements as the vector already holds reuses its buffer, so the pointer
    // given to shadeImage stays good. Changing the size here could move the table away from under
    // the image.
    void Entry(uint32_t entry) { shadeTable.assign(shadeTable.size(), entry); }
    void Multiplier(const uint16_t (&lanes)[4]) {
        for (int32_t i = 0; i < 4; ++i) lit.c.colorMultiplier[i] = lanes[i];
    }
    // Affine planes in level-0 texels (2^17 a texel).
    void Affine(double u, double v, double dudx = 0, double dvdx = 0) {
        // Slots 3 and 4 are the u and v planes. 2.5 texels become 327680 units, and a u of -1 /
        // 131072 becomes exactly -1, the smallest step below zero.
        lit.c.originC[3] = static_cast<int32_t>(u * 131072.0);
        lit.c.originC[4] = static_cast<int32_t>(v * 131072.0);
        lit.c.dcdx[3] = static_cast<int32_t>(dudx * 131072.0);
        lit.c.dcdx[4] = static_cast<int32_t>(dvdx * 131072.0);
    }
    // Perspective planes at weight q, u and v in level-0 texels (the float
    // planes count 256 texels a unit).
    void Perspective(float q, float u, float v, float dudx = 0) {
        // u and v are stored already multiplied by the weight, as the span divides by it again. At
        // q = 2, u = 5 the plane starts at 5 / 256 x 2 = 0.0390625, and dividing by 2 gives back 5
        // / 256.
        lit.c.originZF = q;
        lit.c.originUF = u / 256.0f * q;
        lit.c.originVF = v / 256.0f * q;
        lit.c.dcdxF[3] = dudx / 256.0f * q;
    }
    uint32_t Draw(const std::string& name, int32_t x = 0) {
        // Covers the full width of row 0 only and then reads one pixel of that row. The name is
        // looked up on each call, so a portable-bodies switch in force at that moment decides
        // which body runs.
        lit.Draw(MmxShadeSpan(name), 0, lit.target.width, 0, 1);
        return lit.target.Pixel(x, 0);
    }
};

// The multipliers SetColor gives for a material colour.
struct Multipliers {
    uint16_t lanes[4] = {};
};
// Takes the lanes from the real SetColor, so the tests feed the spans what the rasterizer would.
// The tint flag is set before the call. The lanes come in the order blue, green, red, top: a
// tinted (1, 0.5, 0.8) gives 205, 129, 256, 0.
Multipliers MultipliersOf(float red, float green, float blue, bool tint) {
    ShadedTextureRasterizer r;
    r.tintTexels = tint ? 1 : 0;
    const RasterColor colour{red, green, blue};
    r.SetColor(&colour);
    Multipliers m;
    for (int32_t i = 0; i < 4; ++i) m.lanes[i] = r.colorMultiplier[i];
    return m;
}

TEST_F(ShadeTexMmxSpansTest, EveryMemberMatchesTheReference) {
    int32_t members = 0;
    int64_t pixels = 0;
    uint32_t seed = 1180;
    for (const SpanEntry& row : ShadeSpanTable()) {
        if (!IsShadeTexMmxRow(row.axes)) continue;
        ++members;
        // A fixed start and one step for each member give every row its own random scenes, and the
        // same ones on each run as long as the table order stays the same.
        ++seed;
        const std::string name = row.name;
        SCOPED_TRACE(name);
        // The name's tokens are the row's axes.
        EXPECT_EQ(name.find(row.axes.bits == 32 ? "ShadeTexSpanTo32Mmx" : "ShadeTexSpanTo16Mmx"), 0u);
        // The other tests pick their functions by name, so a row whose name and axes disagree
        // would make them check the wrong member. These comparisons tie the two together.
        EXPECT_EQ(name.find("MmxPersp") != std::string::npos, row.axes.perspective);
        EXPECT_EQ(name.find("Bilinear") != std::string::npos, row.axes.filter == SpanFilter::Bilinear);
        // The empty span is what a row without a real function would hold. Stopping here gives a
        // clearer failure than a long list of differing pixels.
        ASSERT_NE(row.portable, &EmptySpanShaded);
        const TexturedPixelRule rule = TexturedPixelRuleOf(row.axes);
        ASSERT_TRUE(rule);
        pixels += CompareTexturedSpan(name, row.portable, row.axes, rule, HarnessRounds(40), seed);
        // The 16-bit rows have one body only, so the comparison with the reference above is all
        // there is to do for them.
        if (row.axes.bits == 16) {
            EXPECT_EQ(row.simd, nullptr);
            continue;
        }
#if VORIZ_LANE_KERNELS_SSE2
        ASSERT_NE(row.simd, nullptr);
        // With the lane kernels built in and no test setting active, the table hands out the SSE2
        // body. The portable one then runs only when it is asked for, which is why both are
        // compared here by pointer and not through span.
        EXPECT_EQ(row.span, row.simd);
        pixels += CompareTexturedSpan(name + " (SSE2)", row.simd, row.axes, rule, HarnessRounds(40), seed);
        // Compares the two bodies directly on scenes from another seed, so they also have to agree
        // on inputs that the two runs against the reference did not draw.
        pixels += CompareTexturedBodies(name, row.portable, row.simd, row.axes, HarnessRounds(40), seed + 7);
#endif
    }
    // 2 depths x 2 steppings x 2 filters x 3 pixel sets x 4 depth modes = 96. The count catches a
    // row that drops out of the table or is no longer recognised by IsShadeTexMmxRow, which the
    // loop would otherwise skip silently.
    EXPECT_EQ(members, 96);
    EXPECT_GT(pixels, 0);
}

TEST_F(ShadeTexMmxSpansTest, BodiesFollowTheTestSetting) {
    const SpanEntry* row = MmxShadeRow("ShadeTexSpanTo32MmxPerspBilinearBlendZTest");
    ASSERT_NE(row, nullptr);
    {
        // The setting lasts as long as this object, so the inner braces matter: the check after
        // them needs it to have ended. The same row pointer is read both times, which shows that
        // the table entry itself is switched.
        const ScopedPortableSpanBodies portable;
        EXPECT_EQ(row->span, row->portable);
    }
    EXPECT_EQ(row->span, row->simd ? row->simd : row->portable);
}

TEST_F(ShadeTexMmxSpansTest, TheChooserTakesThemOnTheMmxPath) {
    // Only gives the rasterizer a depth buffer that is not null. No span is called in this test,
    // so four entries are enough for any target depth.
    int32_t depth[4] = {};
    for (const bool bilinear : {false, true})
        for (const int32_t bits : {32, 16})
            for (const bool portable : {false, true}) {
                const std::string filter = bilinear ? "Bilinear" : "Point";
                SCOPED_TRACE(filter + " to " + std::to_string(bits) + (portable ? " (portable)" : ""));
                // The pointer lets the switch be made conditionally and still last to the end of
                // the iteration. It has to be in place before ChooseSpans copies the function
                // pointers into the rasterizer.
                std::unique_ptr<ScopedPortableSpanBodies> bodies;
                if (portable) bodies = std::make_unique<ScopedPortableSpanBodies>();
                const ScopedCpuPathForTesting path(CpuPathForTesting::Mmx);
                ShadedTextureRasterizer r;
                r.target.depth = bits;
                r.depthBuffer = depth;
                r.bilinear = bilinear ? 1 : 0;
                r.opacity = 256;
                // Opacity 256 with both depth flags selects the OpaqueZTestWrite members. Further
                // down, opacity 100 with the colour flag alone selects BlendNoDepth.
                r.rasterFlags = kRasterColorWrite | kRasterDepthTest | kRasterDepthWrite;
                r.ChooseSpans();
                const std::string head = "ShadeTexSpanTo" + std::to_string(bits) + "Mmx";
                const SpanEntry* persp = MmxShadeRow(head + "Persp" + filter + "OpaqueZTestWrite");
                const SpanEntry* affine = MmxShadeRow(head + "Affine" + filter + "OpaqueZTestWrite");
                ASSERT_TRUE(persp && affine);
                EXPECT_EQ(r.perspectiveSpan, persp->span);
                EXPECT_EQ(r.affineSpan, affine->span);
                // The comparisons above would hold even if the switch had no effect, as both sides
                // read the same table. This one names the body: portable when asked for or when
                // the row has no SSE2 body, otherwise SSE2.
                EXPECT_EQ(r.perspectiveSpan, portable || !persp->simd ? persp->portable : persp->simd);
                r.opacity = 100;
                r.rasterFlags = kRasterColorWrite;
                // The chosen spans are stored in the rasterizer, so a change of opacity or flags
                // shows only after choosing again.
                r.ChooseSpans();
                EXPECT_EQ(r.perspectiveSpan, MmxShadeSpan(head + "Persp" + filter + "BlendNoDepth"));
                EXPECT_EQ(r.affineSpan, MmxShadeSpan(head + "Affine" + filter + "BlendNoDepth"));
            }
}

TEST_F(ShadeTexMmxSpansTest, SixteenBitAffinePointMembersAreThePlainOnes) {
    for (const char* set : {"Opaque", "Blend", "ScreenDoor"})
        for (const char* depth : {"NoDepth", "ZTest", "ZWrite", "ZTestWrite"}) {
            const std::string tail = std::string(set) + depth;
            const SpanEntry* mmx = MmxShadeRow("ShadeTexSpanTo16MmxAffinePoint" + tail);
            const SpanEntry* plain = MmxShadeRow("ShadeTexSpanTo16AffinePoint" + tail);
            ASSERT_TRUE(mmx && plain);
            // Compares function pointers, not drawn pixels: the two names share one function, and
            // a change to the plain 16-bit affine point member changes the MMX one with it.
            EXPECT_EQ(mmx->span, plain->span) << tail;
            // The 32-bit ones have functions of their own.
            EXPECT_NE(MmxShadeSpan("ShadeTexSpanTo32MmxAffinePoint" + tail),
                      MmxShadeSpan("ShadeTexSpanTo32AffinePoint" + tail))
                << tail;
        }
}

// Texel (x, y) holds x in blue and y in green; with shade 128 and
// multipliers 256 the pixel is the texel with byte 3 at 255.
constexpr uint32_t Marked(uint32_t column, uint32_t row) { return 0xFF000000u | (row << 8) | column; }

TEST_F(ShadeTexMmxSpansTest, PointFetch) {
    struct Case {
        const char* what;
        int32_t texWidth, texHeight;
        uint32_t level;
        bool perspective;
        float u, v;
        uint32_t expected;
    };
    // The affine wrap comes from masking an unsigned value: -1 is 0xFFFFFFFF, shifted right by 17
    // it is 32767, and masked with 63 it is column 63, or with 3 row 3. The same mask turns column
    // 69 into 5.
    const Case cases[] = {
        {"u = 69 texels on a 64-wide level: column 5", 64, 4, 0, false, 69, 1, Marked(5, 1)},
        {"u = -1 (one unit) : column 63, and v likewise the last row", 64, 4, 0, false, -1.0f / 131072, -1.0f / 131072,
         Marked(63, 3)},
        {"256 wide at level 1: mask 127, u = 200 texels samples column 100", 128, 4, 1, false, 200, 0, Marked(100, 0)},
        {"perspective: a texel's left edge reads that column", 64, 4, 0, true, 5, 2, Marked(5, 2)},
        {"perspective: half a texel before it reads the one before", 64, 4, 0, true, 4.5f, 1.5f, Marked(4, 1)},
        {"perspective: minus half a texel reads the last column and row", 64, 4, 0, true, -0.5f, -0.5f,
         Marked(63, 3)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MmxShadeRig r(32, k.texWidth, k.texHeight);
        // The texels are stored with a top byte of 0, while the expected pixels have 255 there.
        // That byte comes from the shade alone: 0 + 2 x 128 = 256, cut to 255. A span that copied
        // the texel's top byte would fail.
        for (int32_t y = 0; y < k.texHeight; ++y)
            for (int32_t x = 0; x < k.texWidth; ++x)
                r.lit.Texel(x, y) = Marked(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 0x00FFFFFFu;
        r.lit.c.mipLevel = k.level;
        // A weight of 2 makes the division count. For u = 5 a walk that left it out would read
        // column 10 instead of 5, which a weight of 1 would hide.
        if (k.perspective) r.Perspective(2.0f, k.u, k.v);
        else r.Affine(k.u, k.v);
        EXPECT_EQ(r.Draw(k.perspective ? "ShadeTexSpanTo32MmxPerspPointOpaqueNoDepth"
                                       : "ShadeTexSpanTo32MmxAffinePointOpaqueNoDepth"),
                  k.expected);
    }
}

TEST_F(ShadeTexMmxSpansTest, PackedCombineOfAPoint) {
    // Green channel c under green shade h, multipliers m.
    struct Case {
        const char* what;
        uint32_t c, h;
        Multipliers m;
        uint32_t expected;
    };
    const Multipliers unit = MultipliersOf(0.2f, 0.3f, 0.4f, false);
    const Multipliers tinted = MultipliersOf(1.0f, 0.5f, 0.8f, true);
    // Pins the multipliers first, so that a change in SetColor fails here and not as a puzzling
    // pixel below. Without tint the colour plays no part and each lane is 256.
    EXPECT_EQ(std::vector<uint16_t>(unit.lanes, unit.lanes + 4), (std::vector<uint16_t>{256, 256, 256, 256}));
    EXPECT_EQ(std::vector<uint16_t>(tinted.lanes, tinted.lanes + 4), (std::vector<uint16_t>{205, 129, 256, 0}));
    const Case cases[] = {
        {"shade 128 returns the channel", 200, 128, unit, 200},
        {"shade 64 halves it, the remainder dropped", 201, 64, unit, 100},
        {"shade 0 gives 0", 200, 0, unit, 0},
        {"shade 255 adds 254", 0, 255, unit, 254},
        {"shade 255 saturates", 1, 255, unit, 255},
        {"tinted: green 200 under 128 gives (200 x 129) >> 8", 200, 128, tinted, 100},
    };
    for (const bool perspective : {false, true})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.what) + (perspective ? " (perspective)" : ""));
            MmxShadeRig r;
            // Every texel is the same, so the result does not depend on where the fetch lands.
            // That is why only the perspective planes are set below, although the affine member is
            // drawn too.
            r.lit.Fill(k.c << 8);
            // Only the green shade varies. The other three bytes stay at the neutral 128, and only
            // the green byte of the pixel is compared.
            r.Entry(0x80800080u | (k.h << 8));
            r.Multiplier(k.m.lanes);
            r.Perspective(1.0f, 0.5f, 0.5f);
            const uint32_t pixel = r.Draw(perspective ? "ShadeTexSpanTo32MmxPerspPointOpaqueNoDepth"
                                                      : "ShadeTexSpanTo32MmxAffinePointOpaqueNoDepth");
            EXPECT_EQ((pixel >> 8) & 0xFFu, k.expected);
        }
}

TEST_F(ShadeTexMmxSpansTest, SixteenBitPixelsIgnoreTheMaterial) {
    // The position of red is read from the current format, so the test does not assume one 16-bit
    // layout.
    const PixelFormat16& f = Current16BitPixelFormat();
    // Pixel (0, 0) has colour dither 0.
    struct Case {
        const char* what;
        uint32_t redByte, shade, level;
    };
    // The level is the red byte shifted right by 3: 248 is level 31 and 128 is level 16, which
    // shade 64 takes to 16 x 128 / 256 = 8.
    const Case cases[] = {
        {"level 31 under shade 128 stays 31", 248, 128, 31},
        {"level 0 under shade 255 reaches 31", 0, 255, 31},
        {"level 16 under shade 64 halves", 128, 64, 8},
    };
    for (const char* span : {"ShadeTexSpanTo16MmxAffinePointOpaqueNoDepth", "ShadeTexSpanTo16MmxPerspPointOpaqueNoDepth",
                             "ShadeTexSpanTo16MmxAffineBilinearOpaqueNoDepth",
                             "ShadeTexSpanTo16MmxPerspBilinearOpaqueNoDepth"})
        for (const Case& k : cases)
            for (const Multipliers& m : {MultipliersOf(1, 1, 1, false), MultipliersOf(0, 0, 0, true),
                                         MultipliersOf(1.0f, 0.5f, 0.8f, true)}) {
                SCOPED_TRACE(std::string(span) + ": " + k.what);
                MmxShadeRig r(16);
                r.lit.Fill(k.redByte << 16);
                r.Entry(0x00008080u | (k.shade << 16));
                // The multipliers of a tinted black would leave nothing of the texel on 32 bits at
                // shade 128. Here level 31 must survive them, which shows that the 16-bit members
                // do not read the lanes.
                r.Multiplier(m.lanes);
                r.Perspective(1.0f, 2.5f, 2.5f);
                r.Affine(2.5, 2.5);
                EXPECT_EQ((r.Draw(span) >> f.redShift) & 31u, k.level);
            }
}

// The filter and the combine of the bilinear members: taps t00 at (2, 3),
// t10 at (3, 3), t01 at (2, 4), t11 at (3, 4); weights fu and fv.
struct FilterCase {
    const char* what;
    uint32_t t00, t10, t01, t11;
    // In 256ths of a texel, 0 to 255. Weight 0 takes the first tap alone, and the second tap is
    // never reached in full.
    uint32_t fu, fv;
    uint32_t entry;
    Multipliers m;
    uint32_t expected;
};

TEST_F(ShadeTexMmxSpansTest, FilterAndCombineOfBilinearMembers) {
    const Multipliers unit = MultipliersOf(1, 1, 1, false);
    const Multipliers white = MultipliersOf(1, 1, 1, true);
    const Multipliers black = MultipliersOf(0, 0, 0, true);
    const uint32_t half = 0x80808080u;
    // The weighted difference is rounded down, not toward zero, so the direction matters: 10
    // falling to 0 at weight 1 loses a whole level (-10 / 256 gives -1, so 9), while 0 rising to
    // 10 gains nothing (10 / 256 gives 0). Rows with four equal taps have no difference to weigh,
    // so their odd weights must leave the colour as it is and only the combine shows: 200 under
    // shade 127 is 200 x 254 / 256 = 198, or 0xC6.
    const FilterCase cases[] = {
        {"weights 0: t00 in every byte (top byte 0x40 at shade 0x20: 16 + 64)", 0x40C86433u, 0x11223344u,
         0x55667788u, 0x99AABBCCu, 0, 0, 0x20808080u, unit, 0x50C86433u},
        {"falling from 10 at fu 1: 9", 10, 0, 0, 0, 1, 0, half, unit, 0xFF000009u},
        {"falling from 10 at fu 255: 0", 10, 0, 0, 0, 255, 0, half, unit, 0xFF000000u},
        {"rising from 0 toward 10 at fu 1: 0", 0, 10, 0, 0, 1, 0, half, unit, 0xFF000000u},
        {"rising from 0 toward 255 at fu 255: 254", 0, 255, 0, 0, 255, 0, half, unit, 0xFF0000FEu},
        {"falling down the column at fv 255: 0", 10, 10, 0, 0, 0, 255, half, unit, 0xFF000000u},
        {"200 at shades 64, 127, 128", 0xC8C8C8u, 0xC8C8C8u, 0xC8C8C8u, 0xC8C8C8u, 37, 201, 0x00807F40u, unit,
         0x00C8C664u},
        {"200 at shades 129, 200", 0xC8C8C8u, 0xC8C8C8u, 0xC8C8C8u, 0xC8C8C8u, 37, 201, 0x0000C881u, unit,
         0x0000FFCAu},
        {"207 at shades 64, 127, 128", 0xCFCFCFu, 0xCFCFCFu, 0xCFCFCFu, 0xCFCFCFu, 99, 3, 0x00807F40u, unit,
         0x00CFCD67u},
        {"207 at shades 129, 200", 0xCFCFCFu, 0xCFCFCFu, 0xCFCFCFu, 0xCFCFCFu, 99, 3, 0x0000C881u, unit,
         0x0000FFD1u},
        {"white, tinted: byte 3 = 2 x s3", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0x64808080u,
         white, 0xC8FFFFFFu},
        {"white, tinted: byte 3 at most 255", 0, 0, 0, 0, 0, 0, 0xC8808080u, white, 0xFF000000u},
        {"black, tinted: only 2s - 256 is left", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0,
         0x00C8A064u, black, 0x00904000u},
        {"shade byte 3 of 0: byte 3 is 0", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 17, 99, 0x00808080u,
         unit, 0x00FFFFFFu},
    };
    for (const char* span :
         {"ShadeTexSpanTo32MmxAffineBilinearOpaqueNoDepth", "ShadeTexSpanTo32MmxPerspBilinearOpaqueNoDepth"})
        for (const bool portable : {false, true})
            for (const FilterCase& k : cases) {
                SCOPED_TRACE(std::string(span) + (portable ? " (portable): " : ": ") + k.what);
                std::unique_ptr<ScopedPortableSpanBodies> bodies;
                // Draw looks the span up by name after this point, so the switch reaches it.
                // Without lane kernels both passes run the portable body.
                if (portable) bodies = std::make_unique<ScopedPortableSpanBodies>();
                MmxShadeRig r;
                // Clears the other texels, so a tap taken from a wrong column or row brings in 0
                // and shows up wherever its weight counts.
                r.lit.Fill(0);
                r.lit.Texel(2, 3) = k.t00;
                r.lit.Texel(3, 3) = k.t10;
                r.lit.Texel(2, 4) = k.t01;
                r.lit.Texel(3, 4) = k.t11;
                r.Entry(k.entry);
                r.Multiplier(k.m.lanes);
                // The bias takes half a texel off: the coordinate of weight
                // f lies f / 256 past the centre.
                const float u = 2.5f + static_cast<float>(k.fu) / 256.0f;
                const float v = 3.5f + static_cast<float>(k.fv) / 256.0f;
                // Both sets of planes describe the same point, so the affine and the perspective
                // member share one expected value.
                r.Perspective(1.0f, u, v);
                r.Affine(u, v);
                EXPECT_EQ(r.Draw(span), k.expected);
            }
}

TEST_F(ShadeTexMmxSpansTest, LowBitsBelowTheWeightsChangeNothing) {
    for (const char* span : {"ShadeTexSpanTo32MmxAffineBilinearOpaqueNoDepth", "ShadeTexSpanTo16MmxAffineBilinearOpaqueNoDepth"}) {
        std::vector<uint32_t> pixels;
        // A texel is 2^17 units and a weight has 8 bits, so the lowest 9 bits lie below it. 511 is
        // the largest value that fits there; 512 would raise the weight by one.
        for (const int32_t low : {0, 1, 255, 256, 511}) {
            MmxShadeRig r(std::string(span).find("To16") != std::string::npos ? 16 : 32);
            // The generator restarts from the same seed for each offset, so the texture is
            // identical and only the low bits differ between the pixels compared.
            std::mt19937 texels(5);
            for (uint32_t& t : r.lit.texels) t = static_cast<uint32_t>(texels());
            // Half a texel is 128 x 512 units, so the bias leaves the low 9 bits alone. In u it
            // borrows from the column, giving column 4 at weight 77 + 128 = 205; in v it leaves
            // row 2 at weight 201 - 128 = 73.
            r.lit.c.originC[3] = (5 << 17) + (77 << 9) + low;
            r.lit.c.originC[4] = (2 << 17) + (201 << 9) + low;
            pixels.push_back(r.Draw(span));
        }
        for (const uint32_t p : pixels) EXPECT_EQ(p, pixels[0]) << span;
    }
}

// Texel (x, 0) of a 64-wide texture holds x in blue.
void ColumnTexture(MmxShadeRig& r) {
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 64; ++x) r.lit.Texel(x, y) = static_cast<uint32_t>(x);
}

TEST_F(ShadeTexMmxSpansTest, SubSpansOfAPerspectiveRow) {
    // q falls from 1 along the row while u = uq / q grows.
    const auto planes = [](MmxShadeRig& r, int32_t depthStepX) {
        RasterContext& c = r.lit.c;
        c.dzdx = depthStepX;
        c.originZF = 1.0f;
        c.dzdxF = -1.0f / 200.0f;
        c.originUF = 0.5f / 256.0f;
        c.dcdxF[3] = 1.0f / 256.0f;
    };
    {
        SCOPED_TRACE("depth x step 0: one sub-span, the steps of 64 pixels");
        // 40 pixels are fewer than the 64 of one sub-span, so the whole row is a single straight
        // line in u, aimed at an end point beyond the row.
        MmxShadeRig r(32, 64, 4, 40);
        ColumnTexture(r);
        planes(r, 0);
        r.lit.Draw(MmxShadeSpan("ShadeTexSpanTo32MmxPerspPointOpaqueNoDepth"), 0, 40, 0, 1);
        const RasterContext& c = r.lit.c;
        // The end point 64 pixels on, in single precision.
        const float q64 = static_cast<float>(1.0 + static_cast<double>(64.0f * c.dzdxF));
        const float uq64 = static_cast<float>(static_cast<double>(c.originUF) + static_cast<double>(64.0f * c.dcdxF[3]));
        const float r64 = static_cast<float>(1.0 / static_cast<double>(q64));
        // The weight at the start of the row is 1, so uq is already u and needs no reciprocal,
        // unlike the end point below.
        const uint32_t u0 = ReferenceFixBySum(static_cast<double>(c.originUF), 0);
        const uint32_t u64 = ReferenceFixBySum(static_cast<double>(uq64) * static_cast<double>(r64), 0);
        // The difference is taken as signed before the shift, so a falling u would also divide by
        // 64 correctly. The shift drops the remainder, and the loop below therefore adds up the
        // same cut step as the span.
        const uint32_t du = static_cast<uint32_t>(static_cast<int32_t>(u64 - u0) >> 6);
        for (int32_t x = 0; x < 40; ++x)
            EXPECT_EQ(r.lit.target.Pixel(x, 0) & 0xFFu, ((u0 + static_cast<uint32_t>(x) * du) >> 17) & 63u) << x;
        // Not the per-pixel quotient (column 49 there).
        EXPECT_GT(r.lit.target.Pixel(39, 0) & 0xFFu, 52u);
    }
    {
        SCOPED_TRACE("a row of 2L + 1 pixels: sub-spans of L, L and 1");
        MmxShadeRig r(32, 64, 4, 40);
        ColumnTexture(r);
        planes(r, 2048);  // L = 16
        r.lit.Draw(MmxShadeSpan("ShadeTexSpanTo32MmxPerspPointOpaqueZTest"), 0, 33, 0, 1);
        // Runs the stepping class itself beside the drawn row, on the same context. The order
        // counts: StartRow first, Run at the start of each sub-span, and Step once after each
        // pixel, when its u has been compared.
        PerspectiveTexels<SinglePerspectivePrecision> walk(r.lit.c);
        walk.StartRow(0, 0);
        std::vector<int32_t> runs;
        for (int32_t x = 0; x < 33;) {
            const int32_t end = walk.Run(x, 33);
            runs.push_back(end - x);
            for (; x < end; ++x) {
                EXPECT_EQ(r.lit.target.Pixel(x, 0) & 0xFFu, (walk.t.u >> 17) & 63u) << x;
                walk.Step();
            }
        }
        // 33 = 16 + 16 + 1, so the row ends with a sub-span cut down to a single pixel, the
        // shortest one possible.
        EXPECT_EQ(runs, (std::vector<int32_t>{16, 16, 1}));
    }
}

// The 16-bit bilinear members draw what the plain ones draw where both
// filters give texels of the same five-bit channels: here every sample
// lies on a texel centre (both weights 0), the plain filter clearing only
// the two low bits of each byte.
TEST_F(ShadeTexMmxSpansTest, SixteenBitBilinearMembersDrawThePlainPixelsOnTexelCentres) {
    std::mt19937 rng(1181);
    int32_t compared = 0;
    for (const char* stepping : {"Affine", "Persp"})
        for (const char* set : {"Opaque", "Blend", "ScreenDoor"})
            for (const char* depth : {"NoDepth", "ZTest", "ZWrite", "ZTestWrite"})
                for (int32_t round = 0; round < 8; ++round) {
                    const std::string tail = std::string(stepping) + "Bilinear" + set + depth;
                    SCOPED_TRACE(tail + " round " + std::to_string(round));
                    std::vector<std::vector<uint8_t>> colours;
                    std::vector<std::vector<int32_t>> depths;
                    // Drawn once for each round, outside the loop over the two paths. Each path
                    // restarts its generator from it and makes the same calls in the same order,
                    // so both get the same scene; a draw made for one path only would shift
                    // everything after it.
                    const uint32_t seed = static_cast<uint32_t>(rng());
                    for (const char* path : {"", "Mmx"}) {
                        std::mt19937 k(seed);
                        // Each path has a rig of its own, so the second one does not start from a
                        // target the first has already drawn on.
                        MmxShadeRig r(16, 16, 8, 24);
                        for (uint32_t& t : r.lit.texels) t = static_cast<uint32_t>(k());
                        for (uint32_t& e : r.shadeTable) e = static_cast<uint32_t>(k());
                        for (int32_t i = 0; i < 24 * 2; ++i)
                            r.lit.target.depth[static_cast<size_t>(i)] = static_cast<int32_t>(k() % 2000) - 1000;
                        RasterContext& c = r.lit.c;
                        c.opacity = k() % 256;
                        // The plane starts in the same range as the stored depths, -1000 to 999,
                        // so the depth test can go either way over the rounds.
                        c.originZ = static_cast<int32_t>(k() % 2000) - 1000;
                        c.dzdx = static_cast<int32_t>(k() % 200) - 100;
                        c.dzdy = static_cast<int32_t>(k() % 200) - 100;
                        c.dcdx[0] = static_cast<int32_t>(k() % (1 << 19));
                        c.dcdx[1] = static_cast<int32_t>(k() % (1 << 19));
                        c.dcdy[1] = static_cast<int32_t>(k() % (1 << 19));
                        // Texel centres: whole texels from c + 0.5, q = 1.
                        const int32_t u = static_cast<int32_t>(k() % 64), v = static_cast<int32_t>(k() % 64);
                        // Steps are whole texels from -3 to 3, along the row and from row to row,
                        // so a walk that starts on a centre stays on centres and both weights
                        // remain 0.
                        const int32_t du = static_cast<int32_t>(k() % 7) - 3, dv = static_cast<int32_t>(k() % 7) - 3;
                        const int32_t uy = static_cast<int32_t>(k() % 7) - 3, vy = static_cast<int32_t>(k() % 7) - 3;
                        // The added 2^16 is half a texel, exactly what the bias takes off again,
                        // which leaves the texel (u, v) with no fraction.
                        c.originC[3] = (u << 17) + (1 << 16);
                        c.originC[4] = (v << 17) + (1 << 16);
                        c.dcdx[3] = du << 17;
                        c.dcdx[4] = dv << 17;
                        c.dcdy[3] = uy << 17;
                        c.dcdy[4] = vy << 17;
                        c.originZF = 1.0f;
                        // The same start in the float planes, in units of 256 texels. Such small
                        // multiples of 1 / 512 are exact in a float, so rounding does not push a
                        // sample off its centre.
                        c.originUF = (static_cast<float>(u) + 0.5f) / 256.0f;
                        c.originVF = (static_cast<float>(v) + 0.5f) / 256.0f;
                        c.dcdxF[3] = static_cast<float>(du) / 256.0f;
                        c.dcdxF[4] = static_cast<float>(dv) / 256.0f;
                        c.dcdyF[3] = static_cast<float>(uy) / 256.0f;
                        c.dcdyF[4] = static_cast<float>(vy) / 256.0f;
                        // x0 is 0 to 3 and x1 is 5 to 23, so a span has at least two pixels and
                        // stays inside the 24-pixel rows.
                        const int32_t x0 = static_cast<int32_t>(k() % 4), x1 = 5 + static_cast<int32_t>(k() % 19);
                        r.lit.Draw(MmxShadeSpan("ShadeTexSpanTo16" + std::string(path) + tail), x0, x1, 0, 2, 1);
                        // Keeps the whole buffers, not just the pixels from x0 to x1, so a write
                        // outside the span by one path alone shows up too. Entry 0 is the plain
                        // path and entry 1 the MMX one.
                        colours.push_back(r.lit.target.colour);
                        depths.push_back(r.lit.target.depth);
                    }
                    EXPECT_EQ(colours[0], colours[1]);
                    EXPECT_EQ(depths[0], depths[1]);
                    ++compared;
                }
    EXPECT_EQ(compared, 2 * 3 * 4 * 8);
}

}  // namespace
