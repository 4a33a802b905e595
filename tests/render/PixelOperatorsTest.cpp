/*
 * Runs pixel operators on pairs of 32-bit pixels, alpha in the top byte, and compares the whole
 * result, so a byte that should pass through unchanged is checked along with the computed ones.
 */
#include "render/image/PixelOperators.h"

#include <gtest/gtest.h>

namespace {

using Operator = uint32_t (*)(uint32_t, uint32_t);

TEST(PixelOperatorsTest, EveryOperatorOnPixelPairs) {
    struct Case {
        const char* label;
        Operator op;
        uint32_t a, b, expected;
    };
    // The expected values fit products cut by >> 8 rather than divided by 255: multiply turns 255
    // x 255 into 254, and screen of 0x80 with 0 is 255 - ((127 x 255) >> 8) = 0x81.
    const Case cases[] = {
        {"invert", PixelInvert, 0x80102030, 0x12345678, 0x7FEFDFCF},
        {"invert colour", PixelInvertColour, 0x80102030, 0x12345678, 0x80EFDFCF},
        {"invert alpha", PixelInvertAlpha, 0x80102030, 0x12345678, 0x7F102030},
        {"add saturates", PixelAdd, 0x80F02030, 0x00201020, 0x80FF3050},
        {"subtract", PixelSubtract, 0x80102030, 0x00203010, 0x80000020},
        {"subtract keeps a's alpha", PixelSubtract, 0x10FF0000, 0xFF00FF00, 0x10FF0000},
        {"multiply", PixelMultiply, 0x80FF8040, 0x00FF8080, 0x80FE4020},
        {"screen", PixelScreen, 0x80808000, 0x008000FF, 0x80C081FF},
        {"take colour", PixelTakeColour, 0x80102030, 0x12345678, 0x80345678},
        {"take alpha", PixelTakeAlpha, 0x80102030, 0x12345678, 0x12102030},
        // ((G x 153) >> 8) + ((R x 78) >> 8) + ((B x 25) >> 8) = 152 + 77 + 24.
        {"grey of white", PixelGrey, 0x40FFFFFF, 0, 0x40FDFDFD},
        {"grey of pure green", PixelGrey, 0x0000FF00, 0, 0x00989898},
    };
    for (const Case& c : cases) EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.label << std::hex << " got " << c.op(c.a, c.b);
}

}  // namespace
