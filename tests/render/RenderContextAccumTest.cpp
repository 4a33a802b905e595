// The accumulation buffer of multi-sample frames and the sample offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"
#include "render/context/SamplePatterns.h"
#include "render/image/DibImage.h"
#include "tests/render/RenderContextTestSupport.h"

namespace {

class RenderContextAccumTest : public RenderContextFixture {
protected:
    // Four unsigned 16-bit sums for each pixel, in the order alpha, red, green, blue.
    const uint16_t* Sums() const { return static_cast<const uint16_t*>(context->buffers.accumBuffer.data); }
};

TEST_F(RenderContextAccumTest, TwoHalfWeightsGiveTheFrameBack) {
    ImageDescriptor target = Target(7, 5);
    // The factor 37 is odd, so no value repeats within 256 bytes and a swapped channel or a
    // shifted pixel shows up.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
    const std::vector<uint8_t> original = pixels;
    context->SetColorTarget(&target);
    ASSERT_TRUE(context->ClearAccumBuffer());
    ASSERT_TRUE(context->AccumulateFrame(0.5f));
    ASSERT_TRUE(context->AccumulateFrame(0.5f));
    EXPECT_EQ(context->buffers.accumWeight, 1.0f);
    // Blanked, so that the picture can only come back out of the sums.
    std::fill(pixels.begin(), pixels.end(), uint8_t{0});
    ASSERT_TRUE(context->ResolveAccumBuffer(0.0f));
    // Half of an odd byte isn't a whole number, so a channel may come back one off.
    for (size_t i = 0; i < pixels.size(); ++i) EXPECT_NEAR(pixels[i], original[i], 1) << i;
    EXPECT_EQ(context->present.lockCount, 0) << "every lock was given back";
}

TEST_F(RenderContextAccumTest, WeightZeroChangesNothing) {
    ImageDescriptor target = Target(4, 4);
    std::fill(pixels.begin(), pixels.end(), uint8_t{200});
    context->SetColorTarget(&target);
    ASSERT_TRUE(context->ClearAccumBuffer());
    EXPECT_TRUE(context->AccumulateFrame(0.0f));
    EXPECT_EQ(context->buffers.accumWeight, 0.0f);
    for (uint32_t i = 0; i < context->buffers.accumBuffer.count; ++i) EXPECT_EQ(Sums()[i], 0) << i;
    // NaN has to be turned down, because once added to accumWeight it would stay there through
    // every later addition.
    EXPECT_FALSE(context->AccumulateFrame(NAN));
}

TEST_F(RenderContextAccumTest, ResolveNeedsAWeightAndTheSameFrameSize) {
    ImageDescriptor target = Target(4, 4);
    context->SetColorTarget(&target);
    EXPECT_FALSE(context->ResolveAccumBuffer(1.0f)) << "no buffer yet";
    ASSERT_TRUE(context->ClearAccumBuffer());
    // An argument of 0 asks for division by the accumulated weight, which is still 0 here.
    EXPECT_FALSE(context->ResolveAccumBuffer(0.0f)) << "nothing accumulated";
    ASSERT_TRUE(context->AccumulateFrame(1.0f));
    EXPECT_TRUE(context->ResolveAccumBuffer(0.0f));
    std::vector<uint8_t> larger(8 * 4 * 4);
    ImageDescriptor wider;
    wider.Init(larger.data(), 32, 8, 4, 32, 32, 4, 1, 0);
    context->SetColorTarget(&wider);
    EXPECT_FALSE(context->ResolveAccumBuffer(0.0f)) << "the frame changed size";
    // The buffer is sized from the current colour target, so this has to follow SetColorTarget.
    ASSERT_TRUE(context->CreateAccumBuffer());
    // The count is in channel sums, neither pixels nor bytes: 8 x 4 pixels of four channels make
    // 128.
    EXPECT_EQ(context->buffers.accumBuffer.count, 8u * 4u * 4u);
    context->FreeAccumBuffer();
    EXPECT_EQ(context->buffers.accumBuffer.count, 0u);
    EXPECT_EQ(context->buffers.accumBuffer.data, nullptr);
}

// What the channels hold for each frame depth.
TEST_F(RenderContextAccumTest, ChannelLayoutsOfEachDepth) {
    struct Case {
        const char* label;
        int32_t depth, code;
        std::vector<uint8_t> pixel;  // bytes in memory order
        // Alpha, red, green, blue; alpha stays 0 in the cases whose pixels carry none.
        uint16_t channels[4];
    };
    const Case cases[] = {
        {"32", 32, 0, {0x30, 0x20, 0x10, 0x40}, {0x40, 0x10, 0x20, 0x30}},
        {"24", 24, 0, {0x0A, 0x14, 0x1E}, {0, 0x0A, 0x14, 0x1E}},
        // 5-6-5 pixel 0x8410: red 16, green (top five) 16, blue 16, each x 8.
        {"565", 16, kPixelFormat565, {0x10, 0x84}, {0, 128, 128, 128}},
        // 5-5-5 pixel 0x7C1F: red 31, green 0, blue 31.
        {"555", 16, kPixelFormat555, {0x1F, 0x7C}, {0, 248, 0, 248}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ImageDescriptor target = Target(2, 1, c.depth, c.code);
        // Fills pixel 1 and leaves pixel 0 at zero, so a reader that steps by the wrong pixel size
        // gets wrong channels.
        std::copy(c.pixel.begin(), c.pixel.end(), pixels.begin() + int64_t(c.pixel.size()));
        context->SetColorTarget(&target);
        ASSERT_TRUE(context->ClearAccumBuffer());
        ASSERT_TRUE(context->AccumulateFrame(1.0f));
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(Sums()[i], 0) << "pixel 0, channel " << i;
            EXPECT_EQ(Sums()[4 + i], c.channels[i]) << "pixel 1, channel " << i;
        }
        // And back.
        std::fill(pixels.begin(), pixels.end(), uint8_t{0xEE});
        // Dithering can't move a channel that is already a whole level: 128 gives (128 x 32 + t)
        // >> 8 = 16 for every threshold t below 256.
        ASSERT_TRUE(context->ResolveAccumBuffer(1.0f));
        // Runs to the end of the vector, so it relies on Target packing the two pixels without row
        // padding, even at 24 bits.
        EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + int64_t(c.pixel.size()), pixels.end()), c.pixel);
    }
}

