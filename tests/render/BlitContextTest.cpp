/*
 * Exercises a blit context's stretched copies on small in-memory images whose pixels are easy to
 * predict. The context carries the state that steers a copy: a test sets the clip, transparency
 * and blend function, and the call records the rectangles it was given. The return value separates
 * a refused copy from one that merely had nothing to write, so it is checked together with the
 * destination's pixels. The last case covers the grey conversion and descriptors that view part of
 * an image.
 */
#include "render/image/BlitContext.h"

#include <gtest/gtest.h>

#include "render/image/PixelOperators.h"
#include "tests/render/ImageTestSupport.h"

namespace {

TEST(BlitContextTest, StartsOpenOpaqueAndUnblended) {
    const BlitContext blit;
    // The default clip spans the whole 16-bit coordinate range, so a fresh context cuts nothing
    // until a test narrows it.
    EXPECT_EQ(blit.clip, (PortRect{-32768, -32768, 32767, 32767}));
    EXPECT_EQ(blit.lastSource, blit.clip);
    EXPECT_EQ(blit.lastDestination, blit.clip);
    EXPECT_EQ(blit.wrapEdges, 0);
    EXPECT_EQ(blit.blendFunction, nullptr);
    // Full weight is 256, not 255, so that multiplying by it and shifting right by 8 returns a
    // byte unchanged.
    EXPECT_EQ(blit.Weight(), 256u);
}

TEST(BlitContextTest, HalfTransparencyGives127) {
    TestImage source(2, 2, 32);
    TestImage destination(2, 2, 32);
    source.FillWith([](int32_t, int32_t) { return 0xFFFFFFFFu; });
    BlitContext blit;
    blit.transparency = 0.5f;
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0));
    // The weight is 128 and the destination starts at zero, so each byte becomes 255 x 128 / 256 =
    // 127.5, rounded down to 0x7F.
    for (uint32_t p : destination.Pixels()) EXPECT_EQ(p, 0x7F7F7F7Fu);
    // Full transparency makes the weight 0, which is reported as false instead of as a copy that
    // changed nothing.
    blit.transparency = 1.0f;
    EXPECT_FALSE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0)) << "fully transparent";
}

TEST(BlitContextTest, ClipCutsBothRectanglesInProportion) {
    // A 4 x 4 source stretched to 8 x 8: with the clip on the right half of
    // the destination, the right half of the source lands there.
    TestImage source(4, 4, 32);
    source.FillWith(PatternPixel);
    TestImage destination(8, 8, 32);
    BlitContext blit;
    // The right edge of 100 lies past the image, so the destination's own width bounds the copy.
    // At scale 2, column 4 reads source column 2 and column 7 reads column 3.
    blit.clip = PortRect{4, 0, 100, 8};
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0));
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
            const uint32_t expected = x < 4 ? 0u : PatternPixel(x / 2, y / 2);
            EXPECT_EQ(destination.Get(x, y), expected) << x << "," << y;
        }
    }
    // A null rectangle stands for the whole image, and that full rectangle is what the context
    // remembers.
    EXPECT_EQ(blit.lastDestination, (PortRect{0, 0, 8, 8})) << "kept before clipping";

    // Same sizes: the copy is cut on both sides by the same amount.
    TestImage copy(4, 4, 32);
    // Leaves columns 1 and 2 of rows 2 and 3. Each still reads its own source position, so the
    // clip must not shift the picture.
    blit.clip = PortRect{1, 2, 3, 100};
    ASSERT_TRUE(blit.StretchBlit(copy.d, nullptr, source.d, nullptr, 0, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(copy.Get(x, y), x >= 1 && x < 3 && y >= 2 ? PatternPixel(x, y) : 0u) << x << "," << y;
}

TEST(BlitContextTest, ClipThatMissesWritesNothingAndSucceeds) {
    TestImage source(2, 2, 32);
    source.FillWith(PatternPixel);
    TestImage destination(4, 4, 32);
    BlitContext blit;
    blit.clip = PortRect{10, 10, 20, 20};
    EXPECT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0));
    for (uint32_t p : destination.Pixels()) EXPECT_EQ(p, 0u);
    blit.clip = kOpenRect;
    // With the clip open again, the miss now comes from a rectangle lying past the 4 x 4 image.
    // That fails, whereas a clip that misses succeeds.
    const PortRect outside{5, 5, 9, 9};
    EXPECT_FALSE(blit.StretchBlit(destination.d, &outside, source.d, nullptr, 0, 0)) << "nothing left after mapping";
}

