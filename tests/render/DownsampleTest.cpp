/*
 * Checks 2 x 2 box downsampling on small images whose averages can be worked out by hand, and the
 * integer logarithm beside it. Each image test fills a source, runs the reduction into a separate
 * destination, then compares pixels or expects a refusal for a bad size or depth.
 */
#include "render/image/Downsample.h"

#include <gtest/gtest.h>

#include "tests/render/ImageTestSupport.h"

namespace {

TEST(DownsampleTest, FiveByThreeWritesTwoByOne) {
    TestImage source(5, 3, 8);
    source.FillWith([](int32_t x, int32_t y) { return uint32_t(10 * y + x); });
    TestImage destination(4, 4, 8);
    // The 0xEE fill marks pixels the call must leave alone. A 5 x 3 source has only 2 x 1 whole
    // blocks, so column 4 and row 2 are dropped.
    destination.FillWith([](int32_t, int32_t) { return 0xEEu; });
    ASSERT_TRUE(Downsample2x2(source.d, destination.d));
    EXPECT_EQ(destination.Get(0, 0), uint32_t((0 + 1 + 10 + 11) >> 2));
    EXPECT_EQ(destination.Get(1, 0), uint32_t((2 + 3 + 12 + 13) >> 2));
    EXPECT_EQ(destination.Get(2, 0), 0xEEu);
    EXPECT_EQ(destination.Get(0, 1), 0xEEu);
}

TEST(DownsampleTest, ThirtyTwoAndSixteenBitsPerChannel) {
    TestImage source(2, 2, 32, false);  // bottom-up into top-down
    const uint32_t p[4] = {0xFF00FF01, 0x01FF00FF, 0xFEFE0203, 0x03010405};
    source.Set(0, 0, p[0]);
    source.Set(1, 0, p[1]);
    source.Set(0, 1, p[2]);
    source.Set(1, 1, p[3]);
    TestImage destination(1, 1, 32);
    ASSERT_TRUE(Downsample2x2(source.d, destination.d));
    uint32_t expected = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // Bytes are summed apart so that no carry reaches a neighbour: the lowest gives 1 + 255 +
        // 3 + 5 = 264, and 264 >> 2 = 66.
        uint32_t sum = 0;
        for (uint32_t v : p) sum += (v >> shift) & 0xFF;
        expected |= (sum >> 2) << shift;
    }
    EXPECT_EQ(destination.Get(0, 0), expected);

    TestImage wide(2, 2, 16);
    wide.FillWith([](int32_t x, int32_t y) { return uint32_t((31 << 10) | ((x + y) << 5) | (3 * x + y)); });
    TestImage half(1, 1, 16);
    ASSERT_TRUE(Downsample2x2(wide.d, half.d));
    // Red 31; green (0 + 1 + 1 + 2) / 4; blue (0 + 3 + 1 + 4) / 4.
    EXPECT_EQ(half.Get(0, 0), uint32_t((31 << 10) | (1 << 5) | 2));

    TestImage one(1, 1, 8);
    TestImage other(1, 1, 8);
    EXPECT_FALSE(Downsample2x2(one.d, other.d)) << "a source below 2 x 2";
    EXPECT_FALSE(Downsample2x2(source.d, other.d)) << "depths differ";
    TestImage rgb(2, 2, 24);
    TestImage rgbHalf(1, 1, 24);
    EXPECT_FALSE(Downsample2x2(rgb.d, rgbHalf.d)) << "24 bits";
}

TEST(DownsampleTest, IntegerLog2) {
    // Zero has no logarithm and answers 0, as 1 does.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {256, 8}, {257, 8}, {0xFFFFFFFF, 31}};
    for (const auto& [n, log] : cases) EXPECT_EQ(IntegerLog2(n), log) << n;
}

}  // namespace
