/*
 * Checks the colour reduction that works on one lightness half of an image at a time. The first
 * test pins down how a colour is assigned to the dark or light half and to a cell of a 33 x 33 x
 * 33 grid. The others run QuantizeTones over whole images: it rewrites the pixels in place, uses a
 * work area that the caller supplies, and leaves pixels of the other half as they were.
 */
#include "render/image/ToneQuantizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "tests/render/ImageTestSupport.h"

namespace {

TEST(ToneQuantizerTest, HalvesAndCells) {
    // The sum is that of the largest and smallest channel, 200 + 10; the middle one, 50, plays no
    // part.
    EXPECT_EQ(LightnessSum(10, 200, 50), 210);
    // Channel value 0 falls in cell 1 of its axis, so black is (1 x 33 + 1) x 33 + 1 = 1123. A
    // colour outside the requested half gives -1.
    EXPECT_EQ(QuantizerCellIndex(0, 0, 0, kDarkHalf), 1123);
    EXPECT_EQ(QuantizerCellIndex(0, 0, 0, kLightHalf), -1);
    EXPECT_EQ(QuantizerCellIndex(255, 255, 255, kLightHalf), (32 * 33 + 32) * 33 + 32);
    EXPECT_EQ(QuantizerCellIndex(255, 0, 0, kDarkHalf), 31 * 33 * 33 + 1123) << "max + min 255 is dark";
    // Here max + min is 255 + 1 = 256, the first sum that counts as light.
    EXPECT_EQ(QuantizerCellIndex(255, 1, 1, kDarkHalf), -1);
    EXPECT_EQ(QuantizerCellIndex(255, 1, 1, kLightHalf), 31 * 33 * 33 + 1123);
    EXPECT_EQ(QuantizerCellIndex(1, 1, 1, 3), -1);
}

TEST(ToneQuantizerTest, ColoursFewerThanBoxesComeBackExactly) {
    auto work = std::make_unique<QuantizerWork>();
    TestImage image(4, 4, 32);
    image.FillWith([](int32_t x, int32_t y) {
        if (y < 2) return x < 2 ? 0xFF102030u : 0xFF405060u;  // dark
        return 0xFFF0F0F0u;                                    // light
    });
    // Two dark colours and two boxes: each colour has a box to itself, so averaging a box changes
    // nothing.
    QuantizeTones(*work, image.d, 2, kDarkHalf);
    EXPECT_EQ(image.Get(0, 0), 0x00102030u) << "alpha 0";
    EXPECT_EQ(image.Get(3, 0), 0x00405060u);
    EXPECT_EQ(image.Get(0, 3), 0xFFF0F0F0u) << "the other half stays";
}

TEST(ToneQuantizerTest, ManyColoursIntoFew) {
    auto work = std::make_unique<QuantizerWork>();
    TestImage image(32, 32, 32);
    // This gives 1024 different colours. Red and green reach at most 124 and blue is 7, so max +
    // min never exceeds 131 and every pixel is dark.
    image.FillWith([](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 7u; });
    for (int32_t colours : {1, 3, 8}) {
        TestImage copy = image;
        // The copied descriptor still points at the pixels of the original image, so it is set up
        // again over the copy's own memory. Otherwise each round would start from the colours the
        // previous one had reduced.
        copy.d.Init(copy.memory.data(), image.d.pitch, 32, 32, 32, 32, 4, 1, 0);
        QuantizeTones(*work, copy.d, colours, kDarkHalf);
        std::set<uint32_t> seen;
        for (uint32_t p : copy.Pixels()) seen.insert(p);
        EXPECT_EQ(seen.size(), size_t(colours)) << colours;
    }
    // 0 colours is taken as 1; an image with nothing in the half is left alone.
    TestImage light(2, 2, 32);
    light.FillWith([](int32_t, int32_t) { return 0xFFFFFFFFu; });
    QuantizeTones(*work, light.d, 0, kDarkHalf);
    for (uint32_t p : light.Pixels()) EXPECT_EQ(p, 0xFFFFFFFFu);
}

}  // namespace
