// The texture members whose texels weigh their own blend, by hand: worked
// pixels of the texel-alpha point and bilinear members and of the 8-bit
// mask members (the harness compares every member with the reference).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render/raster/SpanTable.h"
#include "tests/render/spans/LitTexRig.h"

// Named, not anonymous: the test sources share unity batches.
namespace tex_alpha_spans_test {

using TexAlphaSpansTest = LitTexSpansFixture;

// Coordinates carry 17 fraction bits, so half of this is the half-texel offset of the bilinear
// members.
constexpr int32_t kOneTexel = 1 << 17;
// Screen-door positions (y & 3) * 4 + (x & 3) whose table value is below
// 128: 8, 104, 40, 82, 120, 24, 88, 56.
constexpr bool kBelow128[16] = {true,  false, true,  false, false, true,  false, true,
                                false, true,  false, true,  true,  false, true,  false};

// A uniform texture over a uniform 4 x 4 target, every pixel drawn.
struct UniformCase {
    const char* label;
    const char* span;
    int32_t bits;
    // The top byte of texel is its transparency: 0 is opaque and 255 gives weight 0, whatever the
    // opacity.
    uint32_t texel, stored, opacity;
    uint32_t expected;  // where drawn
    bool onlyBelow128;  // drawn only where the door's value is below 128
};

// Each expected byte is stored + floor((texel - stored) * w / 256) with w = (255 - a) * opacity /
// 256. For 0x80FF0000 over 0x0000FF00 at 256, w is 127: the top byte is 128 * 127 / 256 = 63, red
// is 126, and green is 255 - 127 = 128 because the negative product rounds down.
TEST_F(TexAlphaSpansTest, TexelTransparencyWeighsTheBlend) {
    const UniformCase cases[] = {
        {"opaque white at 256 keeps 1/256 of zero", "Tex32SpanTo32AffinePointTexAlphaBlendNoDepth", 32, 0x00FFFFFF, 0,
         256, 0x00FEFEFE, false},
        {"the stored top byte moves to the texel's", "Tex32SpanTo32PerspPointTexAlphaBlendZTest", 32, 0x00FFFFFF,
         0xFF000000, 256, 0x00FEFEFE, false},
        {"opaque black over white", "Tex32SpanTo32AffinePointTexAlphaBlendZWrite", 32, 0x00000000, 0xFFFFFFFF, 256,
         0x00000000, false},
        {"half transparent red over green: top byte blends too", "Tex32SpanTo32AffinePointTexAlphaBlendNoDepth", 32,
         0x80FF0000, 0x0000FF00, 256, 0x3F7E8000, false},
        {"a = 255 changes nothing", "Tex32SpanTo32AffinePointTexAlphaBlendZTestWrite", 32, 0xFFFFFFFF, 0x12345678, 256,
         0x12345678, false},
        {"opacity 1 writes no colour", "Tex32SpanTo32PerspPointTexAlphaBlendZWrite", 32, 0x00FFFFFF, 0x12345678, 1,
         0x12345678, false},
        {"screen door at 128: eight positions, w = 127", "Tex32SpanTo32AffinePointTexAlphaScreenDoorNoDepth", 32,
         0x00FFFFFF, 0, 128, 0x007E7E7E, true},
        {"bilinear: a uniform texture is its texel", "Tex32SpanTo32AffineBilinearTexAlphaBlendNoDepth", 32, 0x00FFFFFF,
         0, 256, 0x00FEFEFE, false},
        {"bilinear blend at 128", "Tex32SpanTo32PerspBilinearTexAlphaBlendZTest", 32, 0x00FFFFFF, 0, 128, 0x007E7E7E,
         false},
        {"bilinear screen door at 255: every pixel, w = 254", "Tex32SpanTo32AffineBilinearTexAlphaScreenDoorZWrite", 32,
         0x00FFFFFF, 0, 255, 0x00FDFDFD, false},
        {"bilinear, all transparent", "Tex32SpanTo32AffineBilinearTexAlphaBlendZTestWrite", 32, 0xFF00FF00, 0x12345678,
         256, 0x12345678, false},
        {"16-bit: the texel's top byte plays no part", "Tex32SpanTo16AffinePointTexAlphaBlendNoDepth", 16, 0x7FFFFFFF,
         0, 256, 0x3DEF, false},
    };
    for (const UniformCase& k : cases) {
        SCOPED_TRACE(k.label);
        // The format is set outside the rig, so it is set again before each rig is built; 0x3DEF,
        // for one, is 15 in each field only in 5-5-5.
        Set16BitPixelFormat(5, 5, 5);
        LitTexRig rig(k.bits, 4, 4, 4, 4);
        rig.Fill(k.texel);
        rig.target.Fill(k.stored);
        // Gives the perspective spans in the table a q of 1 at the origin.
        rig.c.originZF = 1.0f;
        rig.c.opacity = k.opacity;
        rig.Draw(k.span, 0, 4, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // At opacity 128 the door passes table values below 128, which are eight of the
                // sixteen positions. At 255 it passes all of them, since the largest value is 248,
                // so that case leaves onlyBelow128 false.
                const bool drawn = !k.onlyBelow128 || kBelow128[(y & 3) * 4 + (x & 3)];
                EXPECT_EQ(rig.target.Pixel(x, y), drawn ? k.expected : k.stored) << x << ", " << y;
            }
    }
}

// Weight 255 does not fit five bits exactly. Where it becomes 31, white over zero gives 31 * 31 /
// 32 = 30 in each field (0x7BDE); where it rounds up to 32, white stays 31 (0x7FFF).
TEST_F(TexAlphaSpansTest, OpaqueTexelOn555KeepsTheDitheredWeight) {
    for (const char* span :
         {"Tex32SpanTo16PerspPointTexAlphaBlendNoDepth", "Tex32SpanTo16AffineBilinearTexAlphaBlendNoDepth"}) {
        SCOPED_TRACE(span);
        Set16BitPixelFormat(5, 5, 5);
        LitTexRig rig(16, 4, 4, 2, 2);
        rig.Fill(0x00FFFFFF);
        rig.c.originZF = 1.0f;
        rig.c.opacity = 256;
        rig.Draw(span, 0, 4, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // These two positions hold the door table's lowest values, 8 and 24, where the
                // weight is not rounded up.
                const bool thirty = (x == 0 && y == 0) || (x == 3 && y == 2);
                EXPECT_EQ(rig.target.Pixel(x, y), thirty ? 0x7BDEu : 0x7FFFu) << x << ", " << y;
            }
    }
}

// Weight 0 must leave the colour alone but must not skip the pixel: the depth is still written, in
// the blend sets as in the screen door set.
TEST_F(TexAlphaSpansTest, TransparentTexelsStillWriteDepth) {
    for (const char* span :
         {"Tex32SpanTo32AffinePointTexAlphaBlendZWrite", "Tex32SpanTo32PerspPointTexAlphaBlendZTestWrite",
          "Tex32SpanTo32AffineBilinearTexAlphaBlendZWrite", "Tex32SpanTo16PerspBilinearTexAlphaScreenDoorZTestWrite"}) {
        SCOPED_TRACE(span);
        LitTexRig rig(std::string(span).find("To16") != std::string::npos ? 16 : 32, 4, 1, 2, 2);
        // Transparency 255 with a colour that would show if any of it were blended in.
        rig.Fill(0xFF123456);
        // This value fits a 16-bit pixel as well as a 32-bit one, so one expectation serves both
        // targets.
        rig.target.Fill(0x1234);
        rig.c.originZF = 1.0f;
        rig.c.originZ = 77;
        // 255 is above every door value, so the screen door member lets all four pixels through
        // and the depth check holds for it too.
        rig.c.opacity = 255;
        rig.Draw(span, 0, 4, 0, 1);
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(rig.target.Pixel(x, 0), 0x1234u) << x;
            EXPECT_EQ(rig.target.depth[static_cast<size_t>(x)], 77) << x;
        }
    }
}