TEST_F(RenderContextAccumTest, OnlyTheClipRectangleIsVisited) {
    ImageDescriptor target = Target(4, 4);
    std::fill(pixels.begin(), pixels.end(), uint8_t{100});
    context->SetColorTarget(&target);
    // Right and bottom are exclusive: the rectangle covers x 1 and 2 of row 1, which are pixels 1
    // x 4 + 1 = 5 and 6.
    context->SetClipRect(1, 1, 3, 2);
    ASSERT_TRUE(context->ClearAccumBuffer());
    ASSERT_TRUE(context->AccumulateFrame(1.0f));
    for (int32_t p = 0; p < 16; ++p)
        EXPECT_EQ(Sums()[p * 4 + 1], p == 5 || p == 6 ? 100 : 0) << p;
}

// A 5-6-5 white resolves to 0xFFFF: red 31, green 31 with its low bit, blue 31.
TEST_F(RenderContextAccumTest, SixteenBitWhiteResolvesToAllBits) {
    for (int32_t code : {kPixelFormat565, kPixelFormat556, kPixelFormat655, kPixelFormat555}) {
        ImageDescriptor target = Target(4, 4, 16, code);
        context->SetColorTarget(&target);
        context->SetBackgroundColor(1.0f, 1.0f, 1.0f);
        context->ClearColor(nullptr);
        ASSERT_TRUE(context->ClearAccumBuffer());
        ASSERT_TRUE(context->AccumulateFrame(1.0f));
        std::fill(pixels.begin(), pixels.end(), uint8_t{0});
        ASSERT_TRUE(context->ResolveAccumBuffer(0.0f));
        // 5-5-5 uses fifteen bits and leaves the top one clear; the other three layouts fill all
        // sixteen.
        const uint32_t white = code == kPixelFormat555 ? 0x7FFF : 0xFFFF;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(PixelOf(target, x, y), white) << code << " " << x << "," << y;
    }
}

