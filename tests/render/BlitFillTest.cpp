/*
 * Checks solid fills and inversion on small images, comparing every affected byte with a value
 * worked out by hand. The fill variants differ in which bytes of a 32-bit pixel they touch: alpha,
 * colour or both. Transparency, clip and blend function come from the context, so a setting made
 * for one fill stays in force for the next.
 */
#include <gtest/gtest.h>

#include "render/image/BlitContext.h"
#include "render/image/PixelOperators.h"
#include "tests/render/ImageTestSupport.h"

namespace {

TEST(BlitFillTest, FastFillOfEachDepth) {
    struct Case {
        int32_t depth;
        uint32_t expected;
    };
    // Narrower depths take the low bits of the fill value as they are, with no colour conversion:
    // 0x11223344 is stored as 0x3344 in 16 bits and 0x44 in 8.
    const Case cases[] = {{8, 0x44}, {16, 0x3344}, {32, 0x11223344}};
    for (const Case& c : cases) {
        TestImage image(3, 2, c.depth);
        BlitContext blit;
        const PortRect rect{1, 0, 9, 1};  // cut to the image
        ASSERT_TRUE(blit.FillPixels(image.d, &rect, 0x11223344)) << c.depth;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(image.Get(x, y), x >= 1 && y == 0 ? c.expected : 0u) << c.depth << " at " << x << "," << y;
    }
    TestImage grey(2, 2, 8);
    BlitContext blit;
    blit.transparency = 0.5f;
    EXPECT_FALSE(blit.FillPixels(grey.d, nullptr, 0xFF)) << "a blended fill needs 32 bits";
}

TEST(BlitFillTest, ThreeFormsBlendTheirBytes) {
    const uint32_t before = 0x20406080;
    const uint32_t colour = 0xA0C0E0FF;
    struct Case {
        const char* label;
        // The three fills share one signature, so a member pointer lets a single loop run them
        // all.
        bool (BlitContext::*fill)(const ImageDescriptor&, const PortRect*, uint32_t);
        float transparency;
        uint32_t expected;
    };
    // At half weight the blue byte goes from 0x80 toward 0xFF, and (128 + 255) / 2 = 191.5 is
    // stored as 0xBF. Bytes a form does not choose keep their old value, such as the alpha 0x20 in
    // a colour fill.
    const Case cases[] = {
        {"alpha, opaque", &BlitContext::FillAlpha, 0.0f, 0xA0406080},
        {"colour, opaque", &BlitContext::FillColour, 0.0f, 0x20C0E0FF},
        {"pixels, opaque", &BlitContext::FillPixels, 0.0f, 0xA0C0E0FF},
        // w = 128: each chosen byte halfway, rounded down.
        {"alpha, half", &BlitContext::FillAlpha, 0.5f, 0x60406080},
        {"colour, half", &BlitContext::FillColour, 0.5f, 0x2080A0BF},
        {"pixels, half", &BlitContext::FillPixels, 0.5f, 0x6080A0BF},
        // w = 255 is at the threshold: the bytes are replaced, not blended.
        {"alpha, w 255", &BlitContext::FillAlpha, 1.0f / 256.0f, 0xA0406080},
        {"colour, w 255", &BlitContext::FillColour, 1.0f / 256.0f, 0x20C0E0FF},
    };
    for (const Case& c : cases) {
        TestImage image(2, 2, 32);
        image.FillWith([&](int32_t, int32_t) { return before; });
        BlitContext blit;
        blit.transparency = c.transparency;
        ASSERT_TRUE((blit.*c.fill)(image.d, nullptr, colour)) << c.label;
        for (uint32_t p : image.Pixels()) EXPECT_EQ(p, c.expected) << c.label << std::hex << " got " << p;
    }
}

TEST(BlitFillTest, FillHonoursClipAndBlendFunction) {
    TestImage image(4, 1, 32);
    image.FillWith([](int32_t x, int32_t) { return uint32_t(x) * 0x10; });
    BlitContext blit;
    // Only columns 1 and 2 are open. They hold 0x10 and 0x20, so adding 0xFF000001 gives the two
    // sums below, and the outer pixels stay.
    blit.clip = PortRect{1, 0, 3, 1};
    blit.blendFunction = PixelAdd;  // (colour, destination)
    ASSERT_TRUE(blit.FillPixels(image.d, nullptr, 0xFF000001));
    EXPECT_EQ(image.Get(0, 0), 0x00u);
    EXPECT_EQ(image.Get(1, 0), 0xFF000011u);
    EXPECT_EQ(image.Get(2, 0), 0xFF000021u);
    EXPECT_EQ(image.Get(3, 0), 0x30u);
    blit.clip = PortRect{10, 10, 11, 11};
    EXPECT_TRUE(blit.FillPixels(image.d, nullptr, 0)) << "an empty clip succeeds";
    EXPECT_EQ(image.Get(1, 0), 0xFF000011u);
    // The clip still misses the image, which alone would succeed, so this false comes from
    // choosing no bytes to write.
    EXPECT_FALSE(blit.Fill(image.d, nullptr, 0, 0, 0, 0.0f, nullptr)) << "neither bytes nor alpha";
}

TEST(BlitFillTest, InvertRect) {
    TestImage image(2, 1, 32);
    image.FillWith([](int32_t, int32_t) { return 0x12345678u; });
    BlitContext blit;
    const PortRect first{0, 0, 1, 1};
    // The two flags choose the colour bytes and the alpha byte. The first call turns 0x345678 into
    // 0xCBA987, and the second turns alpha 0x12 into 0xED without undoing the colour.
    ASSERT_TRUE(blit.InvertRect(image.d, &first, 1, 0));
    EXPECT_EQ(image.Get(0, 0), 0x12CBA987u);
    ASSERT_TRUE(blit.InvertRect(image.d, &first, 0, 1));
    EXPECT_EQ(image.Get(0, 0), 0xEDCBA987u);
    EXPECT_EQ(image.Get(1, 0), 0x12345678u);
    EXPECT_FALSE(blit.InvertRect(image.d, nullptr, 0, 0));
    TestImage grey(2, 1, 8);
    ASSERT_TRUE(blit.InvertRect(grey.d, nullptr, 1, 1));
    EXPECT_EQ(grey.Get(1, 0), 0xFFu);
    TestImage wide(1, 1, 16);
    EXPECT_FALSE(blit.InvertRect(wide.d, nullptr, 1, 1));
}

}  // namespace
