// Power-of-two texture copies and 8-bit height images.
#include "render/image/TextureCopies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ProcessState.h"
#include "render/image/DibImage.h"

namespace {

class TextureCopiesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

// Pixels are reached as bytes, so memcpy moves the 32-bit value without asking for alignment or
// breaking the aliasing rules.
void Put32(const ImageDescriptor& d, int32_t x, int32_t y, uint32_t v) { std::memcpy(d.PixelAddress(x, y), &v, 4); }

uint32_t Pixel32(const ImageDescriptor& d, int32_t x, int32_t y) {
    uint32_t v;
    std::memcpy(&v, d.PixelAddress(x, y), 4);
    return v;
}

TEST_F(TextureCopiesTest, SidesShrinkToThePowerOfTwoNotAboveThem) {
    // Zero and negative sides give 1, so no side ever comes out empty. A power of two stays as it
    // is, and 4095 falls to 2048 instead of rising to the nearer 4096.
    const int32_t cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {60, 32}, {64, 64}, {100, 64}, {4095, 2048}};
    for (const auto& c : cases) EXPECT_EQ(PowerOfTwoAtMost(c[0]), c[1]) << c[0];
}

TEST_F(TextureCopiesTest, ThirtyTwoBitCopiesAreScaledSmoothly) {
    // A 6 x 3 image of columns 0, 30, 60, 90, 120, 150 in blue becomes 4 x
    // 2; the shrinking walk averages the columns each target pixel covers.
    DibImage source(6, 3, 32, 1, 0);
    ASSERT_TRUE(source.valid);
    // Only blue is set, and it does not depend on y, so the three source rows are equal.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x) Put32(source.descriptor, x, y, static_cast<uint32_t>(30 * x));
    DibImage* copy = MakePowerOfTwoCopy(source.descriptor);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 4);
    EXPECT_EQ(copy->height, 2);
    EXPECT_EQ(copy->descriptor.depth, 32);
    // Blue rises from left to right and stays inside the source's range.
    uint32_t last = 0;
    for (int32_t x = 0; x < 4; ++x) {
        const uint32_t blue = Pixel32(copy->descriptor, x, 0) & 0xFF;
        EXPECT_LE(blue, 150u);
        // The comparison is strict: two equal neighbours would mean that a source column had been
        // repeated instead of averaged.
        if (x > 0) {
            EXPECT_GT(blue, last);
        }
        last = blue;
        // Equal source rows must give equal target rows, however the 3 rows are shared out between
        // 2.
        EXPECT_EQ(Pixel32(copy->descriptor, x, 1) & 0xFF, blue);
    }
    // The copy belongs to the caller, who deletes it.
    delete copy;
}

TEST_F(TextureCopiesTest, EightBitCopiesTakeTheNearestTexel) {
    // Palette indices are never blended: 5 x 3 to 4 x 2 picks columns 0, 1,
    // 2, 3 (x x 5 / 4) and rows 0, 1 (y x 3 / 2).
    DibImage source(5, 3, 8, 1, 0);
    ASSERT_TRUE(source.valid);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) *source.descriptor.PixelAddress(x, y) = static_cast<uint8_t>(10 * y + x);
    DibImage* copy = MakePowerOfTwoCopy(source.descriptor);
    ASSERT_NE(copy, nullptr);
    // The sizes are asserted, not just expected, because the loop below reads 4 x 2 texels of the
    // copy.
    ASSERT_EQ(copy->width, 4);
    ASSERT_EQ(copy->height, 2);
    // Target (3, 1), for example, reads column 15 / 4 = 3 and row 3 / 2 = 1, so it holds 10 + 3 =
    // 13.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*copy->descriptor.PixelAddress(x, y), 10 * ((y * 3) / 2) + (x * 5) / 4);
    delete copy;
}

TEST_F(TextureCopiesTest, OtherDepthsAndInvalidImagesAreNotCopied) {
    DibImage sixteen(6, 3, 16, 1, 0);
    ASSERT_TRUE(sixteen.valid);
    EXPECT_EQ(MakePowerOfTwoCopy(sixteen.descriptor), nullptr);
    // A default descriptor describes no image and gets the same null answer as an unsupported
    // depth.
    EXPECT_EQ(MakePowerOfTwoCopy(ImageDescriptor{}), nullptr);
}

TEST_F(TextureCopiesTest, HeightImagesTakeGreyFromEitherDepthAtTheirOwnSize) {
    DibImage heights(4, 4, 8, 0, 0);
    ASSERT_TRUE(heights.valid);
    struct Case {
        const char* label;
        int32_t w, h, depth;
    };
    // The target stays 4 x 4 throughout, so 16 source rows shrink to 4 and 3 source columns
    // stretch to 4. Because the source is one flat grey, the expected 90 does not depend on how
    // the scaling picks or blends texels.
    const Case cases[] = {{"8-bit, same size", 4, 4, 8}, {"32-bit, same size", 4, 4, 32},
                          {"8-bit, taller", 4, 16, 8},   {"32-bit, taller", 4, 16, 32},
                          {"8-bit, narrower", 3, 4, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DibImage source(c.w, c.h, c.depth, 1, 0);
        ASSERT_TRUE(source.valid);
        // Grey 90 everywhere (a 32-bit pixel 90, 90, 90).
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                if (c.depth == 8) *source.descriptor.PixelAddress(x, y) = 90;
                else Put32(source.descriptor, x, y, 0x005A5A5Au);
            }
        // The target is shared by the cases. Without the clearing, the 90s of the case before
        // would let a fill that wrote nothing pass.
        std::memset(heights.descriptor.pixels, 0, size_t(heights.descriptor.pitch) * 4);
        ASSERT_TRUE(FillHeightImage(heights.descriptor, source.descriptor));
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(*heights.descriptor.PixelAddress(x, y), 90) << x << "," << y;
    }
    // The size matches the target, so only the depth can be the reason for the refusal.
    DibImage sixteen(4, 4, 16, 1, 0);
    EXPECT_FALSE(FillHeightImage(heights.descriptor, sixteen.descriptor));
}

}  // namespace
