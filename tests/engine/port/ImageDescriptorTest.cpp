#include "engine/port/ImageDescriptor.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageDescriptorTest, InitDerivesTheRowFieldsOfBothOrientations) {
    uint8_t memory[64] = {};
    struct Case {
        const char* label;
        int32_t pitch, width, height, depth, bytes, topDown;
        int64_t firstRowOffset;
        int32_t rowGap, rowBytes, rowStep, endOfRowSkip;
    };
    const Case cases[] = {
        // Bottom-up: first row is the last memory row, (height - 1) x pitch; skip = gap - 2 x pitch.
        {"3 x 2 x 24 bottom-up", 12, 3, 2, 24, 3, 0, 12, 3, 9, -12, 3 - 24},
        {"3 x 2 x 24 top-down", 12, 3, 2, 24, 3, 1, 0, 3, 9, 12, 3},
        {"4 x 4 x 32 bottom-up", 16, 4, 4, 32, 4, 0, 48, 0, 16, -16, -32},
        {"only the low byte of top-down counts", 16, 4, 4, 32, 4, 0x100, 48, 0, 16, -16, -32},
    };
    for (const Case& c : cases) {
        ImageDescriptor d;
        d.Init(memory, c.pitch, c.width, c.height, c.depth, c.depth, c.bytes, c.topDown, 0);
        EXPECT_EQ(d.valid, 1) << c.label;
        EXPECT_EQ(d.firstRow - memory, c.firstRowOffset) << c.label;
        EXPECT_EQ(d.rowGap, c.rowGap) << c.label;
        EXPECT_EQ(d.rowBytes, c.rowBytes) << c.label;
        EXPECT_EQ(d.rowStep, c.rowStep) << c.label;
        EXPECT_EQ(d.endOfRowSkip, c.endOfRowSkip) << c.label;
        // The pixel below the top-left one is one row step on.
        EXPECT_EQ(d.PixelAddress(1, 1), d.firstRow + c.rowStep + c.bytes) << c.label;
    }
}

TEST(ImageDescriptorTest, DeriveLeavesAnInvalidDescriptorAlone) {
    ImageDescriptor d;
    d.pitch = 8;
    d.width = 2;
    d.bytesPerPixel = 4;
    d.Derive();
    EXPECT_EQ(d.rowBytes, 0);
    d.valid = 1;
    d.Derive();
    EXPECT_EQ(d.rowBytes, 8);
}

TEST(ImageDescriptorTest, BoundsLayoutsAndMemoryRows) {
    uint8_t memory[4] = {};
    ImageDescriptor a, b;
    a.Init(memory, 12, 3, 5, 24, 24, 3, 0, 0);
    b.Init(memory, 16, 3, 5, 24, 24, 3, 0, 0);
    EXPECT_EQ(a.GetBounds(), (PortRect{0, 0, 3, 5}));
    EXPECT_FALSE(a.GetBounds(nullptr));
    EXPECT_TRUE(a.SameLayout(b)) << "the pitch may differ";
    b.topDown = 1;
    EXPECT_FALSE(a.SameLayout(b)) << "orientation";
    EXPECT_TRUE(a.SameDepth(b));
    b.pixelFormat = 12;
    EXPECT_FALSE(a.SameDepth(b)) << "16-bit layout code";

    struct Case {
        const char* label;
        int32_t topDown;
        PortRect in, out;
    };
    const Case cases[] = {
        {"top-down keeps the rows", 1, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"bottom-up mirrors them", 0, {0, 1, 2, 3}, {0, 2, 2, 4}},
        {"hostile rows wrap, never overflow", 0, {0, INT32_MIN, 1, INT32_MAX}, {0, 5 - INT32_MAX, 1, INT32_MIN + 5}},
    };
    for (const Case& c : cases) {
        ImageDescriptor d;
        d.Init(memory, 12, 3, 5, 24, 24, 3, c.topDown, 0);
        PortRect r = c.in;
        EXPECT_TRUE(d.ToMemoryRows(&r)) << c.label;
        EXPECT_EQ(r, c.out) << c.label;
    }
}

}  // namespace
