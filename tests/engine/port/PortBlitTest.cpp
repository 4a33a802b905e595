/*
 * Checks the drawing routines by copying small images into a memory surface and reading single
 * pixels back. StretchImageBits draws from an image descriptor in memory, and StretchRectBlt and
 * StretchRectBltWithin copy between device contexts or inside one. In all of them the destination
 * rectangle comes before the source rectangle. The last test covers SumBytes, a checksum over
 * words and tail bytes that needs no surface.
 */
#include "engine/port/PortBlit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Gdi.h"

namespace {

// Gives each test a fresh 8 by 4 target. Every context made by MakeSurface is kept in contexts_,
// so TearDown deletes the extra sources of a test too.
class PortBlitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        target_ = MakeSurface(8, 4, &targetBitmap_);
    }
    void TearDown() override {
        for (HDC context : contexts_) DeleteDC(context);
        ResetAllProcessState();
    }

    // A memory DC drawing into a zeroed 32-bit top-down DIB section.
    HDC MakeSurface(int32_t width, int32_t height, HBITMAP* bitmap) {
        BITMAPINFO info;
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the rows run from the top down, so y = 0 is the first row in
        // memory.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        *bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC context = CreateCompatibleDC(nullptr);
        // Until a bitmap is selected, a new memory context has just a one-pixel monochrome
        // surface, so nothing useful could be drawn or read back.
        SelectObject(context, *bitmap);
        contexts_.push_back(context);
        return context;
    }
    // The target's pixel as 0x00RRGGBB.
    uint32_t At(int32_t x, int32_t y) const {
        // A COLORREF keeps red in its lowest byte, so red and blue change places to give
        // 0x00RRGGBB, the order in which the tests write their values.
        const COLORREF c = GetPixel(target_, x, y);
        return uint32_t{GetRValue(c)} << 16 | uint32_t{GetGValue(c)} << 8 | GetBValue(c);
    }

    HDC target_ = nullptr;
    HBITMAP targetBitmap_ = nullptr;
    std::vector<HDC> contexts_;
};

// A 32-bit image of rows of 0x00RRGGBB values, in memory order.
struct Image32 {
    // The descriptor points into this vector's storage. The vector must not be resized, and the
    // image must stay alive while its descriptor is in use.
    std::vector<uint32_t> pixels;
    ImageDescriptor descriptor;
    Image32(int32_t width, std::vector<uint32_t> values, bool topDown) : pixels(std::move(values)) {
        // The height follows from the number of values, which must be a multiple of the width: 4
        // values at width 2 make 2 rows. It is counted from pixels because values has already been
        // moved from.
        const auto height = static_cast<int32_t>(pixels.size()) / width;
        descriptor.Init(reinterpret_cast<uint8_t*>(pixels.data()), width * 4, width, height, 32, 32, 4,
                        topDown ? 1 : 0, 0);
    }
};