TEST(BlitContextTest, EachDepthPair) {
    // One row per pair of depths. The expected pixel is checked after a refusal too, so a refused
    // copy must leave the destination as it was.
    struct Case {
        const char* label;
        int32_t sourceDepth, destinationDepth;
        int32_t destinationSide;  // source 2 x 2
        uint32_t sourcePixel, destinationBefore;
        bool result;
        uint32_t expected;  // every destination pixel
    };
    const Case cases[] = {
        {"8 to 8", 8, 8, 2, 0x5A, 0, true, 0x5A},
        {"8 to 8 stretched is refused", 8, 8, 3, 0x5A, 0x11, false, 0x11},
        {"8 to 32 keeps the alpha byte", 8, 32, 2, 0x5A, 0x7F000000, true, 0x7F5A5A5A},
        {"8 to 16 is refused", 8, 16, 2, 0x5A, 0x1111, false, 0x1111},
        {"16 to 16", 16, 16, 2, 0x7C1F, 0, true, 0x7C1F},
        {"16 to 16 of another size copies nothing", 16, 16, 3, 0x7C1F, 0x1234, true, 0x1234},
        {"16 to 32 is refused", 16, 32, 2, 0x7C1F, 0, false, 0},
        {"24 to 32: red, green, blue bytes, alpha 0", 24, 32, 2, 0x112233, 0xFF000000, true, 0x00112233},
        {"24 to 32 stretched is refused", 24, 32, 3, 0x112233, 0, false, 0},
        {"24 to 8 is refused", 24, 8, 2, 0x112233, 0, false, 0},
        {"32 to 24", 32, 24, 2, 0x80112233, 0, true, 0x112233},
        // (((p >> 15) & 0x1FF) + G + B) >> 2 = (0x22 + 0x22 + 0x33) >> 2.
        {"32 to 8 as grey", 32, 8, 2, 0x80112233, 0, true, 0x1D},
        {"32 to 8 stretched is refused", 32, 8, 3, 0x80112233, 0x44, false, 0x44},
        {"32 to 16 is refused", 32, 16, 2, 0x80112233, 0, false, 0},
        {"32 to 32 stretched", 32, 32, 3, 0x80112233, 0, true, 0x80112233},
    };
    for (const Case& c : cases) {
        TestImage source(2, 2, c.sourceDepth);
        source.FillWith([&](int32_t, int32_t) { return c.sourcePixel; });
        TestImage destination(c.destinationSide, c.destinationSide, c.destinationDepth);
        destination.FillWith([&](int32_t, int32_t) { return c.destinationBefore; });
        BlitContext blit;
        EXPECT_EQ(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0), c.result) << c.label;
        for (uint32_t p : destination.Pixels()) EXPECT_EQ(p, c.expected) << c.label << std::hex << " got " << p;
    }
    // The 24-bit pixel 17, 34, 51 through the blend path too (a blend
    // function does not reach the conversions).
    TestImage source(1, 1, 24);
    // In memory a 24-bit pixel holds red first, so 17, 34, 51 must arrive as 0x11, 0x22, 0x33 from
    // the red byte down. Had the inversion been applied, these values would differ.
    source.memory = {17, 34, 51};
    TestImage destination(1, 1, 32);
    BlitContext blit;
    blit.blendFunction = PixelInvert;
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 0));
    EXPECT_EQ(destination.Get(0, 0), 0x00112233u);
}

TEST(BlitContextTest, CopyBlendsWithSourceAlphaAndBlendFunction) {
    TestImage source(3, 2, 32);
    // Gives the three columns the alphas 0, 0x7F and 0xFE over one colour, so the blend is tried
    // with no, about half and nearly full coverage.
    source.FillWith([](int32_t x, int32_t) { return uint32_t(x * 0x7F) << 24 | 0x00FF8040u; });
    TestImage destination(3, 2, 32, false);  // bottom-up: rows still line up
    destination.FillWith([](int32_t, int32_t) { return 0x10204080u; });
    BlitContext blit;
    // The last argument switches on the source's alpha, matching the true passed to the expected
    // combination. The weight there is 256 because the context is still opaque.
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 0, 1));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(destination.Get(x, y), CombinePixelPerChannel(0x10204080u, source.Get(x, y), 256, true, nullptr));
    blit.blendFunction = PixelAdd;
    // A transparency of 0.25 leaves a weight of 256 x 0.75 = 192, the value used in the
    // expectation. Source alpha is off in this copy, so only the weight and the blend function
    // act.
    blit.transparency = 0.25f;
    TestImage again(3, 2, 32);
    again.FillWith([](int32_t, int32_t) { return 0x10204080u; });
    ASSERT_TRUE(blit.StretchBlit(again.d, nullptr, source.d, nullptr, 0, 0));
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(again.Get(x, 1), CombinePixelPerChannel(0x10204080u, source.Get(x, 1), 192, false, PixelAdd));
}

TEST(BlitContextTest, ConvertToGreyAndSubDescriptors) {
    TestImage source(2, 1, 32);
    source.Set(0, 0, 0x00FF0000);  // red 255: (0x1FE + 0 + 0) >> 2
    source.Set(1, 0, 0x00808080);  // (0x100 + 0x80 + 0x80) >> 2
    TestImage grey(2, 1, 8);
    // Red counts double and the sum is divided by 4, rounding down: pure red gives 510 >> 2 = 127,
    // while an even grey of 128 keeps its value.
    ASSERT_TRUE(ConvertToGrey(grey.d, source.d));
    EXPECT_EQ(grey.Get(0, 0), 127u);
    EXPECT_EQ(grey.Get(1, 0), 128u);
    TestImage wrongSize(3, 1, 8);
    EXPECT_FALSE(ConvertToGrey(wrongSize.d, source.d));
    EXPECT_FALSE(ConvertToGrey(source.d, grey.d)) << "depths swapped";

    // Runs both row orders, since a sub-descriptor must step through the rows in the same
    // direction as its image.
    for (bool topDown : {true, false}) {
        TestImage image(4, 3, 32, topDown);
        image.FillWith(PatternPixel);
        // The result views the image's own memory instead of copying it. Its pixel (1, 1) is the
        // image's (2, 2), which holds only if the row step is carried over as well as the origin.
        const ImageDescriptor sub = SubDescriptor(image.d, PortRect{1, 1, 3, 3});
        ASSERT_TRUE(sub.valid);
        EXPECT_EQ(sub.width, 2);
        EXPECT_EQ(sub.height, 2);
        EXPECT_EQ(sub.PixelAddress(0, 0), image.d.PixelAddress(1, 1));
        EXPECT_EQ(sub.PixelAddress(1, 1), image.d.PixelAddress(2, 2));
        // Columns 3 and 4 are asked of an image 4 wide. A rectangle that is only partly inside is
        // refused, not cut to fit.
        EXPECT_FALSE(SubDescriptor(image.d, PortRect{3, 0, 5, 1}).valid) << "outside the image";
    }
}

}  // namespace
