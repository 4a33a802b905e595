/*
 * Derives 16-bit pixel layouts from three channel widths, packs five-bit channel values with them,
 * and checks which widths are refused. The layout is process-wide: Set16BitPixelFormat replaces
 * it, and Current16BitPixelFormat and PackPixel16 work from whatever was set last. The fixture
 * resets that state on both sides of a test, so a layout set by one test can't reach the next.
 */
#include "render/context/PixelFormat16.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/context/RenderState.h"

namespace {

class PixelFormat16Test : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(PixelFormat16Test, LayoutsGiveTheirShiftsAndMasks) {
    struct Case {
        const char* label;
        uint32_t r, g, b;
        uint32_t redShift, greenShift, blueShift, redMask, greenMask, blueMask;
    };
    const Case cases[] = {
        {"(0, 0, 0) means 5-5-5", 0, 0, 0, 10, 5, 0, 0x7C00, 0x03E0, 0x001F},
        {"5-5-5", 5, 5, 5, 10, 5, 0, 0x7C00, 0x03E0, 0x001F},
        // Red: g + b + r - 5 = 11; a six-bit red field from bit 10.
        {"6-5-5", 6, 5, 5, 11, 5, 0, 0xFC00, 0x03E0, 0x001F},
        // Blue shift b - 5 = 1: a five-bit value lands in the top of the six blue bits.
        {"5-5-6", 5, 5, 6, 11, 6, 1, 0xF800, 0x07C0, 0x003F},
        {"5-6-5", 5, 6, 5, 11, 6, 0, 0xF800, 0x07E0, 0x001F},
    };
    for (const Case& c : cases) {
        // Asserted, because a refused call keeps the previous layout and the checks below would
        // then compare the wrong one.
        ASSERT_TRUE(Set16BitPixelFormat(c.r, c.g, c.b)) << c.label;
        const PixelFormat16& f = Current16BitPixelFormat();
        EXPECT_EQ(f.redShift, c.redShift) << c.label;
        EXPECT_EQ(f.greenShift, c.greenShift) << c.label;
        EXPECT_EQ(f.blueShift, c.blueShift) << c.label;
        EXPECT_EQ(f.redMask, c.redMask) << c.label;
        EXPECT_EQ(f.greenMask, c.greenMask) << c.label;
        EXPECT_EQ(f.blueMask, c.blueMask) << c.label;
        EXPECT_EQ(f.redBlueMask, c.redMask | c.blueMask) << c.label;
        // The cleared bits sit at the shifts, not at the lowest bit of each mask: 5-6-5 clears
        // bits 11, 6 and 0, though its green mask starts at bit 5.
        EXPECT_EQ(f.lowBitMask, ~((1u << c.redShift) | (1u << c.greenShift) | (1u << c.blueShift))) << c.label;
    }
    EXPECT_EQ(PixelFormat16{}.redBlueMask, 0x7C1Fu) << "the initial layout is 5-5-5";
    EXPECT_EQ(PixelFormat16{}.lowBitMask, ~0x421u);
}

TEST_F(PixelFormat16Test, PackingAppliesAllThreeShifts) {
    struct Case {
        const char* label;
        uint32_t r, g, b;
        uint16_t white, blueOnly;
    };
    const Case cases[] = {
        {"5-5-5", 5, 5, 5, 0x7FFF, 0x001F},
        {"5-6-5", 5, 6, 5, 0xFFDF, 0x001F},
        // Regression: blue at 5-5-6 lies one bit up (0x3E), not in the field's low bits.
        {"5-5-6", 5, 5, 6, 0xFFFE, 0x003E},
        {"6-5-5", 6, 5, 5, 0xFBFF, 0x001F},
    };
    for (const Case& c : cases) {
        Set16BitPixelFormat(c.r, c.g, c.b);
        // Channels are five bits wide in every case here, so a six-bit field gets no low bit:
        // 5-6-5 white is 0xF800 | 0x07C0 | 0x001F = 0xFFDF, with bit 5 clear.
        EXPECT_EQ(PackPixel16(31, 31, 31), c.white) << c.label;
        EXPECT_EQ(PackPixel16(0, 0, 31), c.blueOnly) << c.label;
        EXPECT_EQ(Current16BitPixelFormat().Pack(0, 0, 31) & Current16BitPixelFormat().blueMask, c.blueOnly)
            << c.label << ": blue stays inside its mask";
    }
}

TEST_F(PixelFormat16Test, LayoutsThatCannotHoldFiveBitsAreRefused) {
    // Green shift 6 differs from the initial layout's 5, so the loop can tell a kept layout from
    // one put back to the default.
    Set16BitPixelFormat(5, 6, 5);
    struct Case {
        const char* label;
        uint32_t r, g, b;
    };
    const Case cases[] = {
        {"blue below 5", 5, 5, 4}, {"one zero", 0, 5, 5}, {"total above 32", 16, 16, 5}, {"huge", 40, 40, 40},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Set16BitPixelFormat(c.r, c.g, c.b)) << c.label;
        EXPECT_EQ(Current16BitPixelFormat().greenShift, 6u) << c.label << ": the layout is kept";
    }
}

}  // namespace
