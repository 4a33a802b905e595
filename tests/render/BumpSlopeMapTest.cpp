// Bump slope maps: slopes from an 8-bit height image, in place.
#include "render/image/BumpSlopeMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ProcessState.h"

namespace {

// The descriptor points into the bytes vector, with a pitch of w and no padding. A test can
// therefore read the slopes back through At or bytes, but a copy of this struct would still
// describe the original's bytes.
struct Heights {
    int32_t w, h;
    std::vector<uint8_t> bytes;
    ImageDescriptor d;
    Heights(int32_t width, int32_t height, uint8_t fill) : w(width), h(height), bytes(size_t(width * height), fill) {
        d.Init(bytes.data(), w, w, h, 8, 8, 1, 1, 0);
    }
    uint8_t& At(int32_t x, int32_t y) { return bytes[size_t(y * w + x)]; }
};

class BumpSlopeMapTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(BumpSlopeMapTest, AFlatImageGivesFlatSlopesEverywhere) {
    Heights flat(5, 4, 93);
    ASSERT_TRUE(BuildBumpSlopeMap(flat.d, kBumpStrength));
    // A difference of 0 gives 0 + 7 in both directions, so the flat value has 7 in each nibble.
    for (uint8_t b : flat.bytes) EXPECT_EQ(b, kFlatSlopes);
}

TEST_F(BumpSlopeMapTest, HorizontalSlopesScaleWithTheStrength) {
    // Column 1 lies below column 0 by the difference; dx of column 1 is
    // ((difference >> 2) x strength >> 8) + 7, clamped to 0 .. 15.
    struct Case {
        const char* label;
        int32_t difference, strength;
        uint8_t dx;
    };
    // At half strength, 40 >> 2 = 10, 10 x 128 >> 8 = 5 and 5 + 7 = 12. At full strength -40 gives
    // -10 + 7 = -3, which stops at 0.
    const Case cases[] = {
        {"+40 at full strength clamps", 40, 256, 15}, {"+40 at half strength", 40, 128, 12},
        {"+40 at quarter strength", 40, 64, 9},       {"+8 at full strength", 8, 256, 9},
        {"-40 at full strength clamps", -40, 256, 0}, {"-8 at full strength", -8, 256, 5},
        {"+40 at strength 0 is flat", 40, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Heights image(3, 3, 100);
        for (int32_t y = 0; y < 3; ++y) image.At(0, y) = static_cast<uint8_t>(100 + c.difference);
        ASSERT_TRUE(BuildBumpSlopeMap(image.d, c.strength));
        // The first column and the first row stay flat whatever the heights are, so slopes are
        // looked for from row 1 on.
        for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(image.At(0, y), kFlatSlopes) << "column 0, row " << y;
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(image.At(x, 0), kFlatSlopes) << "row 0, column " << x;
        for (int32_t y = 1; y < 3; ++y) {
            EXPECT_EQ(image.At(1, y), 0x70 | c.dx) << "row " << y;
            // Columns 1 and 2 both held 100. The slopes replace the heights in the same bytes, so
            // column 2 must be compared with the old height of column 1, not with the slope just
            // written there.
            EXPECT_EQ(image.At(2, y), kFlatSlopes) << "row " << y;
        }
    }
}

TEST_F(BumpSlopeMapTest, VerticalSlopesReadTheRowsReversed) {
    // Rows 0, 8, 24: output row y compares image rows h - y and h - 1 - y,
    // so row 1 sees 24 - 8 = 16 (dy 11) and row 2 sees 8 - 0 (dy 9).
    Heights image(2, 3, 0);
    for (int32_t x = 0; x < 2; ++x) {
        image.At(x, 1) = 8;
        image.At(x, 2) = 24;
    }
    ASSERT_TRUE(BuildBumpSlopeMap(image.d, kBumpStrength));
    EXPECT_EQ(image.At(1, 0), kFlatSlopes);
    // The vertical slope is the high nibble: 16 >> 2 = 4 and 4 + 7 = 0xB. Both columns are equal,
    // so the low nibble stays 7.
    EXPECT_EQ(image.At(1, 1), 0xB7);
    EXPECT_EQ(image.At(1, 2), 0x97);
}

TEST_F(BumpSlopeMapTest, ImagesThatAreNotEightBitStayAsTheyAre) {
    std::vector<uint8_t> bytes(16, 50);
    ImageDescriptor wide;
    // Four 32-bit pixels fill the 16 bytes exactly, so any write by the refused call would show in
    // the loop below.
    wide.Init(bytes.data(), 8, 2, 2, 32, 32, 4, 1, 0);
    EXPECT_FALSE(BuildBumpSlopeMap(wide, kBumpStrength));
    EXPECT_FALSE(BuildBumpSlopeMap(ImageDescriptor{}, kBumpStrength));
    for (uint8_t b : bytes) EXPECT_EQ(b, 50);
}

}  // namespace
