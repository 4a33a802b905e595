#include <gtest/gtest.h>

#include "render/image/BlitContext.h"
#include "tests/render/ImageTestSupport.h"

namespace {

uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) { return LerpPixelPerChannel(a, b, f); }

TEST(BlitStretchTest, TwoByTwoToFourByFour) {
    TestImage source(2, 2, 32);
    const uint32_t p[2][2] = {{0xFF000000, 0x80FF0000}, {0x4000FF00, 0x000000FF}};  // [y][x]
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) source.Set(x, y, p[y][x]);

    TestImage nearest(4, 4, 32);
    BlitContext blit;
    ASSERT_TRUE(blit.StretchBlit(nearest.d, nullptr, source.d, nullptr, 0, 0));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(nearest.Get(x, y), p[y / 2][x / 2]) << "nearest " << x << "," << y;

    // Step 0.5: columns sample 0, 0.5, 1 and 1.5; the neighbour of the last
    // column (and row) is clamped to itself.
    TestImage smooth(4, 4, 32);
    ASSERT_TRUE(blit.StretchBlit(smooth.d, nullptr, source.d, nullptr, 1, 0));
    const int32_t column[4] = {0, 0, 1, 1};
    const uint32_t fraction[4] = {0, 128, 0, 128};
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            const int32_t x0 = column[x], x1 = std::min(x0 + 1, 1), y0 = column[y], y1 = std::min(y0 + 1, 1);
            const uint32_t expected =
                Lerp(Lerp(p[y0][x0], p[y0][x1], fraction[x]), Lerp(p[y1][x0], p[y1][x1], fraction[x]), fraction[y]);
            EXPECT_EQ(smooth.Get(x, y), expected) << "smooth " << x << "," << y;
        }
    }
}

TEST(BlitStretchTest, SmoothReductionAveragesAlongRowsOnly) {
    TestImage source(8, 2, 32);
    source.FillWith([](int32_t x, int32_t y) { return y == 0 ? uint32_t(x * 10) : 0xFFFFFFFFu; });
    TestImage destination(2, 1, 32);
    BlitContext blit;
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, nullptr, 1, 0));
    // Step 4 across, 2 down: pixels 0..3 and 4..7 of row 0.
    EXPECT_EQ(destination.Get(0, 0), uint32_t((0 + 10 + 20 + 30) / 4));
    EXPECT_EQ(destination.Get(1, 0), uint32_t((40 + 50 + 60 + 70) / 4));
}

// Regression: a source rectangle beginning outside the source, at (-10, -10).
// Positions count from the rectangle's own corner, so no shift, and every
// read stays within the 20 x 20 source (an exact-size buffer).
TEST(BlitStretchTest, SourceRectangleStartingOutsideTheSourceIsNotShifted) {
    TestImage source(20, 20, 32);
    source.FillWith(PatternPixel);
    const PortRect sourceRect{-10, -10, 30, 30};

    // Enlarging 40 -> 80: the source lands on [20, 60) at two pixels each.
    for (uint8_t smooth : {uint8_t{0}, uint8_t{1}}) {
        TestImage destination(80, 80, 32);
        BlitContext blit;
        ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, &sourceRect, smooth, 0));
        for (int32_t y = 0; y < 80; ++y) {
            for (int32_t x = 0; x < 80; ++x) {
                const bool inside = x >= 20 && x < 60 && y >= 20 && y < 60;
                if (!inside) {
                    ASSERT_EQ(destination.Get(x, y), 0u) << "outside " << x << "," << y;
                } else if (!smooth || ((x % 2 == 0) && (y % 2 == 0))) {
                    ASSERT_EQ(destination.Get(x, y), PatternPixel((x - 20) / 2, (y - 20) / 2))
                        << int(smooth) << " at " << x << "," << y;
                }
            }
        }
    }

    // Reducing 40 -> 20: the source lands on [5, 15); each pixel the mean
    // of two source pixels of one row.
    TestImage destination(20, 20, 32);
    BlitContext blit;
    ASSERT_TRUE(blit.StretchBlit(destination.d, nullptr, source.d, &sourceRect, 1, 0));
    for (int32_t y = 5; y < 15; ++y) {
        for (int32_t x = 5; x < 15; ++x) {
            const int32_t sx = 2 * (x - 5), sy = 2 * (y - 5);
            const uint32_t a = PatternPixel(sx, sy), b = PatternPixel(sx + 1, sy);
            uint32_t mean = 0;
            for (int shift = 0; shift < 32; shift += 8)
                mean |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
            ASSERT_EQ(destination.Get(x, y), mean) << x << "," << y;
        }
    }
    EXPECT_EQ(destination.Get(4, 4), 0u);
    EXPECT_EQ(destination.Get(15, 15), 0u);
}

TEST(BlitStretchTest, BilinearStretch) {
    TestImage source(3, 3, 32);
    source.FillWith([](int32_t x, int32_t y) { return uint32_t(x * 100 + y * 10); });
    // Step ((2 << 16) - 1) / 4 just under 0.5: the last column samples just
    // inside the last pair, never past it.
    TestImage destination(5, 5, 32);
    BlitContext blit;
    ASSERT_TRUE(blit.StretchBilinear32(destination.d, nullptr, source.d, nullptr));
    EXPECT_EQ(destination.Get(0, 0), 0u);
    EXPECT_EQ(destination.Get(4, 0), 199u) << "100 + 99: fraction 255 of the last step";
    EXPECT_EQ(destination.Get(0, 2), 9u) << "row 1 at fraction 255 of 10, rounded down";

    // Regression: a one-pixel side divided by zero and wrote unclipped.
    struct Case {
        const char* label;
        int32_t width, height;
        uint32_t expected00;
    };
    const Case cases[] = {{"one pixel", 1, 1, 0}, {"one column", 1, 3, 0}, {"one row", 4, 1, 0}};
    for (const Case& c : cases) {
        TestImage small(c.width, c.height, 32);
        small.FillWith([](int32_t, int32_t) { return 0xDEADu; });
        ASSERT_TRUE(blit.StretchBilinear32(small.d, nullptr, source.d, nullptr)) << c.label;
        EXPECT_EQ(small.Get(0, 0), c.expected00) << c.label << ": the first source column and row";
    }
    TestImage one(1, 1, 32);
    const PortRect beyond{-3, -3, 1, 1};
    ASSERT_TRUE(blit.StretchBilinear32(one.d, &beyond, source.d, nullptr)) << "writes clipped to the image";
    // Destination (0, 0) is step 3 of 3 along a 4-pixel side: position just below 2.
    EXPECT_EQ(one.Get(0, 0), 1u * 100 + 99 + 10 + 9);

    TestImage tooSmall(2, 2, 32);
    EXPECT_FALSE(blit.StretchBilinear32(destination.d, nullptr, tooSmall.d, nullptr)) << "source below 3 x 3";
}

}  // namespace