// The resolve dithers: a mid grey of 5-5-5 lands on one of the two nearest
// levels by the threshold of its pixel.
TEST_F(RenderContextAccumTest, SixteenBitResolveDithers) {
    ImageDescriptor target = Target(4, 4, 16, kPixelFormat555);
    context->SetColorTarget(&target);
    ASSERT_TRUE(context->ClearAccumBuffer());
    // Written by hand, because a 5-5-5 frame at weight 1 yields multiples of 8 and so can't give a
    // sum of 100.
    auto* sums = static_cast<uint16_t*>(context->buffers.accumBuffer.data);
    for (int32_t p = 0; p < 16; ++p) sums[p * 4 + 1] = 100;  // red 100: 3200 / 256 = 12.5
    // No frame was accumulated, so the weight has to be passed in; with 0 the resolve would fail.
    ASSERT_TRUE(context->ResolveAccumBuffer(1.0f));
    // (100 x 32 + t) >> 8 is 13 for thresholds of 128 and more.
    const uint32_t thresholds[16] = {8, 184, 104, 216, 152, 40, 240, 82, 200, 120, 168, 24, 88, 232, 56, 136};
    // Pixel 1 has threshold 184: (3200 + 184) >> 8 = 13. Pixel 9 has 120: (3200 + 120) >> 8 = 12.
    // The shift by 10 takes the red field out of the pixel.
    for (int32_t p = 0; p < 16; ++p)
        EXPECT_EQ(PixelOf(target, p % 4, p / 4) >> 10, thresholds[p] >= 128 ? 13u : 12u) << p;
}

// Channel sums once wrapped at 16 bits and were read as signed: a white
// pixel over 129 frames of weight 1 resolved black.
TEST_F(RenderContextAccumTest, WhiteOverTwoHundredFramesStaysWhite) {
    ImageDescriptor target = Target(2, 2);
    std::fill(pixels.begin(), pixels.end(), uint8_t{0xFF});
    context->SetColorTarget(&target);
    ASSERT_TRUE(context->ClearAccumBuffer());
    // At 129 frames the sum is 129 x 255 = 32895, the first past the signed limit of 32767; 200
    // frames reach 51000, which still fits unsigned.
    for (int32_t frame = 0; frame < 200; ++frame) ASSERT_TRUE(context->AccumulateFrame(1.0f));
    EXPECT_EQ(Sums()[1], 51000) << "read unsigned";
    std::fill(pixels.begin(), pixels.end(), uint8_t{0});
    // Both added terms are needed: 51000 x 327 is 16677000, and with 32768 alone the shift would
    // give 254. Adding half the sum, 25500, makes up for the truncated reciprocal.
    ASSERT_TRUE(context->ResolveAccumBuffer(0.0f));
    // (51000 x trunc(65536 / 200) + 25500 + 32768) >> 16 = 255.
    EXPECT_EQ(PixelOf(target, 1, 1), 0xFFFFFFFFu);
    // Past 65535 a sum stays there instead of wrapping.
    std::fill(pixels.begin(), pixels.end(), uint8_t{0xFF});
    // Goes on from 51000 without a clear. Another 57 frames reach exactly 65535, so the remaining
    // 43 would wrap if the sum weren't held.
    for (int32_t frame = 0; frame < 100; ++frame) ASSERT_TRUE(context->AccumulateFrame(1.0f));
    EXPECT_EQ(Sums()[1], 65535);
}

// A frame the accumulation cannot read directly (8 bits here) is copied
// through a 32-bit image by presenting into it.
TEST_F(RenderContextAccumTest, AFrameOfAnotherDepthGoesThroughTheCopyImage) {
    ASSERT_TRUE(context->SetFrameBuffer(4, 4, 32, nullptr, false));
    context->SetBackgroundColor(0.5f, 0.25f, 0.0f);
    context->ClearColor(nullptr);
    DibImage* frame = context->GetFrameImage();
    // A copy relabelled as 8 bits, while the frame's own descriptor stays at 32 bits and is used
    // again below to clear the frame.
    ImageDescriptor eight = frame->descriptor;
    eight.depth = eight.pixelStep = 8;
    eight.bytesPerPixel = 1;
    eight.Derive();
    context->SetColorTarget(&eight);
    ASSERT_TRUE(context->ClearAccumBuffer());
    ASSERT_TRUE(context->AccumulateFrame(1.0f));
    ASSERT_NE(context->buffers.accumImage, nullptr);
    // Background red 0.5 is stored as 128 and green 0.25 as 64.
    EXPECT_EQ(Sums()[1], 128);
    EXPECT_EQ(Sums()[2], 64);
    // The resolve draws the copy back into the frame's DC.
    context->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    // The frame is blackened through its 32-bit descriptor, so the old colours can't satisfy the
    // checks; the 8-bit one is then set again to send the resolve through the copy image.
    context->SetColorTarget(&frame->descriptor);
    context->ClearColor(nullptr);
    context->SetColorTarget(&eight);
    ASSERT_TRUE(context->ResolveAccumBuffer(0.0f));
    uint8_t out[4];
    ASSERT_TRUE(frame->GetPixel(2, 2, out));
    // GetPixel gives blue first, so red is byte 2 and green byte 1.
    EXPECT_EQ(out[2], 128);
    EXPECT_EQ(out[1], 64);
    EXPECT_EQ(context->present.frameDCCount, 0);
}

