/*
 * Checks the shade image built from a LightTableSet: the default sphere, then tone quantising,
 * blur, reflection, warp and trimming. Most tests change one or more settings in set_, call Build,
 * and compare the result with an earlier plain build or a stored reference. Build draws into the
 * one shared image_ and returns a copy of its pixels, so a plain copy must be taken before the
 * settings change.
 */
#include "render/pipeline/ShadeImage.h"

#include <gtest/gtest.h>

#include <set>

#include "base/ProcessState.h"
#include "render/image/BlitContext.h"
#include "render/image/BlurFilter.h"
#include "render/image/DibImage.h"
#include "render/image/ToneQuantizer.h"
#include "tests/render/ImageTestSupport.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// Owns a 256 x 256, 32-bit image, deleted in TearDown, and resets the process state before and
// after each test so that no test depends on another.
class ShadeImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        image_ = new DibImage(256, 256, 32, 1, 0);
        ASSERT_TRUE(image_ && image_->valid);
        // 258 for this image, two more than its width.
        set_.sphereDiameter = image_->width + 2;
    }
    void TearDown() override {
        delete image_;
        ResetAllProcessState();
    }
    const ImageDescriptor& Image() const { return image_->descriptor; }
    uint32_t At(int32_t x, int32_t y) const {
        uint32_t v;
        // Copying the four bytes reads the pixel as one value without an aliasing or alignment
        // problem.
        std::memcpy(&v, Image().PixelAddress(x, y), 4);
        return v;
    }
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) out.push_back(At(x, y));
        return out;
    }
    std::vector<uint32_t> Build() {
        EXPECT_TRUE(BuildShadeImage(set_, Image(), 128, 128));
        return Pixels();
    }

    DibImage* image_ = nullptr;
    LightTableSet set_;
};

TEST_F(ShadeImageTest, DefaultLightsPaintTheReferenceSphere) {
    const std::vector<uint32_t> pixels = Build();
    EXPECT_MATCHES_REFERENCE(PictureOfImage(*image_), "006-default-shade-image.png", 0);
    for (uint32_t p : pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        for (int shift = 0; shift < 24; shift += 8) ASSERT_LE((p >> shift) & 0xFF, 248u) << "channels are capped";
    }
    EXPECT_NE(At(0, 0), 0xFF000000u) << "the corners outside the disc are shaded too";
    EXPECT_NE(At(128, 128), At(0, 0));
}

TEST_F(ShadeImageTest, DiameterZeroLeavesTheImage) {
    // A recognisable fill, so any pixel that gets written shows up. Build also expects success, so
    // a diameter of 0 is not an error.
    std::memset(Image().pixels, 0x5A, size_t(Image().pitch) * 256);
    set_.sphereDiameter = 0;
    for (uint32_t p : Build()) ASSERT_EQ(p, 0x5A5A5A5Au);
}

TEST_F(ShadeImageTest, DarkTonesQuantiseTheDarkHalfOnly) {
    const std::vector<uint32_t> plain = Build();
    set_.darkTones = 4;
    const std::vector<uint32_t> quantised = Build();
    std::set<uint32_t> darkColours;
    for (size_t i = 0; i < plain.size(); ++i) {
        const uint32_t p = plain[i];
        const int32_t lightness =
            LightnessSum(int32_t((p >> 16) & 0xFF), int32_t((p >> 8) & 0xFF), int32_t(p & 0xFF));
        // The lightness comes from the plain build, since quantising changes the colours. At 256
        // or more the pixel must be identical, alpha included; below that it must have alpha 0 and
        // one of at most four colours.
        if (lightness >= 256) {
            ASSERT_EQ(quantised[i], p) << "light half untouched at " << i;
        } else {
            ASSERT_EQ(quantised[i] >> 24, 0u) << "alpha 0 at " << i;
            darkColours.insert(quantised[i]);
        }
    }
    EXPECT_GE(darkColours.size(), 2u);
    EXPECT_LE(darkColours.size(), 4u);
}

TEST_F(ShadeImageTest, ScreenBlend) {
    // For each channel, 128 + 128 less their scaled product of 64 gives 192, or 0xC0.
    EXPECT_EQ(ScreenBlend(0x00808080, 0x00808080), 0x00C0C0C0u);
    EXPECT_EQ(ScreenBlend(0xFF000000, 0x12345678), 0x12345678u) << "a black source leaves d";
    EXPECT_EQ(ScreenBlend(0x40FFFFFF, 0x00000000), 0x40FFFFFFu);
    // With both fractions at 128 the four corners weigh the same. Blue and green are each 255 in
    // two corners of four, and 127.5 is cut to 0x7F.
    EXPECT_EQ(BilinearPacked(0x00000000, 0x000000FF, 0x0000FF00, 0x0000FFFF, 128, 128), 0x00007F7Fu);
}