// Half way between 0x00FFFFFF and 0xFF000000 the filter gives 127 in all four bytes. The weight
// then comes from the filtered top byte, 255 - 127 = 128, and over zero each byte is 127 * 128 /
// 256 = 63, or 0x3F. Weighing each texel before filtering would give another result.
TEST_F(TexAlphaSpansTest, BilinearFiltersTheTransparencyWithTheColour) {
    struct Case {
        const char* label;
        uint32_t t00, t01;
        // The member takes off 65536, so u = kOneTexel samples half way between columns 0 and 1,
        // and kOneTexel / 2 falls on the centre of column 0.
        int32_t u, v;  // before the half-texel offset
        uint8_t clamp;
        uint32_t stored, expected;
    };
    const Case cases[] = {
        {"opaque white beside transparent black, half way: 63 in every byte", 0x00FFFFFF, 0xFF000000, kOneTexel,
         kOneTexel / 2, 0, 0, 0x3F3F3F3F},
        {"at the last column the neighbour is column 0, clamp or not", 0xFF000000, 0x00FFFFFF, 2 * kOneTexel,
         kOneTexel / 2, 1, 0, 0x3F3F3F3F},
        {"on a texel's centre only T00 counts: transparent, no colour", 0xFFFFFFFF, 0x00FFFFFF, kOneTexel / 2,
         kOneTexel / 2, 0, 0x12345678, 0x12345678},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        LitTexRig rig(32, 1, 1, 2, 1);
        rig.Texel(0, 0) = k.t00;
        rig.Texel(1, 0) = k.t01;
        rig.target.Fill(k.stored);
        rig.c.originC[3] = k.u;
        rig.c.originC[4] = k.v;
        // The second case sets clamp and still expects column 0 as the last column's neighbour, so
        // this field must not change the member's addressing.
        rig.c.clamp = k.clamp;
        rig.c.opacity = 256;
        rig.Draw("Tex32SpanTo32AffineBilinearTexAlphaBlendNoDepth", 0, 1, 0, 1);
        EXPECT_EQ(rig.target.Pixel(0, 0), k.expected);
    }
}