TEST_F(RenderContextAccumTest, SampleOffsetsAndWeights) {
    struct Case {
        int32_t filter;
        int32_t last;  // where 500 clamps to
        float scale;
    };
    // Filter 3 takes pattern B unscaled, and the other filters here take pattern A with a scale.
    // Indices outside a pattern are clamped to its ends.
    for (const Case& c : {Case{0, 206, 1.5f}, Case{1, 206, 1.875f}, Case{3, 256, 1.0f}, Case{7, 206, 1.5f}}) {
        context->SetSampleFilter(c.filter);
        EXPECT_EQ(context->GetSampleFilter(), c.filter);
        EXPECT_EQ(context->GetSampleOffset(0), (std::array<float, 3>{0, 0, 0})) << c.filter;
        EXPECT_EQ(context->GetSampleOffset(500), context->GetSampleOffset(c.last)) << c.filter;
        EXPECT_EQ(context->GetSampleOffset(-3), context->GetSampleOffset(0)) << c.filter;
        const SampleOffset first = c.filter == 3 ? SamplePatternB(1) : SamplePatternA(1);
        EXPECT_FLOAT_EQ(context->GetSampleOffset(1)[0], first.x * c.scale) << c.filter;
        EXPECT_FLOAT_EQ(context->GetSampleOffset(1)[1], first.y * c.scale) << c.filter;
    }
    // The last entry of pattern A is the origin again, so an index clamped to that end gives no
    // offset.
    EXPECT_EQ(SamplePatternA(206).x, 0.0f);
    EXPECT_EQ(SamplePatternA(206).y, 0.0f);
    EXPECT_EQ(SamplePatternA(2).x, 0.39025f);
    EXPECT_EQ(SamplePatternB(3).y, -0.062273f);
    context->SetSampleFilter(1);
    EXPECT_NEAR(context->GetSampleWeight(0), 0.797885f, 1e-6f);
    const std::array<float, 3> o = context->GetSampleOffset(1);
    // The offset already carries the filter's scale of 1.875, so r is 1.875 x 4 / 3 = 2.5 times
    // the pattern entry's length. The weight falls off as exp(-2 r r) from its value at the
    // centre.
    const double r = std::hypot(o[0], o[1]) * 4.0 / 3.0;
    EXPECT_NEAR(context->GetSampleWeight(1), std::exp(-2 * r * r) * 0.797885, 1e-5);
    context->SetSampleFilter(0);
    EXPECT_EQ(context->GetSampleWeight(0), 1.0f);
    EXPECT_EQ(context->GetSampleWeight(17), 1.0f);

    const float shift[3] = {0.25f, -0.5f, 0};
    context->SetSampleShift(shift);
    EXPECT_EQ(context->GetSampleShift()[1], -0.5f);
}

// Every entry lies within its pattern's radius, and the entries are spread:
// no two of them (the origin's repeats aside) closer than 0.02.
TEST_F(RenderContextAccumTest, SamplePatternsAreBoundedAndSpread) {
    struct Case {
        SampleOffset (*entry)(int32_t);
        int32_t last;
        double radius;
    };
    // Pattern A stops at 205 because entry 206 repeats the origin; its distance of 0 from entry 0
    // would fail the spacing check.
    for (const Case& c : {Case{&SamplePatternA, 205, 0.874}, Case{&SamplePatternB, 256, 0.887}}) {
        double closest = 1.0;
        for (int32_t i = 0; i <= c.last; ++i) {
            const SampleOffset a = c.entry(i);
            EXPECT_LE(std::hypot(a.x, a.y), c.radius) << i;
            // Starting at i + 1 visits each pair once and keeps an entry from being measured
            // against itself.
            for (int32_t j = i + 1; j <= c.last; ++j) {
                const SampleOffset b = c.entry(j);
                closest = std::min(closest, std::hypot(double(a.x) - b.x, double(a.y) - b.y));
            }
        }
        EXPECT_GT(closest, 0.02) << c.last;
    }
}

}  // namespace
