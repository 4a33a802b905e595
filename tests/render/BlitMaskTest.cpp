/*
 * Checks the operations that work with 8-bit coverage planes: filling a colour through a mask, and
 * extracting a picture's alpha into a plane. Each mask byte is scaled by the context's weight, and
 * the result says how far a pixel moves toward the fill colour. Both operations have a form placed
 * at a point and a form stretched between rectangles.
 */
#include <gtest/gtest.h>

#include "render/image/BlitContext.h"
#include "render/image/PixelOperators.h"
#include "tests/render/ImageTestSupport.h"

namespace {

TEST(BlitMaskTest, FillThroughMaskWeighsEachPixelByItsCoverage) {
    TestImage mask(3, 1, 8);
    mask.memory = {0, 128, 255};
    TestImage image(5, 2, 32);
    BlitContext blit;
    // The point is where the mask's first pixel lands, so its three columns cover columns 2 to 4
    // of row 1. Coverage 128 gives 128 x 255 / 256, rounded down to 0x7F.
    ASSERT_TRUE(blit.FillThroughMask(image.d, PortPoint{2, 1}, mask.d, nullptr, 0xFFFFFFFF));
    // k[m] = m x 256 >> 8 = m; 255 x 255 / 256 floors to 254.
    EXPECT_EQ(image.Get(2, 1), 0u);
    EXPECT_EQ(image.Get(3, 1), 0x7F7F7F7Fu);
    EXPECT_EQ(image.Get(4, 1), 0xFEFEFEFEu);
    EXPECT_EQ(image.Get(4, 0), 0u);

    // Half transparency halves the weights; the blend function sees (colour, pixel).
    TestImage other(3, 1, 32);
    other.FillWith([](int32_t, int32_t) { return 0x00000010u; });
    // The strongest coverage now weighs 255 x 128 >> 8 = 127, the factor in the expectation below.
    blit.transparency = 0.5f;
    blit.blendFunction = PixelAdd;
    ASSERT_TRUE(blit.FillThroughMask(other.d, PortPoint{0, 0}, mask.d, nullptr, 0xFF000010));
    EXPECT_EQ(other.Get(2, 0), LerpPixelPerChannel(0x10, 0xFF000020, 127));
    blit.transparency = 1.0f;
    EXPECT_FALSE(blit.FillThroughMask(other.d, PortPoint{0, 0}, mask.d, nullptr, 0));
    blit.transparency = 0.0f;
    EXPECT_FALSE(blit.FillThroughMask(mask.d, PortPoint{0, 0}, mask.d, nullptr, 0)) << "destination must be 32-bit";
}

TEST(BlitMaskTest, StretchedMaskFills) {
    TestImage mask(2, 1, 8);
    mask.memory = {255, 0};
    TestImage image(4, 2, 32);
    BlitContext blit;
    ASSERT_TRUE(blit.StretchFillThroughMask(image.d, nullptr, mask.d, nullptr, 0x00FFFFFF));
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(image.Get(x, y), x < 2 ? 0x00FEFEFEu : 0u) << x << "," << y;

    TestImage plane(4, 1, 8);
    plane.memory = {100, 100, 100, 100};
    blit.transparency = 0.5f;  // k[255] = 127
    ASSERT_TRUE(blit.StretchFillThroughMask8(plane.d, nullptr, mask.d, nullptr, 200));
    EXPECT_EQ(plane.memory, (std::vector<uint8_t>{149, 149, 100, 100}));  // 100 + floor(127 x 100 / 256)
    // Filling toward a darker value makes the difference negative. Rounding down takes -73.9 to
    // -74 and leaves 75, where truncation would leave 76.
    ASSERT_TRUE(blit.StretchFillThroughMask8(plane.d, nullptr, mask.d, nullptr, 0));
    EXPECT_EQ(plane.Get(0, 0), 149u - 74u) << "149 + floor(-149 x 127 / 256)";
}

TEST(BlitMaskTest, ExtractAlpha) {
    TestImage source(2, 2, 32);
    source.FillWith([](int32_t x, int32_t y) { return uint32_t(0x10 * (1 + x + 2 * y)) << 24 | 0xABCDEF; });
    TestImage plane(3, 3, 8);
    BlitContext blit;
    ASSERT_TRUE(blit.ExtractAlpha(plane.d, PortPoint{1, 1}, source.d, nullptr));
    EXPECT_EQ(plane.memory, (std::vector<uint8_t>{0, 0, 0, 0, 0x10, 0x20, 0, 0x30, 0x40}));
    // The function works on the whole source pixel before its alpha is taken, so 0x10 is stored as
    // 0xEF.
    blit.blendFunction = PixelInvertAlpha;  // applied as (s, s)
    ASSERT_TRUE(blit.ExtractAlpha(plane.d, PortPoint{0, 0}, source.d, nullptr));
    EXPECT_EQ(plane.Get(0, 0), 0xEFu);
    // The context keeps its blend function, and the stretched extractions below expect plain
    // alphas.
    blit.blendFunction = nullptr;

    TestImage big(4, 4, 8);
    ASSERT_TRUE(blit.StretchExtractAlpha(big.d, nullptr, source.d, nullptr));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(big.Get(x, y), source.Get(x / 2, y / 2) >> 24);
    // A stretched extraction partly outside the plane is clipped.
    const PortRect beyond{2, 2, 6, 6};
    // At scale 2, plane pixel (3, 3) is one step into the rectangle and reads source (0, 0). It
    // held 0x40 before, so 0x10 proves the write.
    ASSERT_TRUE(blit.StretchExtractAlpha(big.d, &beyond, source.d, nullptr));
    EXPECT_EQ(big.Get(3, 3), 0x10u);
    EXPECT_FALSE(blit.ExtractAlpha(source.d, PortPoint{0, 0}, source.d, nullptr)) << "destination must be 8-bit";
}

}  // namespace
