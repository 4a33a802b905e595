/*
 * Checks how one pixel's memory bytes become three 8-bit channels, written in the order red,
 * green, blue whatever the order in memory. The bit depth chooses the reader, and at 16 bits the
 * code chooses the field widths. Depths without a reader are refused and the output is left alone.
 */
#include "engine/port/PixelChannels.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Memory bytes of one pixel and the channels they give, worked out by hand:
// a field of n bits is widened as value << (8 - n) | value >> (2n - 8).
TEST(PixelChannelsTest, EachDepthAndLayout) {
    struct Case {
        const char* label;
        // The 16-bit rows give two bytes, the low one first, and the rest are zero: {0x10, 0x42}
        // is the value 0x4210, which holds 16 in each 5-bit field.
        std::array<uint8_t, 4> bytes;
        int32_t bits, code;
        std::array<uint8_t, 3> rgb;
    };
    // In the row without red's top bit the 6-bit field holds 31, so red is 31 << 2 | 31 >> 4 = 124
    // | 1 = 125.
    const Case cases[] = {
        {"32 bits: blue, green, red, fourth byte", {1, 2, 3, 4}, 32, 0, {3, 2, 1}},
        {"24 bits: red, green, blue", {1, 2, 3, 0}, 24, 0, {1, 2, 3}},
        {"5-5-5 white", {0xFF, 0x7F}, 16, 0, {255, 255, 255}},
        {"5-5-5, the top bit of each field (16 << 3 | 16 >> 2)", {0x10, 0x42}, 16, 0, {132, 132, 132}},
        {"5-5-5, one step of each (1 << 3)", {0x21, 0x04}, 16, 0, {8, 8, 8}},
        {"code 9 is 5-5-5", {0x00, 0x7C}, 16, 9, {255, 0, 0}},
        {"an unknown code is 5-5-5", {0x1F, 0x00}, 16, 77, {0, 0, 255}},
        {"6-5-5, red's top bit (32 << 2 | 32 >> 4)", {0x00, 0x80}, 16, 10, {130, 0, 0}},
        {"6-5-5, all but red's top bit", {0xFF, 0x7F}, 16, 10, {125, 255, 255}},
        {"5-5-6, one step of blue (1 << 2)", {0x01, 0x00}, 16, 11, {0, 0, 4}},
        {"5-5-6, red full", {0x00, 0xF8}, 16, 11, {255, 0, 0}},
        {"5-6-5, one step of green", {0x20, 0x00}, 16, 12, {0, 4, 0}},
        {"5-6-5, green full", {0xE0, 0x07}, 16, 12, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::array<uint8_t, 3> rgb{};
        ASSERT_TRUE(ReadPixelChannels(c.bytes.data(), c.bits, c.code, rgb.data()));
        EXPECT_EQ(rgb, c.rgb);
    }
}

TEST(PixelChannelsTest, OtherDepthsHaveNoChannels) {
    for (const int32_t bits : {0, 1, 8, 15, 48}) {
        SCOPED_TRACE(bits);
        const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // The 9s are marks: a refused depth must not write to the output.
        uint8_t rgb[3] = {9, 9, 9};
        EXPECT_FALSE(HasPixelChannels(bits));
        EXPECT_FALSE(ReadPixelChannels(bytes, bits, 0, rgb));
        EXPECT_EQ(rgb[0], 9);
    }
}

}  // namespace
