/*
 * Checks the GDI calls of the platform layer, from pixel copies and stretches to handle ownership,
 * 16-bit colours, section limits, object records and brushes. Layout builds a bitmap header, and
 * SectionDC turns one into a 32-bit section selected into a memory DC, so a test can write source
 * pixels and read results directly through the section's memory. Tests of the window surface draw
 * through GetDC(nullptr) and read back with Win32SurfacePixel. Several tests run a table of cases
 * and print the label of the row that fails.
 */
#include "platform/win32/Win32Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

// A BITMAPINFO with room for three masks or a 256-entry colour table.
struct InfoBlock {
    // The header must stay first with the tail directly behind it: Info() passes the whole block
    // off as a BITMAPINFO, whose masks or colour table begin right after the 40-byte header.
    BITMAPINFOHEADER header;
    uint32_t tail[256] = {};

    BITMAPINFO* Info() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A positive height describes a bottom-up image and a negative one a top-down image. Compression
// is not set here, so a test that needs a particular one stores it in the returned block.
InfoBlock Layout(int32_t width, int32_t height, uint16_t bits) {
    InfoBlock block;
    block.header.biSize = 40;
    block.header.biWidth = width;
    block.header.biHeight = height;
    block.header.biPlanes = 1;
    block.header.biBitCount = bits;
    return block;
}

class Win32GdiTest : public Win32UserTest {
protected:
    // A 32-bit section selected into a new memory DC.
    HDC SectionDC(int32_t width, int32_t height, uint32_t** pixels, HBITMAP* bitmap = nullptr) {
        InfoBlock info = Layout(width, height, 32);
        void* bits = nullptr;
        // With no file mapping given, the section allocates its own pixels and stores their
        // address in bits.
        HBITMAP b = CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(b, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        // Drawing through the DC lands in *pixels only while the section is selected. At 32 bits a
        // row has no padding, so pixel (x, y) of memory row y is at index y x width + x.
        SelectObject(dc, b);
        *pixels = static_cast<uint32_t*>(bits);
        if (bitmap) *bitmap = b;
        return dc;
    }
};

// Both images are one row high, so the array index is the x coordinate. The division rounds down:
// "three onto five" samples 1 + i x 3 / 5, which is 1, 1, 2, 2, 3 for i = 0 to 4, and so gives 20,
// 20, 30, 30, 40.
TEST_F(Win32GdiTest, StretchBltSamplesTheNearestSourcePixel) {
    // Source: a top-down 4 x 1 row 10, 20, 30, 40 (blue values).
    uint32_t *src = nullptr, *dst = nullptr;
    HDC source = SectionDC(4, -1, &src);
    for (uint32_t i = 0; i < 4; ++i) src[i] = (i + 1) * 10;
    HDC destination = SectionDC(8, -1, &dst);
    struct Case {
        const char* label;
        int32_t width, sourceX, sourceWidth;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        // Destination pixel i takes source pixel sourceX + i x sourceWidth / width.
        {"doubling", 8, 0, 4, {10, 10, 20, 20, 30, 30, 40, 40}},
        {"halving", 2, 0, 4, {10, 30, 0, 0, 0, 0, 0, 0}},
        {"three onto five", 5, 1, 3, {20, 20, 30, 30, 40, 0, 0, 0}},
        {"same size copy", 4, 0, 4, {10, 20, 30, 40, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The destination is 8 pixels wide in each case, so clearing it first shows that nothing
        // past c.width is written: halving fills two pixels and leaves six zeros.
        std::memset(dst, 0, 8 * 4);
        // COLORONCOLOR drops surplus source pixels instead of combining them, which is what the
        // expected values assume. A new DC starts in BLACKONWHITE.
        SetStretchBltMode(destination, COLORONCOLOR);
        EXPECT_TRUE(StretchBlt(destination, 0, 0, c.width, 1, source, c.sourceX, 0, c.sourceWidth, 1, SRCCOPY))
            << c.label;
        EXPECT_EQ(std::vector<uint32_t>(dst, dst + 8), c.expected) << c.label;
    }
    // An empty extent or another raster operation is reported as a failure, unlike a rectangle
    // that is merely clipped away, which the next test expects to succeed.
    EXPECT_FALSE(StretchBlt(destination, 0, 0, 0, 1, source, 0, 0, 4, 1, SRCCOPY)) << "empty extent";
    EXPECT_FALSE(StretchBlt(destination, 0, 0, 4, 1, source, 0, 0, 4, 1, 0x00EE0086)) << "only SRCCOPY";
}

// Clipping has to come before the pixel loop. The large rectangle runs from -1,000,000,000 to
// 1,000,000,000 on both axes, so it covers the 2 x 2 surface, and walking it in full would take 4
// x 10^18 steps. A copy that clips to nothing still returns TRUE.
TEST_F(Win32GdiTest, HostileRectanglesOnlyVisitTheSurface) {
    uint32_t *src = nullptr, *dst = nullptr;
    HDC source = SectionDC(2, 2, &src);
    HDC destination = SectionDC(2, 2, &dst);
    src[0] = 0x123456;
    // Two billion pixels a side: only the 4 visible ones are visited.
    EXPECT_TRUE(StretchBlt(destination, -1000000000, -1000000000, 2000000000, 2000000000, source, 0, 0, 2, 2,
                           SRCCOPY));
    EXPECT_TRUE(BitBlt(destination, 5, 5, 2, 2, source, 0, 0, SRCCOPY)) << "wholly outside: nothing drawn";
    EXPECT_TRUE(BitBlt(destination, 0, 0, 2, 2, source, -7, 99, SRCCOPY)) << "source outside: nothing read";
}

// Paints reds 10, 20, 30 down column 0 of a 2 x 3 bitmap, then reads the rows back in both
// orientations and from a later start scan.
TEST_F(Win32GdiTest, GetDIBitsOrdersRowsByTheRequestedOrientation) {
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 3);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ stock = SelectObject(dc, bitmap);
    for (int32_t y = 0; y < 3; ++y) SetPixel(dc, 0, y, RGB(uint8_t(10 * (y + 1)), 0, 0));
    // Windows asks that a bitmap not be selected into a DC while GetDIBits reads it. Putting the
    // stock bitmap back also lets the DeleteObject at the end succeed, since a selected bitmap is
    // refused.
    SelectObject(dc, stock);
    struct Case {
        const char* label;
        int32_t height;
        uint32_t first, count;
        std::vector<uint32_t> reds;  // column 0 of each row written
        int32_t copied;
    };
    // In the last case scans count from the bottom. Starting at scan 1 leaves 3 - 1 = 2 of the 5
    // rows asked for: displayed rows 1 and 0, with reds 20 and 10. The third output row keeps its
    // zero.
    const Case cases[] = {
        {"bottom-up: row 0 is the bottom", 3, 0, 3, {30, 20, 10}, 3},
        {"top-down: row 0 is the top", -3, 0, 3, {10, 20, 30}, 3},
        {"bottom-up from scan 1", 3, 1, 5, {20, 10, 0}, 2},
    };
    for (const Case& c : cases) {
        InfoBlock info = Layout(2, c.height, 32);
        std::vector<uint32_t> out(6, 0);
        EXPECT_EQ(GetDIBits(dc, bitmap, c.first, c.count, out.data(), info.Info(), DIB_RGB_COLORS), c.copied)
            << c.label;
        std::vector<uint32_t> reds;
        // Output rows are 2 pixels wide, so column 0 of a row is at index row x 2. A 32-bit DIB
        // pixel holds red in bits 16 to 23, whereas the COLORREF given to SetPixel holds it in the
        // low byte.
        for (int row = 0; row < 3; ++row) reds.push_back((out[size_t(row) * 2] >> 16) & 0xFF);
        EXPECT_EQ(reds, c.reds) << c.label;
    }
    // A header whose width differs from the bitmap's 2 is refused with 0 rows; no rescaling takes
    // place.
    InfoBlock wrongWidth = Layout(3, 3, 32);
    std::vector<uint32_t> out(9);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, 3, out.data(), wrongWidth.Info(), DIB_RGB_COLORS), 0);
    DeleteDC(dc);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

// Takes one bitmap and two DCs through the ownership rules, checking the counters on the way. The
// counts are absolute, so the test needs to start with no memory DCs left over from another test.
TEST_F(Win32GdiTest, DeviceContextsAndBitmapsAreCountedAndOwned) {
    EXPECT_EQ(Win32MemoryDCCount(), 0);
    HDC first = CreateCompatibleDC(nullptr);
    HDC second = CreateCompatibleDC(first);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Win32MemoryDCCount(), 2);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 4, 4);
    // Only the bitmap made here counts; the stock bitmaps that the two new DCs hold are not in the
    // total.
    EXPECT_EQ(Win32BitmapCount(), 1);
    HGDIOBJ stock = SelectObject(first, bitmap);
    EXPECT_NE(stock, nullptr) << "a new DC holds the stock bitmap";
    EXPECT_EQ(SelectObject(second, bitmap), nullptr) << "a bitmap lives in one DC at a time";
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    // Getting the bitmap back shows that the refused selection and the refused delete left it in
    // the first DC. From here on it is free to be deleted.
    EXPECT_EQ(SelectObject(first, stock), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "already gone";
    EXPECT_EQ(Win32BitmapCount(), 0);
    EXPECT_TRUE(DeleteObject(stock)) << "the stock bitmap is never deleted";
    EXPECT_TRUE(DeleteDC(first));
    EXPECT_FALSE(DeleteDC(first));
    HDC window = GetDC(nullptr);
    EXPECT_FALSE(DeleteDC(window)) << "a window DC is released, not deleted";
    EXPECT_EQ(ReleaseDC(nullptr, window), 1);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_EQ(Win32MemoryDCCount(), 0);
    // With 1, the next creation returns null, as a caller would see when no DC can be made.
    Win32FailMemoryDCs(1);
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
}

// SetStretchBltMode returns the former mode, or 0 for a value it rejects, and a rejected value
// leaves the current mode in place. A deleted DC also answers 0, which is not a stretch mode.
TEST_F(Win32GdiTest, StretchModesBelongToTheDC) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    EXPECT_EQ(SetStretchBltMode(dc, 9), 0);
    EXPECT_EQ(GetStretchBltMode(dc), COLORONCOLOR);
    DeleteDC(dc);
    EXPECT_EQ(GetStretchBltMode(dc), 0);
}