TEST_F(PortBlitTest, SixteenBitFormatsDrawThroughTheirColourMasks) {
    struct Case {
        int32_t format;
        uint32_t red, green, blue;  // field widths
    };
    // Blue lies lowest, green next, red highest.
    const Case cases[] = {{9, 5, 5, 5}, {10, 6, 5, 5}, {11, 5, 5, 6}, {12, 5, 6, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Makes a field with all its bits set: width 5 at shift 10 gives 0x7C00, and format 10's
        // red, width 6 at the same shift, gives 0xFC00.
        const auto field = [](uint32_t width, uint32_t shift) { return ((1u << width) - 1) << shift; };
        // A full field reads as its bits moved to the top of 8 (the
        // stand-in widens by shifting).
        const auto full = [](uint32_t width) { return ((1u << width) - 1) << (8 - width); };
        uint16_t pixels[4] = {
            static_cast<uint16_t>(field(c.red, c.green + c.blue)),
            static_cast<uint16_t>(field(c.green, c.blue)),
            static_cast<uint16_t>(field(c.blue, 0)),
            // The top bit of red alone: lost or spilled by a mask of the
            // wrong width (format 10's bit 15 is outside the 5, 5, 5 masks).
            static_cast<uint16_t>(1u << (c.red + c.green + c.blue - 1)),
        };
        ImageDescriptor image;
        image.Init(reinterpret_cast<uint8_t*>(pixels), 8, 4, 1, 16, 16, 2, 1, c.format);
        const PortRect whole{0, 0, 4, 1};
        ASSERT_TRUE(StretchImageBits(target_, &image, &whole, &whole));
        // A full 5-bit field reads 31 << 3 = 0xF8 and a full 6-bit one 63 << 2 = 0xFC, so a mask
        // of the wrong width changes the value.
        EXPECT_EQ(At(0, 0), full(c.red) << 16);
        EXPECT_EQ(At(1, 0), full(c.green) << 8);
        EXPECT_EQ(At(2, 0), full(c.blue));
        // The top bit of red lands on bit 7 at either width, 16 << 3 = 32 << 2 = 0x80, so one
        // value serves all four formats.
        EXPECT_EQ(At(3, 0), 0x800000u);
    }
}

TEST_F(PortBlitTest, RowsAreTakenFromTheDisplayedTopWhateverTheOrientation) {
    // Memory rows: A then B. Top-down, A is displayed on top; bottom-up, B.
    constexpr uint32_t A = 0x112233, B = 0x445566;
    for (const bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        Image32 image(1, {A, B}, topDown);
        const PortRect whole{0, 0, 1, 2};
        ASSERT_TRUE(StretchImageBits(target_, &image.descriptor, &whole, &whole));
        EXPECT_EQ(At(0, 0), topDown ? A : B);
        EXPECT_EQ(At(0, 1), topDown ? B : A);
        // The displayed top row alone, drawn one row lower.
        const PortRect top{0, 0, 1, 1};
        // The order is left, top, right, bottom, so this is the pixel in column 0 of row 1.
        const PortRect lower{0, 1, 1, 2};
        // The target still holds the other row at this place from the first draw, so the check
        // below fails if this call draws nothing.
        ASSERT_TRUE(StretchImageBits(target_, &image.descriptor, &lower, &top));
        EXPECT_EQ(At(0, 1), topDown ? A : B);
    }
}

TEST_F(PortBlitTest, ClippingAgainstTheImage) {
    // Two columns by two rows: AA and BB on top, CC and DD below.
    Image32 image(2, {0x0000AA, 0x0000BB, 0x0000CC, 0x0000DD}, true);
    struct Case {
        const char* label;
        PortRect source, destination;
        bool drawn;
    };
    // In the last row the source covers columns 1 and 2, but the image ends after column 1. The
    // destination shrinks with it to column 0, which receives BB and DD, and column 1 must stay
    // black instead of the column being stretched over both.
    const Case cases[] = {
        {"wholly outside", {5, 5, 7, 7}, {0, 0, 2, 2}, false},
        {"empty source", {1, 1, 1, 2}, {0, 0, 2, 2}, false},
        {"half outside: the right column lands at the left", {1, 0, 3, 2}, {0, 0, 2, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The target is painted black before each row, because leftover pixels could pass for
        // drawn ones.
        RECT all{0, 0, 8, 4};
        HBRUSH black = CreateSolidBrush(0);
        FillRect(target_, &all, black);
        DeleteObject(black);
        // Having nothing to draw counts as success, so the pixels below tell the two outcomes
        // apart.
        EXPECT_TRUE(StretchImageBits(target_, &image.descriptor, &c.destination, &c.source));
        EXPECT_EQ(At(0, 0), c.drawn ? 0x0000BBu : 0u);
        EXPECT_EQ(At(0, 1), c.drawn ? 0x0000DDu : 0u);
        EXPECT_EQ(At(1, 0), 0u) << "nothing beyond the clipped destination";
    }
}

TEST_F(PortBlitTest, ImagesBelowEightBitsPerPixelAndNullArgumentsAreRefused) {
    uint8_t pixels[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ImageDescriptor image;
    image.Init(pixels, 4, 8, 1, 4, 4, 0, 1, 0);
    const PortRect whole{0, 0, 8, 1};
    EXPECT_FALSE(StretchImageBits(target_, &image, &whole, &whole)) << "no whole bytes per pixel: no width";
    EXPECT_EQ(At(0, 0), 0u);
    // A valid image, so the refusals that follow come from the null argument alone.
    Image32 ok(1, {1}, true);
    EXPECT_FALSE(StretchImageBits(nullptr, &ok.descriptor, &whole, &whole));
    EXPECT_FALSE(StretchImageBits(target_, nullptr, &whole, &whole));
    EXPECT_FALSE(StretchImageBits(target_, &ok.descriptor, nullptr, &whole));
}

TEST_F(PortBlitTest, StretchedCopiesBetweenAndWithinContexts) {
    HBITMAP sourceBitmap = nullptr;
    HDC source = MakeSurface(2, 2, &sourceBitmap);
    // One coloured pixel in a zeroed source shows exactly which source pixel a target pixel was
    // taken from.
    SetPixel(source, 1, 1, RGB(0x12, 0x34, 0x56));
    const PortRect from{0, 0, 2, 2};
    const PortRect to{0, 0, 4, 4};
    ASSERT_TRUE(StretchRectBlt(target_, source, &to, &from));
    EXPECT_EQ(At(3, 3), 0x123456u) << "doubled: target pixel 3 samples source pixel 1";
    EXPECT_EQ(At(1, 1), 0u);
    const PortRect corner{3, 3, 4, 4};
    const PortRect elsewhere{6, 0, 8, 2};
    // Enlarges the pixel just drawn at (3, 3) to two by two at the upper right, away from its
    // source, and reads the far corner of the copy.
    ASSERT_TRUE(StretchRectBltWithin(target_, &elsewhere, &corner));
    EXPECT_EQ(At(7, 1), 0x123456u);
    EXPECT_FALSE(StretchRectBlt(nullptr, source, &to, &from));
    EXPECT_FALSE(StretchRectBlt(target_, nullptr, &to, &from));
    EXPECT_FALSE(StretchRectBlt(target_, source, nullptr, &from));
    EXPECT_FALSE(StretchRectBltWithin(target_, &to, nullptr));
}

TEST(SumBytes, WordsAndTailBytesWithTheirPositions) {
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        uint32_t sum;
    };
    // Whole 4-byte words come first, low byte first, and each adds its value plus the number of
    // words after it. The bytes left over do the same among themselves, as signed values, and the
    // sum wraps at 32 bits. So 0x80 alone is -128, which reads as 0xFFFFFF80.
    const Case cases[] = {
        // r = 3: 1 + 2, 2 + 1, 3 + 0.
        {"three tail bytes", {1, 2, 3}, 9},
        // n = 2: word 0 is 1 + 1, word 1 is 2 + 0.
        {"whole words", {1, 0, 0, 0, 2, 0, 0, 0}, 4},
        // 0xFFFFFFFF + 1 wraps to 0, then 0xFFFFFFFF + 0.
        {"wrap-around", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
        // A tail byte is signed: 1 + 0 from the word, then -1 + 0.
        {"signed tail", {1, 0, 0, 0, 0xFF}, 0},
        {"one negative byte", {0x80}, 0xFFFFFF80},
        {"empty", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SumBytes(c.bytes.data(), c.bytes.size()), c.sum);
    }
    // A null pointer gives 0 even with a length that is not zero, so the length must not be used
    // before the pointer is tested.
    EXPECT_EQ(SumBytes(nullptr, 4), 0u);
}

}  // namespace