TEST_F(ShadeImageTest, BlurAmountHalfBlursWithRadiusEightWrapped) {
    const std::vector<uint32_t> plain = Build();
    TestImage expected(256, 256, 32);
    // The expected image starts from the plain build and is blurred separately, so the equality
    // below ties a blurAmount of 0.5 to radius 8 with wrapped edges.
    std::memcpy(expected.memory.data(), plain.data(), plain.size() * 4);
    BlitContext blit;
    blit.wrapEdges = 1;
    ASSERT_TRUE(blit.Blur32(expected.d, nullptr, 8.0f, nullptr));
    set_.blurAmount = 0.5f;
    EXPECT_EQ(Build(), expected.Pixels());
    // Shows that wrapping matters for this image; otherwise the equality above would hold for
    // either setting.
    TestImage unwrapped(256, 256, 32);
    std::memcpy(unwrapped.memory.data(), plain.data(), plain.size() * 4);
    blit.wrapEdges = 0;
    ASSERT_TRUE(blit.Blur32(unwrapped.d, nullptr, 8.0f, nullptr));
    EXPECT_NE(unwrapped.Pixels(), expected.Pixels()) << "the edges differ when not wrapped";
}

// A picture other than 256 x 256 is scaled into a 256 x 256 copy before the
// bulge, so it is never read outside (an exact-size buffer).
TEST_F(ShadeImageTest, ReflectionPictureOfAnotherSizeWithWarpOne) {
    const std::vector<uint32_t> plain = Build();
    TestImage picture(64, 64, 32);
    // Squares of 8 pixels, black at (0, 0) and coloured at (8, 0).
    picture.FillWith([](int32_t x, int32_t y) { return ((x / 8 + y / 8) % 2) ? 0xFF604020u : 0xFF000000u; });
    // Only the address is stored, so the picture has to outlive the Build call below.
    set_.reflectionPicture = &picture.d;
    set_.warpFactor = 1.0f;
    const std::vector<uint32_t> reflected = Build();
    EXPECT_MATCHES_REFERENCE(PictureOfImage(*image_), "007-shade-image-reflection.png", 0);
    size_t changed = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        for (int shift = 0; shift < 24; shift += 8)
            ASSERT_GE((reflected[i] >> shift) & 0xFF, (plain[i] >> shift) & 0xFF) << "screening only brightens";
        // Adds 1 for each changed pixel. Without this count, a reflection that did nothing would
        // pass the brightness check.
        changed += reflected[i] != plain[i];
    }
    EXPECT_GT(changed, 1000u);
}

TEST_F(ShadeImageTest, WarpOfAConstantPictureIsConstant) {
    TestImage picture(256, 256, 32);
    // Blending equal pixels gives the same value whatever the weights, so a different result would
    // mean a texel from elsewhere or weights that do not add up.
    picture.FillWith([](int32_t, int32_t) { return 0x11223344u; });
    TestImage work(256, 256, 32);
    ASSERT_TRUE(WarpPictureOntoSphere(work.d, picture.d, 2.0f));
    for (uint32_t p : work.Pixels()) ASSERT_EQ(p, 0x11223344u);
    TestImage grey(3, 3, 8);
    EXPECT_FALSE(WarpPictureOntoSphere(work.d, grey.d, 1.0f)) << "an 8-bit picture of another size";
}

TEST_F(ShadeImageTest, TrimToCircleClearsTheOutsideAndTheMinimum) {
    set_.trimToCircle = 1;
    const std::vector<uint32_t> pixels = Build();
    EXPECT_EQ(At(0, 0), 0u);
    EXPECT_EQ(At(255, 255), 0u);
    EXPECT_EQ(At(128, 128) >> 24, 0u) << "alpha 0 inside";
    // Alpha is 0 inside the circle as well, so only the colour tells a kept pixel from a cleared
    // one.
    EXPECT_NE(At(128, 128), 0u);
    size_t cleared = 0;
    for (uint32_t p : pixels) cleared += p == 0;
    // A circle 256 across leaves about 14,000 of the 65,536 pixels outside, well within these
    // loose bounds.
    EXPECT_GT(cleared, 1000u);
    EXPECT_LT(cleared, 40000u);
}

TEST_F(ShadeImageTest, RefusesAnImageThatIsNot32Bit) {
    TestImage grey(4, 4, 8);
    EXPECT_FALSE(BuildShadeImage(set_, grey.d, 2, 2));
    TestImage small(4, 4, 32);
    // Called directly, past BuildShadeImage, to reach the case of a centre at 0; the pixels must
    // all be 0 afterwards.
    DrawLitSphere(set_, small.d, 0, 0);  // no scale for a centre column of 0
    for (uint32_t p : small.Pixels()) EXPECT_EQ(p, 0u);
}

}  // namespace