TEST_F(Win32GdiTest, SixteenBitCompatibleBitmapsQuantiseToTheScreenLayout) {
    Win32SetScreenBitsPerPixel(16);
    struct Case {
        const char* label;
        int32_t r, g, b;
        COLORREF in, out;
    };
    // The dropped low bits come back as zeros, not as copies of the high bits, so white reads as
    // 0xF8 in a 5-bit channel (31 << 3) and 0xFC in a 6-bit one (63 << 2).
    const Case cases[] = {
        // Each channel keeps its top bits: 0x0F in 5 bits is 1 << 3 = 0x08; in 6 bits 3 << 2 = 0x0C.
        {"5-5-5", 5, 5, 5, RGB(0x0F, 0x0F, 0x0F), RGB(0x08, 0x08, 0x08)},
        {"5-6-5", 5, 6, 5, RGB(0x0F, 0x0F, 0x0F), RGB(0x08, 0x0C, 0x08)},
        {"5-5-6", 5, 5, 6, RGB(0x0F, 0x0F, 0x0F), RGB(0x08, 0x08, 0x0C)},
        {"6-5-5", 6, 5, 5, RGB(0x0F, 0x0F, 0x0F), RGB(0x0C, 0x08, 0x08)},
        {"full white survives", 5, 6, 5, RGB(0xFF, 0xFF, 0xFF), RGB(0xF8, 0xFC, 0xF8)},
    };
    for (const Case& c : cases) {
        Win32SetScreen16BitLayout(c.r, c.g, c.b);
        HDC dc = CreateCompatibleDC(nullptr);
        // The DC still holds its stock bitmap at this point, yet the new bitmap is expected to
        // follow the screen's depth and channel widths. That is why the layout is set before each
        // creation.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
        HGDIOBJ stock = SelectObject(dc, bitmap);
        // SetPixel returns the colour that was stored, not the one asked for, so it has to agree
        // with GetPixel. Coordinates just outside the 2 x 2 bitmap give CLR_INVALID for reading
        // and writing alike.
        EXPECT_EQ(SetPixel(dc, 1, 1, c.in), c.out) << c.label;
        EXPECT_EQ(GetPixel(dc, 1, 1), c.out) << c.label;
        EXPECT_EQ(GetPixel(dc, 2, 1), CLR_INVALID) << c.label;
        EXPECT_EQ(SetPixel(dc, -1, 0, c.in), CLR_INVALID) << c.label;
        SelectObject(dc, stock);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
}

TEST_F(Win32GdiTest, SectionsRefuseLayoutsAndSizesTheyCannotHold) {
    struct Case {
        const char* label;
        int32_t width, height;
        uint16_t bits;
        uint32_t compression;
    };
    // The last two rows guard the arithmetic. 65536 x 65536 x 4 is 2^34 bytes, which wraps to 0 in
    // 32 bits, and INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be
    // negated as a top-down height.
    const Case cases[] = {
        {"zero width", 0, 4, 32, BI_RGB},
        {"zero height", 4, 0, 32, BI_RGB},
        {"depth 7", 4, 4, 7, BI_RGB},
        {"bit fields at 24", 4, 4, 24, BI_BITFIELDS},
        {"run-length", 4, 4, 8, 1},
        {"bytes past the limit", 65536, 65536, 32, BI_RGB},
        {"the most negative height", 4, INT32_MIN, 32, BI_RGB},
    };
    for (const Case& c : cases) {
        InfoBlock info = Layout(c.width, c.height, c.bits);
        info.header.biCompression = c.compression;
        // Starts as a non-null address so that the check below proves a failing call clears it.
        void* bits = &info;
        EXPECT_EQ(CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.label;
        EXPECT_EQ(bits, nullptr) << c.label;
    }
    // 70000 x 70000 is 4,900,000,000 pixels, more than 32 bits can count.
    EXPECT_EQ(CreateCompatibleBitmap(CreateCompatibleDC(nullptr), 70000, 70000), nullptr);
}

TEST_F(Win32GdiTest, GetObjectAnswersTheNativeRecords) {
    InfoBlock info = Layout(3, -2, 16);
    info.header.biCompression = BI_BITFIELDS;
    // With BI_BITFIELDS the red, green and blue masks follow the header. These give red 5 bits,
    // green 6 and blue 5.
    info.tail[0] = 0xF800;
    info.tail[1] = 0x07E0;
    info.tail[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // A null buffer asks for the size of the record instead of the record itself.
    EXPECT_EQ(GetObjectA(section, 0, nullptr), int32_t(sizeof(DIBSECTION)));
    DIBSECTION record;
    ASSERT_EQ(GetObjectA(section, sizeof record, &record), int32_t(sizeof(DIBSECTION)));
    EXPECT_EQ(record.dsBm.bmWidth, 3);
    EXPECT_EQ(record.dsBm.bmHeight, 2);
    EXPECT_EQ(record.dsBm.bmWidthBytes, 8) << "3 x 2 bytes rounded up to 4";
    EXPECT_EQ(record.dsBm.bmBits, bits);
    // The BITMAP part reports the height as positive 2, while the header keeps the sign, so only
    // the header tells that the section is top-down. The image size is 2 rows of 8 bytes, 16.
    EXPECT_EQ(record.dsBmih.biHeight, -2);
    EXPECT_EQ(record.dsBmih.biSizeImage, 16u);
    EXPECT_EQ(record.dsBitfields[1], 0x07E0u);
    BITMAP small;
    // A buffer the size of a BITMAP receives just that leading part of the record. Four bytes hold
    // neither record, and the answer is 0.
    EXPECT_EQ(GetObjectA(section, sizeof small, &small), int32_t(sizeof(BITMAP)));
    EXPECT_EQ(small.bmBitsPixel, 16);
    EXPECT_EQ(GetObjectA(section, 4, &small), 0);
    EXPECT_EQ(GetObjectA(&info, sizeof record, &record), 0) << "not a GDI object";
}

TEST_F(Win32GdiTest, WindowDCsDrawIntoTheWindowSurface) {
    // A bottom-up 2 x 2 image: memory row 0 (the bottom) is 1, 2; row 1 is 3, 4.
    InfoBlock info = Layout(2, 2, 32);
    const uint32_t pixels[4] = {1, 2, 3, 4};
    HDC screen = GetDC(nullptr);
    // Displayed row 20 is memory row 1, so (10, 20) shows 3. Displayed row 21 is memory row 0, so
    // (11, 21) shows its second pixel, 2.
    ASSERT_EQ(StretchDIBits(screen, 10, 20, 2, 2, 0, 0, 2, 2, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(Win32SurfacePixel(nullptr, 10, 20), 3u) << "displayed top row";
    EXPECT_EQ(Win32SurfacePixel(nullptr, 11, 21), 2u);
    // The source rectangle of a bottom-up image counts from its bottom: (0, 0, 1, 1) is the bottom-left pixel.
    ASSERT_EQ(StretchDIBits(screen, 0, 0, 1, 1, 0, 0, 1, 1, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(Win32SurfacePixel(nullptr, 0, 0), 1u);
    // DrawDibDraw counts from the top-left.
    HDRAWDIB drawDib = DrawDibOpen();
    EXPECT_TRUE(DrawDibDraw(drawDib, screen, 0, 0, 1, 1, &info.header, pixels, 0, 0, 1, 1, DDF_BACKGROUNDPAL));
    EXPECT_EQ(Win32SurfacePixel(nullptr, 0, 0), 3u);
    DrawDibClose(drawDib);
    EXPECT_FALSE(DrawDibDraw(drawDib, screen, 0, 0, 1, 1, &info.header, pixels, 0, 0, 1, 1, 0)) << "closed";
    ReleaseDC(nullptr, screen);
    // The released handle is used on purpose: it must copy 0 scan lines.
    EXPECT_EQ(StretchDIBits(screen, 0, 0, 1, 1, 0, 0, 1, 1, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY), 0)
        << "released";
}

TEST_F(Win32GdiTest, StretchDIBitsCountsSourceScanLines) {
    // The result is the number of source scan lines copied, whatever the
    // destination height: callers compare it with the source's height.
    InfoBlock info = Layout(2, 3, 32);
    const uint32_t pixels[6] = {1, 2, 3, 4, 5, 6};
    HDC screen = GetDC(nullptr);
    struct Case {
        const char* label;
        int32_t height, sourceY, sourceHeight, result;
    };
    // The result equals sourceHeight whenever something is drawn, so two rows stretched to 5 still
    // count 2. If either height is zero, nothing is copied and the result is 0.
    const Case cases[] = {
        {"same size", 3, 0, 3, 3},
        {"stretched to 9 rows", 9, 0, 3, 3},
        {"shrunk to 1 row", 1, 0, 3, 3},
        {"two source rows stretched to 5", 5, 1, 2, 2},
        {"no source rows", 4, 0, 0, 0},
        {"no destination rows", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(StretchDIBits(screen, 0, 0, 2, c.height, 0, c.sourceY, 2, c.sourceHeight, pixels, info.Info(),
                                DIB_RGB_COLORS, SRCCOPY),
                  c.result);
    }
    // Stretched 3 rows to 6: each source row twice, the top row (memory row
    // 2: 5, 6) first.
    ASSERT_EQ(StretchDIBits(screen, 0, 0, 2, 6, 0, 0, 2, 3, pixels, info.Info(), DIB_RGB_COLORS, SRCCOPY), 3);
    // Displayed row y takes image row y x 3 / 6 from the top: 0, 0, 1, 1, 2, 2. Those are memory
    // rows 2, 2, 1, 1, 0, 0, whose first pixels are 5, 5, 3, 3, 1, 1.
    const uint32_t column[6] = {5, 5, 3, 3, 1, 1};
    for (int32_t y = 0; y < 6; ++y) EXPECT_EQ(Win32SurfacePixel(nullptr, 0, y), column[y]) << y;
    ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

TEST_F(Win32GdiTest, BrushesFillClippedRectanglesAndDeleteOnce) {
    uint32_t* pixels = nullptr;
    HDC dc = SectionDC(4, 3, &pixels);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_NE(red, nullptr);
    // The top edge is 1, so row 0 keeps the black of a fresh section while rows 1 and 2 turn red
    // across their full width.
    const RECT hostile{-1000000, 1, 1000000, 1000000};  // only the surface is visited
    ASSERT_TRUE(FillRect(dc, &hostile, red));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel(dc, x, y), y == 0 ? RGB(0, 0, 0) : RGB(255, 0, 0)) << x << y;
    EXPECT_FALSE(FillRect(dc, nullptr, red));
    EXPECT_FALSE(FillRect(nullptr, &hostile, red));
    EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255)) << "white at first";
    // SetBkColor returns the former colour, and CLR_INVALID when there is no DC.
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetBkColor(nullptr, 0), CLR_INVALID);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red)) << "gone";
    EXPECT_FALSE(FillRect(dc, &hostile, red)) << "a deleted brush fills nothing";
    DeleteDC(dc);
}

}  // namespace