// An 8-bit mask texture for the rig, and a backdrop of the target's size.
struct MaskRig : LitTexRig {
    // Tests refill this vector at the size it was built with, which keeps its storage where the
    // descriptor was pointed.
    std::vector<uint8_t> mask;
    ImageDescriptor maskDescriptor;
    RasterTarget backdrop;

    MaskRig(int32_t bits, int32_t maskWidth, int32_t maskHeight)
        : LitTexRig(bits, 4, 4, 1, 1), mask(static_cast<size_t>(maskWidth * maskHeight)), backdrop(4, 4, bits) {
        maskDescriptor.Init(mask.data(), maskWidth, maskWidth, maskHeight, 8, 8, 1, 1, 0);
        // The context points into this object, so a copied or moved rig would still refer to the
        // first one's descriptor.
        c.texture = &maskDescriptor;
        // Width and height must be powers of two for size - 1 to work as an index mask; the tests
        // use 1, 2 and 4.
        c.uMask = c.uMaskFull = static_cast<uint32_t>(maskWidth - 1);
        c.vMask = c.vMaskFull = static_cast<uint32_t>(maskHeight - 1);
        // The backdrop is an image apart from the target, so a test can tell a pixel blended over
        // the backdrop from one blended over the stored value.
        c.auxImage = backdrop.descriptor;
        c.originZF = 1.0f;
    }
};

