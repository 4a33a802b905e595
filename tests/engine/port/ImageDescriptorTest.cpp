/*
 * Checks the geometry an ImageDescriptor derives from pitch, size and orientation, and the calls
 * that build on it: bounds, layout comparison, row mirroring and scrolling. The pixel tests write
 * and read a small grid through PixelAddress, so one set of expected rows serves both top-down and
 * bottom-up memory. Case labels go into the failure messages to tell the table rows apart.
 */
#include "engine/port/ImageDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A width x height 8-bit image whose pixel (x, y) holds 10 y + x + 1.
struct ByteGrid {
    // d holds an address into this buffer, so it must have its full size before Init and may not
    // be resized afterwards.
    std::vector<uint8_t> memory;
    ImageDescriptor d;
    ByteGrid(int32_t width, int32_t height, int32_t pitch, int32_t topDown) {
        // Only pixels are overwritten below, so the bytes between the end of a row and the pitch
        // keep 0xEE and reveal a stray write.
        memory.assign(size_t(pitch) * size_t(height), 0xEE);
        d.Init(memory.data(), pitch, width, height, 8, 8, 1, topDown, 0);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) *d.PixelAddress(x, y) = uint8_t(10 * y + x + 1);
    }
    using Rows = std::vector<std::vector<int>>;
    // Reads through PixelAddress, so rows come back from top to bottom whatever their order in
    // memory.
    Rows Values() const {
        Rows rows(size_t(d.height));
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) rows[size_t(y)].push_back(*d.PixelAddress(x, y));
        return rows;
    }
};

TEST(ImageDescriptorTest, InitDerivesTheRowFieldsOfBothOrientations) {
    uint8_t memory[64] = {};
    struct Case {
        const char* label;
        int32_t pitch, width, height, depth, bytes, topDown;
        int64_t firstRowOffset;
        int32_t rowGap, rowBytes, rowStep, endOfRowSkip;
    };
    // With 3 pixels of 3 bytes a row takes 9 bytes and leaves a gap of 12 - 9 = 3. A bottom-up
    // loop that has passed those 9 bytes then adds 3 - 24 = -21, which makes -12 in total: one row
    // step.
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

// Derive acts only once valid is set: the first call leaves rowBytes at 0, the second gives 2
// pixels x 4 bytes = 8.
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
    // Four bytes are enough although five rows are described, because this test compares fields
    // and rectangles and reads no pixel.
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
    // Rectangles are left, top, right, bottom. Mirroring swaps the edges within the height of 5:
    // top = 5 - 3 = 2, bottom = 5 - 1 = 4. In the last case 5 - INT32_MIN leaves the 32-bit range
    // and wraps to INT32_MIN + 5.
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

TEST(ImageDescriptorTest, ScrollRectMovesOverlappingPixelsInEveryDirection) {
    using Rows = std::vector<std::vector<int>>;
    struct Case {
        const char* label;
        PortRect rect;
        int32_t dx, dy;
        // Pixels the move uncovers keep their old values, so they appear twice in some rows.
        Rows expected;
    };
    // The 4 x 4 grid before each move:
    //    1  2  3  4
    //   11 12 13 14
    //   21 22 23 24
    //   31 32 33 34
    const Case cases[] = {
        {"down by one: each row read before it is overwritten", {0, 0, 4, 3}, 0, 1,
         {{1, 2, 3, 4}, {1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 23, 24}}},
        {"up by one", {0, 1, 4, 4}, 0, -1,
         {{11, 12, 13, 14}, {21, 22, 23, 24}, {31, 32, 33, 34}, {31, 32, 33, 34}}},
        {"right by one, inside each row", {0, 0, 3, 4}, 1, 0,
         {{1, 1, 2, 3}, {11, 11, 12, 13}, {21, 21, 22, 23}, {31, 31, 32, 33}}},
        {"left by two", {2, 0, 4, 4}, -2, 0,
         {{3, 4, 3, 4}, {13, 14, 13, 14}, {23, 24, 23, 24}, {33, 34, 33, 34}}},
        {"whole image down-right: the part moved off is cut", {0, 0, 4, 4}, 1, 2,
         {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 1, 2, 3}, {31, 11, 12, 13}}},
        {"a rectangle partly outside the image", {-1, -1, 2, 2}, 2, 2,
         {{1, 2, 3, 4}, {11, 12, 13, 14}, {21, 22, 1, 2}, {31, 32, 11, 12}}},
    };
    // A move down goes to higher addresses in one orientation and to lower ones in the other, so
    // an overlap needs the opposite copy order while the visible result stays the same.
    for (int32_t topDown : {1, 0}) {
        for (const Case& c : cases) {
            ByteGrid grid(4, 4, 8, topDown);
            EXPECT_TRUE(grid.d.ScrollRect(&c.rect, c.dx, c.dy)) << c.label;
            EXPECT_EQ(grid.Values(), c.expected) << c.label << (topDown ? " (top-down)" : " (bottom-up)");
            for (int32_t y = 0; y < 4; ++y)
                EXPECT_EQ(grid.memory[size_t(y) * 8 + 4], 0xEE) << c.label << ": the row gap is untouched";
        }
    }
}

// A false result must leave the pixels as they were. A zero offset still counts as success when
// the rectangle meets the image.
TEST(ImageDescriptorTest, ScrollRectRefusesWhatLeavesNothingToMove) {
    ByteGrid grid(4, 4, 4, 1);
    const ByteGrid::Rows before = grid.Values();
    const PortRect outside{10, 10, 12, 12};
    const PortRect whole{0, 0, 4, 4};
    EXPECT_FALSE(grid.d.ScrollRect(&outside, 0, 0)) << "a rectangle outside the image";
    EXPECT_FALSE(grid.d.ScrollRect(&whole, 4, 0)) << "moved wholly off the image";
    EXPECT_FALSE(grid.d.ScrollRect(nullptr, 0, INT32_MIN)) << "a hostile offset";
    EXPECT_FALSE(grid.d.ScrollRect(nullptr, INT32_MAX, INT32_MAX));
    EXPECT_EQ(grid.Values(), before);
    EXPECT_TRUE(grid.d.ScrollRect(nullptr, 0, 0)) << "a null rectangle is the whole image";
    EXPECT_EQ(grid.Values(), before);
    ImageDescriptor invalid;
    EXPECT_FALSE(invalid.ScrollRect(nullptr, 1, 1));
}