// The mask byte acts as the transparency: w = (255 - m) * opacity / 256. Weight 0 does not mean
// the pixel is kept, because the backdrop's value is written instead; the stored pixel survives
// only where the door is shut or the frame is its own backdrop.
TEST_F(TexAlphaSpansTest, MaskMixesTheFlatColourOverTheBackdrop) {
    struct Case {
        const char* label;
        const char* span;
        int32_t bits;
        uint8_t m;
        uint32_t flat, opacity;
        bool ownBackdrop;  // the frame buffer as its backdrop
        // under fills the rig's separate backdrop. In the first case it is 0, so reading it in
        // place of the frame would turn the pixel to 0.
        uint32_t stored, under, drawn;
        bool onlyBelow128;
    };
    const Case cases[] = {
        {"m = 255 with the frame as backdrop keeps the pixel", "Tex8SpanTo32AffineBlendNoDepth", 32, 255, 0x00FFFFFF,
         200, true, 0x12345678, 0, 0x12345678, false},
        {"opacity 1 writes the backdrop", "Tex8SpanTo32PerspBlendZTest", 32, 0, 0x00FFFFFF, 1, false, 0x12345678,
         0x9ABCDEF0, 0x9ABCDEF0, false},
        {"white over a backdrop of zero at 256", "Tex8SpanTo32AffineBlendZWrite", 32, 0, 0x00FFFFFF, 256, false,
         0x12345678, 0, 0x00FEFEFE, false},
        {"screen door with a backdrop: m = 255 takes the backdrop where drawn", "Tex8SpanTo32AffineScreenDoorNoDepth",
         32, 255, 0x00FFFFFF, 128, false, 0x12345678, 0x9ABCDEF0, 0x9ABCDEF0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        Set16BitPixelFormat(5, 5, 5);
        MaskRig rig(k.bits, 2, 2);
        rig.mask.assign(rig.mask.size(), k.m);
        rig.target.Fill(k.stored);
        rig.backdrop.Fill(k.under);
        // Replaces the backdrop set by the constructor, so it has to come before the draw.
        if (k.ownBackdrop) rig.c.auxImage = rig.target.descriptor;
        rig.c.flatColor = k.flat;
        rig.c.opacity = k.opacity;
        rig.Draw(k.span, 0, 4, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                const bool drawn = !k.onlyBelow128 || kBelow128[(y & 3) * 4 + (x & 3)];
                EXPECT_EQ(rig.target.Pixel(x, y), drawn ? k.drawn : k.stored) << x << ", " << y;
            }
    }
}

// The two flat colours differ only in their upper 16 bits, and the two images must agree in all
// sixteen pixels.
TEST_F(TexAlphaSpansTest, MaskOn16BitTargetsTakesTheFlatColoursLowHalf) {
    std::vector<uint32_t> drawn[2];
    const uint32_t flats[2] = {0x00007C00, 0xABCD7C00};
    for (int32_t i = 0; i < 2; ++i) {
        Set16BitPixelFormat(5, 5, 5);
        MaskRig rig(16, 2, 2);
        rig.mask.assign(rig.mask.size(), 0);
        // Green in 5-5-5: any green in the result would mean the stored pixel was blended in place
        // of the backdrop.
        rig.target.Fill(0x03E0);
        rig.c.flatColor = flats[i];
        rig.c.opacity = 256;
        rig.Draw("Tex8SpanTo16PerspBlendZWrite", 0, 4, 0, 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) drawn[i].push_back(rig.target.Pixel(x, y));
        // Red over a backdrop of 0; the five-bit weight is 31 at (0, 0).
        EXPECT_EQ(rig.target.Pixel(1, 0), 0x7C00u);
        // Red is 31 * 31 / 32 = 30 here, and 30 << 10 is 0x7800.
        EXPECT_EQ(rig.target.Pixel(0, 0), 0x7800u);
    }
    EXPECT_EQ(drawn[0], drawn[1]);
}

// The shift is (value - 128) * 512. At u = 131072, value 120 gives 126976, still in column 0, and
// value 136 gives 135168, in column 1. The mask is one row high, so the same shift along v has no
// effect.
TEST_F(TexAlphaSpansTest, MaskSamplePointMovesByTheDoorDither) {
    // u a whole texel (column 1): the positions whose table value is below
    // 128 sample column 0 (transparent), the others column 1 (opaque).
    MaskRig rig(32, 4, 1);
    // Only column 0 is transparent, so a black pixel shows that the sample moved left.
    rig.mask = {255, 0, 0, 0};
    rig.c.originC[3] = kOneTexel;
    rig.c.flatColor = 0x00FFFFFF;
    rig.c.opacity = 256;
    rig.Draw("Tex8SpanTo32AffineBlendNoDepth", 0, 4, 0, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(rig.target.Pixel(x, y), kBelow128[y * 4 + x] ? 0u : 0x00FEFEFEu) << x << ", " << y;

    // One texel: the dither has nothing to move.
    MaskRig one(32, 1, 1);
    // With both index masks 0, every shifted coordinate lands on this one opaque texel.
    one.mask = {0};
    one.c.originC[3] = kOneTexel;
    one.c.flatColor = 0x00FFFFFF;
    one.c.opacity = 256;
    one.Draw("Tex8SpanTo32PerspBlendNoDepth", 0, 4, 0, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(one.target.Pixel(x, y), 0x00FEFEFEu) << x << ", " << y;
}

}  // namespace tex_alpha_spans_test
