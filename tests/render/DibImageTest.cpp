/*
 * Builds device-independent bitmaps in the ways DibImage offers (blank, from a resource, through a
 * loader callback, from a window or DC, as a copy) and checks their layout, pixel access and
 * drawing. A recurring point is the difference between displayed rows, which GetPixel and SetPixel
 * count from the top, and memory rows, which a bottom-up image stores in reverse. Screen depth,
 * module resources and forced failures are process-wide settings, so a test sets them before it
 * constructs the image that should meet them. After each test the counts of sections and memory
 * DCs must be back at zero.
 */
#include "render/image/DibImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32DrawDib.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32Window.h"
#include "tests/render/RenderTestSupport.h"

namespace {

class DibImageTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    // The images are locals of the test body, so their destructors have already run here. The
    // counts are read before the reset, while anything left behind can still be seen.
    void TearDown() override {
        EXPECT_EQ(Win32BitmapCount(), 0) << "every section was deleted";
        EXPECT_EQ(Win32MemoryDCCount(), 0) << "every memory DC was deleted";
        ResetAllProcessState();
    }

    // A plain top-level window whose client area is width x height.
    static HWND Window(int32_t width, int32_t height) {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "DibTest";
        RegisterClassA(&windowClass);
        return CreateWindowExA(0, "DibTest", "", 0, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
    }
};

// Bytes of a bitmap: a 14-byte file header (when whole), the 40-byte
// header, colours entries of 4 bytes and the pixel rows given.
std::vector<uint8_t> BitmapBytes(bool whole, int32_t width, int32_t height, uint16_t bits,
                                 const std::vector<uint8_t>& pixels, uint32_t colours = 0, uint32_t compression = 0) {
    std::vector<uint8_t> out;
    auto put = [&out](uint64_t value, int bytes) {
        // Writes the lowest byte first, the order in which bitmap files store their fields. A
        // negative height passed as uint32_t keeps its two's complement bits.
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    // The offset counts from the start of the output: 14 + 40 = 54 for a whole 24-bit file, and 54
    // + 4 x 256 = 1078 with a full colour table.
    const uint32_t pixelAt = (whole ? 14 : 0) + 40 + 4 * colours;
    if (whole) {
        put(0x4D42, 2);
        put(pixelAt + pixels.size(), 4);
        put(0, 4);
        put(pixelAt, 4);
    }
    put(40, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put(0, 4);  // size of the image
    put(0, 4);  // resolution
    put(0, 4);
    put(colours, 4);
    put(0, 4);
    for (uint32_t i = 0; i < colours; ++i) put(0x00808080, 4);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// 2 x 2, 24 bits, bottom-up: memory row 0 (the bottom) is blue 1 and 2,
// row 1 (the top) blue 3 and 4; rows padded to 8 bytes.
const std::vector<uint8_t> kPixels24 = {1, 10, 20, 2, 11, 21, 0, 0, 3, 12, 22, 4, 13, 23, 0, 0};

TEST_F(DibImageTest, CreateDescribesTheImage) {
    struct Case {
        const char* label;
        int32_t width, height, depth;
        uint8_t topDown;
        int32_t pitch, rowGap, rowStep, endOfRowSkip;
        int64_t firstRowOffset;
    };
    // endOfRowSkip leads from the end of one displayed row's pixels to the start of the next. For
    // 5 x 3 x 8 bottom-up a row ends 5 bytes after its start, and 5 + (3 - 16) = -8, which is one
    // pitch back.
    const Case cases[] = {
        // 300 x 3 = 900 bytes, already a multiple of 4; bottom-up: first row = pixels + (2 - 1) x 900.
        {"300 x 2 x 24 bottom-up", 300, 2, 24, 0, 900, 0, -900, -1800, 900},
        // 3 x 3 = 9 bytes rounded up to 12: gap 3; top-down skip = gap.
        {"3 x 1 x 24 top-down", 3, 1, 24, 1, 12, 3, 12, 3, 0},
        {"5 x 3 x 8 bottom-up", 5, 3, 8, 0, 8, 3, -8, 3 - 16, 16},
        {"2 x 2 x 32 top-down", 2, 2, 32, 1, 8, 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        DibImage image(c.width, c.height, c.depth, c.topDown, 0);
        ASSERT_TRUE(image.valid) << c.label;
        const ImageDescriptor& d = image.descriptor;
        EXPECT_EQ(d.pitch, c.pitch) << c.label;
        EXPECT_EQ(d.rowGap, c.rowGap) << c.label;
        EXPECT_EQ(image.rowGap, c.rowGap) << c.label;
        EXPECT_EQ(d.rowStep, c.rowStep) << c.label;
        EXPECT_EQ(d.endOfRowSkip, c.endOfRowSkip) << c.label;
        EXPECT_EQ(d.firstRow - d.pixels, c.firstRowOffset) << c.label;
        EXPECT_EQ(d.depth, c.depth) << c.label;
        EXPECT_EQ(d.IsTopDown(), c.topDown != 0) << c.label;
        // The sign of biHeight carries the orientation, negative meaning top-down, so it has to
        // agree with the descriptor.
        EXPECT_EQ(image.header->biHeight, c.topDown ? -c.height : c.height) << c.label;
        EXPECT_EQ(image.header->biSizeImage, uint32_t(c.pitch * c.height)) << c.label;
    }
    DibImage grey(2, 2, 8, 0, 0);
    EXPECT_EQ(grey.colourTable[0].rgbRed, 255) << "a descending grey ramp";
    EXPECT_EQ(grey.colourTable[255].rgbBlue, 0);
    // Without a section the pixels follow the 256 colour entries directly, in the same block as
    // the header.
    EXPECT_EQ(grey.bits, reinterpret_cast<uint8_t*>(grey.colourTable + 256));
}

TEST_F(DibImageTest, ScreenDepthProbesEachSixteenBitLayout) {
    // Depth 0 in the constructor asks for the screen's depth, so the screen has to be set up
    // before each image is made.
    Win32SetScreenBitsPerPixel(16);
    struct Case {
        int32_t r, g, b;
        int32_t code;
        uint32_t masks[3];
    };
    // The masks place red highest and blue lowest. In 6-5-5 the red mask is 63 << 10 = 0xFC00,
    // while in 5-6-5 it is 31 << 11 = 0xF800.
    const Case cases[] = {
        {5, 5, 5, kPixelFormat555, {0x7C00, 0x03E0, 0x001F}},
        {6, 5, 5, kPixelFormat655, {0xFC00, 0x03E0, 0x001F}},
        {5, 5, 6, kPixelFormat556, {0xF800, 0x07C0, 0x003F}},
        {5, 6, 5, kPixelFormat565, {0xF800, 0x07E0, 0x001F}},
    };
    for (const Case& c : cases) {
        Win32SetScreen16BitLayout(c.r, c.g, c.b);
        DibImage image(4, 4, 0, 0, 1);
        ASSERT_TRUE(image.valid) << c.code;
        EXPECT_EQ(image.header->biBitCount, 16) << c.code;
        EXPECT_EQ(image.header->biCompression, BI_BITFIELDS) << c.code;
        uint32_t masks[3];
        // With BI_BITFIELDS the three 32-bit masks stand where the colour table would begin, so
        // they are copied out of it as plain bytes.
        std::memcpy(masks, image.colourTable, sizeof masks);
        EXPECT_EQ(masks[0], c.masks[0]) << c.code;
        EXPECT_EQ(masks[1], c.masks[1]) << c.code;
        EXPECT_EQ(masks[2], c.masks[2]) << c.code;
        EXPECT_EQ(image.pixelFormat, c.code);
        EXPECT_EQ(image.descriptor.pixelFormat, c.code);
    }
    Win32SetScreen16BitLayout(4, 4, 4);
    DibImage odd(4, 4, 0, 0, 0);
    EXPECT_EQ(odd.pixelFormat, kPixelFormat555) << "an unknown layout is taken as 5-5-5";
    Win32FailMemoryDCs(1);
    // The screen really is 5-6-5 here, so a result of 5-5-5 can come only from the fallback after
    // the failed memory DC.
    Win32SetScreen16BitLayout(5, 6, 5);
    DibImage noProbe(4, 4, 0, 0, 0);
    EXPECT_EQ(noProbe.pixelFormat, kPixelFormat555) << "no probe DC: 5-5-5";
    Win32SetScreenBitsPerPixel(24);
    DibImage deep(4, 4, 0, 0, 0);
    EXPECT_EQ(deep.bitsPerPixel, 24);
    EXPECT_EQ(deep.pixelFormat, 0);
    Win32SetScreenDCAvailable(false);
    DibImage none(4, 4, 0, 0, 0);
    EXPECT_FALSE(none.valid) << "no screen DC: depth 0";
}

TEST_F(DibImageTest, SizesWhoseBytesCannotBeHadFailTheCreate) {
    struct Case {
        const char* label;
        int32_t width, height, depth;
        uint8_t section;
    };
    // In the first case the pitch alone is 0x40000000 x 4 = 2^32, which wraps to 0 in 32 bits and
    // would make the image look tiny. 30000 x 30000 x 4 = 3,600,000,000 fits an unsigned 32-bit
    // number but is above the signed limit of 2,147,483,647.
    const Case cases[] = {
        {"64-bit byte count", 0x40000000, 0x40000000, 32, 0},
        {"over 2 GiB without a section", 30000, 30000, 32, 0},
        {"over 2 GiB with a section", 30000, 30000, 32, 1},
        {"zero width", 0, 5, 32, 0},
        {"negative height", 5, -5, 32, 0},
        {"depth 7", 5, 5, 7, 0},
    };
    for (const Case& c : cases) {
        DibImage image(c.width, c.height, c.depth, 0, c.section);
        EXPECT_FALSE(image.valid) << c.label;
        // A failed create must leave no header block behind, not just a cleared valid flag.
        EXPECT_EQ(image.headerBlock, nullptr) << c.label;
    }
    Win32FailBitmaps(1);
    DibImage failedSection(4, 4, 32, 0, 1);
    EXPECT_FALSE(failedSection.valid);
}

TEST_F(DibImageTest, PixelsOutsideTheImageAreNeitherReadNorWritten) {
    DibImage image(3, 2, 32, 0, 0);
    const uint8_t colour[4] = {1, 2, 3, 4};
    ASSERT_TRUE(image.SetPixel(2, 0, colour));
    // Bottom-up: displayed row 0 is memory row 1.
    EXPECT_EQ(std::memcmp(image.bits + image.rowPitch + 8, colour, 4), 0);
    const std::vector<uint8_t> before(image.bits, image.bits + image.rowPitch * 2);
    struct Case {
        const char* label;
        int32_t x, y;
        bool plain;
        std::vector<uint8_t> clampedRead;  // the clamped form reads the nearest pixel
    };
    // Clamping moves each coordinate separately to the nearest edge: (3, 0) and (2, -1) both
    // become (2, 0), the coloured pixel. (0, 1000000) becomes (0, 1) and the most negative pair
    // (0, 0), which are still zero.
    const Case cases[] = {
        {"inside", 2, 0, true, {1, 2, 3, 4}},
        {"right of the image", 3, 0, false, {1, 2, 3, 4}},
        {"above", 2, -1, false, {1, 2, 3, 4}},
        {"far below", 0, 1000000, false, {0, 0, 0, 0}},
        {"most negative", INT32_MIN, INT32_MIN, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The 9s show that a refused GetPixel writes four zeros to the output instead of leaving
        // it alone.
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(image.GetPixel(c.x, c.y, out), c.plain) << c.label;
        if (!c.plain) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(4, 0)) << c.label;
        }
        // The inside case writes the colour that is already there, so the comparison with before
        // holds unless one of the other cases writes.
        EXPECT_EQ(image.SetPixel(c.x, c.y, colour), c.plain) << c.label;
        EXPECT_TRUE(image.GetPixelClamped(c.x, c.y, out)) << c.label;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), c.clampedRead) << c.label;
    }
    EXPECT_EQ(std::vector<uint8_t>(image.bits, image.bits + image.rowPitch * 2), before) << "nothing else written";
    DibImage rgb(1, 1, 24, 1, 0);
    uint8_t out[4];
    EXPECT_TRUE(rgb.GetPixel(0, 0, out));
    EXPECT_EQ(out[3], 255) << "3-byte pixels read alpha 255";
    DibImage grey(4, 4, 8, 1, 0);
    EXPECT_FALSE(grey.GetPixel(3, 3, out)) << "an 8-bit pixel is not read as three bytes";
    DibImage empty;
    // Clamping needs at least one pixel to fall back on, so an image that was never created fails
    // even here.
    EXPECT_FALSE(empty.GetPixelClamped(0, 0, out));
}

TEST_F(DibImageTest, ResourcesLoadIntoTheAskedDepthAndOrientation) {
    const std::vector<uint8_t> file = BitmapBytes(true, 2, 2, 24, kPixels24);
    // An "FDIB" resource holds a whole bitmap file with its 14-byte file header, while an
    // RT_BITMAP resource starts at the 40-byte header. The sixth constructor argument chooses
    // between them: 1 for "FDIB", 0 for RT_BITMAP.
    Win32SetModuleResource(nullptr, "FDIB", MakeIntResource(7), file.data(), uint32_t(file.size()));
    const std::vector<uint8_t> raw = BitmapBytes(false, 2, 2, 24, kPixels24);
    Win32SetModuleResource(nullptr, RT_BITMAP, MakeIntResource(8), raw.data(), uint32_t(raw.size()));

    DibImage image(nullptr, 7, 32, 1, 0, 1, nullptr, nullptr);
    ASSERT_TRUE(image.valid);
    EXPECT_EQ(image.bitsPerPixel, 32);
    EXPECT_TRUE(image.topDown);
    // Top-down 32-bit: memory row 0 is now the displayed top, blue 3 and 4, alpha 255.
    const std::vector<uint8_t> expected = {3, 12, 22, 255, 4, 13, 23, 255, 1, 10, 20, 255, 2, 11, 21, 255};
    EXPECT_EQ(std::vector<uint8_t>(image.bits, image.bits + 16), expected);

    // A depth or orientation of -1 keeps what the resource has. With no conversion the padding
    // bytes are compared as well.
    DibImage asStored(nullptr, 8, -1, -1, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(asStored.valid);
    EXPECT_EQ(asStored.bitsPerPixel, 24);
    EXPECT_FALSE(asStored.topDown);
    EXPECT_EQ(std::vector<uint8_t>(asStored.bits, asStored.bits + 16), kPixels24) << "same layout: copied as stored";

    DibImage back(nullptr, 8, 24, 1, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(back.valid) << "with a section";
    uint8_t out[4];
    back.GetPixel(0, 0, out);
    EXPECT_EQ(out[0], 3) << "top-left";
    back.Release();

    // Id 9 is registered under neither type, so the lookup itself fails.
    DibImage missing(nullptr, 9, -1, -1, 0, 1, nullptr, nullptr);
    EXPECT_FALSE(missing.valid);
}

TEST_F(DibImageTest, BrokenOrUnsupportedBitmapsFailTheLoad) {
    std::vector<uint8_t> eight(16, 0);
    std::vector<uint8_t> row24 = {1, 2, 3, 0};
    const std::vector<uint8_t> good = BitmapBytes(true, 2, 2, 24, kPixels24);
    // Returns a copy of the good file with one little-endian field overwritten. Offsets below 14
    // lie in the file header; 14 + n is field offset n of the bitmap header, such as 4 for the
    // width, 8 for the height and 14 for the bit count.
    auto with = [&good](size_t offset, uint32_t value, int bytes) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < bytes; ++i) b[offset + size_t(i)] = uint8_t(value >> (8 * i));
        return b;
    };
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        int32_t depth;
    };
    // Several values are picked to upset size sums: 0x40000000 colours x 4 bytes wraps to 0 in 32
    // bits, and the height 0x80000000 has no positive 32-bit counterpart. A width of 0x10000 would
    // need 196608 bytes a row where the file has 16 for the whole image.
    const Case cases[] = {
        {"8 bits into 32", BitmapBytes(true, 4, 4, 8, eight, 256), 32},
        {"compressed", BitmapBytes(true, 1, 1, 24, row24, 0, 1), -1},
        {"planes 2", with(14 + 12, 2, 2), -1},
        {"no BM", with(0, 0x4D43, 2), -1},
        {"empty", {}, -1},
        {"shorter than the file header", {'B', 'M', 0, 0}, -1},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), -1},
        {"pixels cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), -1},
        {"lying width", with(14 + 4, 0x10000, 4), -1},
        {"lying height", with(14 + 8, 0x7FFFFFFF, 4), -1},
        {"most negative height", with(14 + 8, 0x80000000, 4), -1},
        {"lying bit count", with(14 + 14, 48, 2), -1},
        {"lying colour count", with(14 + 32, 0x40000000, 4), -1},
        {"lying header size", with(14, 0xFFFFFFF0, 4), -1},
        {"header size below 40", with(14, 12, 4), -1},
        {"pixel offset past the end", with(10, 0x1000, 4), -1},
        {"pixel offset inside the header", with(10, 20, 4), -1},
    };
    for (const Case& c : cases) {
        Win32SetModuleResource(nullptr, "FDIB", MakeIntResource(20), c.bytes.data(), uint32_t(c.bytes.size()));
        DibImage image(nullptr, 20, c.depth, -1, 0, 1, nullptr, nullptr);
        EXPECT_FALSE(image.valid) << c.label;
        EXPECT_EQ(image.headerBlock, nullptr) << c.label;
    }
    Win32SetModuleResource(nullptr, "FDIB", MakeIntResource(20), good.data(), uint32_t(good.size()));
    // This is the control: the same id and call succeed with the unpatched bytes, so the failures
    // above come from the patches and not from the setup.
    DibImage image(nullptr, 20, -1, -1, 0, 1, nullptr, nullptr);
    EXPECT_TRUE(image.valid) << "the unbroken file";
}

// The callbacks are plain functions with no context argument, so their counters and the bitmap
// they hand out have to be globals.
int gLoads = 0, gReleases = 0;
BITMAPINFOHEADER gHeader;
std::vector<uint8_t> gPixels;

// Returns 0 for success. The pointers are filled in even for a failing id, so the caller has to go
// by the result and not by what the pointers hold.
int32_t Loader(int32_t id, const BITMAPINFOHEADER** header, const void** pixels) {
    ++gLoads;
    *header = &gHeader;
    *pixels = gPixels.data();
    return id == 1 ? 0 : -1;
}
void Releaser(int32_t) { ++gReleases; }

TEST_F(DibImageTest, TheReleaseCallbackFollowsEveryLoaderCall) {
    // These globals are not part of the process state that SetUp resets, so they start from zero
    // here for repeated runs.
    gLoads = gReleases = 0;
    gHeader = BITMAPINFOHEADER{};
    gHeader.biSize = 40;
    gHeader.biWidth = 2;
    gHeader.biHeight = 2;
    gHeader.biPlanes = 1;
    gHeader.biBitCount = 24;
    gPixels = kPixels24;
    struct Case {
        const char* label;
        int32_t id, depth;
        bool loads;
    };
    // The third case loads well and fails only afterwards, since 24-bit pixels do not convert to
    // 8. The release call must therefore be made on that path too, and on the path where the
    // loader itself reports failure.
    const Case cases[] = {
        {"success", 1, 32, true},
        {"the loader fails", 2, 32, false},
        {"the depths do not convert", 1, 8, false},
    };
    int calls = 0;
    for (const Case& c : cases) {
        DibImage image(nullptr, c.id, c.depth, -1, 0, 0, Loader, Releaser);
        ++calls;
        EXPECT_EQ(image.valid != 0, c.loads) << c.label;
        EXPECT_EQ(gLoads, calls) << c.label;
        EXPECT_EQ(gReleases, calls) << c.label;
    }
}

TEST_F(DibImageTest, SetOrientationReversesTheRows) {
    // Stored bottom-up, the memory rows first hold 3, 2, 1. The change of orientation has to swap
    // the rows and negate biHeight together; doing just one would show the picture upside down.
    DibImage image(1, 3, 32, 0, 0);
    const uint8_t rows[3][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
    for (int32_t y = 0; y < 3; ++y) image.SetPixel(0, y, rows[y]);
    EXPECT_FALSE(image.SetOrientation(0)) << "already bottom-up";
    ASSERT_TRUE(image.SetOrientation(1));
    EXPECT_TRUE(image.topDown);
    EXPECT_EQ(image.header->biHeight, -3);
    for (int32_t y = 0; y < 3; ++y) {
        uint8_t out[4];
        image.GetPixel(0, y, out);
        EXPECT_EQ(out[0], rows[y][0]) << "displayed row " << y << " unchanged";
        // One 32-bit pixel makes a pitch of 4 bytes without padding, so memory row y starts at
        // bits + y * 4.
        EXPECT_EQ(image.bits[y * 4], rows[y][0]) << "memory row " << y << " is now displayed row " << y;
    }
    // An image with a section refuses the change, so its orientation must be chosen when it is
    // created.
    DibImage sectioned(1, 3, 32, 0, 1);
    EXPECT_FALSE(sectioned.SetOrientation(1)) << "not with a section";
}

TEST_F(DibImageTest, DeviceContextsAreSharedByCount) {
    DibImage image(2, 2, 32, 0, 1);
    // The first AcquireDC creates the memory DC and later calls return the same handle with a
    // higher count. Each needs its own ReleaseDC, and the DC is deleted when the count reaches 0.
    HDC first = image.AcquireDC();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(image.AcquireDC(), first);
    EXPECT_EQ(image.dcLockCount, 2);
    EXPECT_TRUE(image.ReleaseDC());
    EXPECT_EQ(Win32MemoryDCCount(), 1) << "still held once";
    EXPECT_TRUE(image.ReleaseDC());
    EXPECT_EQ(Win32MemoryDCCount(), 0);
    EXPECT_FALSE(image.ReleaseDC());
    DibImage plain(2, 2, 32, 0, 0);
    EXPECT_EQ(plain.AcquireDC(), nullptr) << "no section";
    // The setting makes one creation fail and is then used up. The lock count must stay 0 after
    // that failure, or the AcquireDC further down would hand out a DC that does not exist.
    Win32FailMemoryDCs(1);
    EXPECT_EQ(image.AcquireDC(), nullptr);
    EXPECT_EQ(image.dcLockCount, 0);
    // An image released while its DC is held lets the DC and section go.
    image.AcquireDC();
    image.Release();
}

TEST_F(DibImageTest, CopiesNeedASection) {
    DibImage source(2, 2, 32, 0, 1);
    const uint8_t colour[4] = {5, 6, 7, 8};
    // The fourth byte is set to 8 so that a copy which rebuilt it as 0 or 255 would be noticed.
    source.SetPixel(1, 0, colour);
    DibImage copy(&source);
    ASSERT_TRUE(copy.valid);
    EXPECT_NE(copy.section, nullptr);
    uint8_t out[4];
    copy.GetPixel(1, 0, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(colour, colour + 4))
        << "same layout: the fourth byte too";
    // The copy has a DC count of its own and starts unlocked.
    EXPECT_EQ(copy.dcLockCount, 0);
    DibImage plain(2, 2, 32, 0, 0);
    DibImage noCopy(&plain);
    EXPECT_FALSE(noCopy.valid);
    EXPECT_FALSE(noCopy.CopyFrom(nullptr));
    DibImage invalid;
    // A missing source, a source without a section and one that was never created are all refused,
    // and the target stays invalid.
    EXPECT_FALSE(noCopy.CopyFrom(&invalid));
}

TEST_F(DibImageTest, DrawModesDrawIntoAWindowSurface) {
    HWND window = Window(8, 8);
    ASSERT_NE(window, nullptr);
    DibImage image(nullptr, 0, 0, 0, 0, 0, nullptr, nullptr);  // invalid: nothing loaded
    EXPECT_FALSE(image.valid);
    for (uint8_t section : {uint8_t{0}, uint8_t{1}}) {
        // The second round calls InitBlank on an image that is already valid, with no Release in
        // between, so it has to let go of the first round's memory itself.
        ASSERT_TRUE(image.InitBlank(2, 2, 32, 0, section));
        // Pixels are stored as blue, green, red and a fourth byte, so {0, 0, 0xFF, 0} is seen as
        // 0xFF0000 on the surface.
        const uint8_t red[4] = {0, 0, 0xFF, 0}, green[4] = {0, 0xFF, 0, 0};
        image.SetPixel(0, 0, red);
        image.SetPixel(1, 1, green);
        HDC dc = GetDC(window);
        // A mode is set beforehand so that the check after Draw can tell a restored mode from one
        // that Draw left behind.
        SetStretchBltMode(dc, HALFTONE);
        // Stretched to 4 x 4 at (1, 1): each pixel becomes a 2 x 2 block.
        ASSERT_TRUE(image.Draw(dc, PortRect{1, 1, 5, 5})) << int(section);
        EXPECT_EQ(GetStretchBltMode(dc), HALFTONE) << "the mode is put back";
        ReleaseDC(window, dc);
        EXPECT_EQ(Win32SurfacePixel(window, 2, 2), 0xFF0000u) << int(section);
        // Window column 3 takes source column (3 - 1) / 2 = 1 and row 1 takes source row 0, a
        // pixel that was never set. (5, 5) lies on the exclusive edge of the rectangle and stays
        // untouched.
        EXPECT_EQ(Win32SurfacePixel(window, 3, 1), 0u) << int(section);
        EXPECT_EQ(Win32SurfacePixel(window, 3, 3), 0x00FF00u) << int(section);
        EXPECT_EQ(Win32SurfacePixel(window, 4, 4), 0x00FF00u) << int(section);
        EXPECT_EQ(Win32SurfacePixel(window, 5, 5), 0u) << int(section);
    }
    image.Release();

    // DrawDib needs an open handle in the port environment and a bottom-up image.
    DibImage top(2, 2, 32, 1, 0), bottom(2, 2, 32, 0, 0);
    EXPECT_FALSE(bottom.SetDrawMode(kDibDrawDrawDib)) << "no port context";
    // The order matters: the port context comes first, then the environment, and only then can
    // SetDrawMode succeed. They are released in reverse, after the last draw that uses the handle.
    ASSERT_TRUE(PortContextSetup(0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(PortEnvironmentCreate(0, 1, nullptr));
    EXPECT_FALSE(top.SetDrawMode(kDibDrawDrawDib)) << "top-down";
    ASSERT_TRUE(bottom.SetDrawMode(kDibDrawDrawDib));
    const uint8_t blue[4] = {0xFF, 0, 0, 0};
    // The target is 2 x 2 like the image, so displayed pixel (0, 1) lands at (6 + 0, 6 + 1) = (6,
    // 7). A lost row reversal would put it at (6, 6).
    bottom.SetPixel(0, 1, blue);
    HDC dc = GetDC(window);
    EXPECT_TRUE(bottom.Draw(dc, PortRect{6, 6, 8, 8}));
    EXPECT_EQ(Win32SurfacePixel(window, 6, 7), 0x0000FFu);
    ReleaseDC(window, dc);
    PortEnvironmentRelease();
    PortContextRelease();
    DestroyWindow(window);
}

TEST_F(DibImageTest, AnchorsPlaceTheImageAroundThePoint) {
    // A 3 x 3 white image drawn at (4, 4) onto a 10 x 10 window with each
    // anchor: left = 4, 4 - 3 / 2 = 3 or 4 - 3 = 1; top likewise; above 8: (0, 0).
    HWND window = Window(10, 10);
    DibImage image(3, 3, 32, 1, 1);
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) image.SetPixel(x, y, white);
    // The index is the anchor: anchor % 3 picks left, centre or right and anchor / 3 picks top,
    // middle or bottom. Anchor 5 is right and middle, so left = 4 - 3 = 1 and top = 4 - 1 = 3.
    // Anchor 9 ignores the point.
    const PortPoint expectedTopLeft[] = {{4, 4}, {3, 4}, {1, 4}, {4, 3}, {3, 3}, {1, 3}, {4, 1}, {3, 1}, {1, 1}, {0, 0}};
    for (int32_t anchor = 0; anchor <= 9; ++anchor) {
        // The surface is blackened for each anchor; otherwise white from the previous position
        // would spoil the checks just outside the image.
        for (int32_t y = 0; y < 10; ++y)
            for (int32_t x = 0; x < 10; ++x) Win32SetSurfacePixel(window, x, y, 0);
        HDC dc = GetDC(window);
        ASSERT_TRUE(image.DrawAnchored(dc, PortPoint{4, 4}, anchor)) << anchor;
        ReleaseDC(window, dc);
        const PortPoint p = expectedTopLeft[anchor];
        EXPECT_EQ(Win32SurfacePixel(window, p.x, p.y), 0xFFFFFFu) << anchor;
        EXPECT_EQ(Win32SurfacePixel(window, p.x + 2, p.y + 2), 0xFFFFFFu) << anchor;
        EXPECT_EQ(Win32SurfacePixel(window, p.x + 3, p.y + 3), 0u) << anchor;
        if (p.x > 0) {
            EXPECT_EQ(Win32SurfacePixel(window, p.x - 1, p.y), 0u) << anchor;
        }
    }
    DibImage target(10, 10, 32, 1, 1);
    // Anchor 8 treats the point as an exclusive corner: 9 - 3 = 6, so the image covers 6 to 8 in
    // both directions and (9, 9) itself is not drawn.
    EXPECT_TRUE(image.DrawIntoImage(&target, PortPoint{9, 9}, 8));
    uint8_t out[4];
    target.GetPixel(6, 6, out);
    EXPECT_EQ(out[0], 0xFF) << "bottom-right anchor: the image ends at the point";
    DibImage noSection(10, 10, 32, 1, 0);
    // The target is drawn on through its own DC, which an image without a section cannot provide.
    EXPECT_FALSE(image.DrawIntoImage(&noSection));
    DestroyWindow(window);
}

TEST_F(DibImageTest, CaptureReadsTheWindowSurface) {
    HWND window = Window(6, 4);
    // Each pixel holds its own position as y * 16 + x, so the blue byte read back tells exactly
    // which window pixel was captured.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) Win32SetSurfacePixel(window, x, y, uint32_t(y * 16 + x));
    const PortRect rect{2, 1, 5, 3};
    for (uint8_t section : {uint8_t{0}, uint8_t{1}}) {
        for (uint8_t topDown : {uint8_t{0}, uint8_t{1}}) {
            // The exclusive-or gives the last argument both values for each orientation and for
            // each section setting, without a third loop.
            DibImage image(window, &rect, 32, topDown, section, uint8_t(section ^ topDown));
            ASSERT_TRUE(image.valid) << int(section) << int(topDown);
            EXPECT_EQ(image.width, 3);
            EXPECT_EQ(image.height, 2);
            uint8_t out[4];
            image.GetPixel(0, 0, out);
            EXPECT_EQ(out[0], 1 * 16 + 2) << "the rectangle's top-left";
            image.GetPixel(2, 1, out);
            EXPECT_EQ(out[0], 2 * 16 + 4);
        }
    }
    DibImage noRect(window, nullptr, 32, 0, 0, 0);
    EXPECT_FALSE(noRect.valid);
    HDC dc = GetDC(window);
    // This form reads from a DC the caller owns, so the test releases it itself. The count of 0
    // below also covers the window captures, which have to give back any DC they opened.
    DibImage fromDC(dc, &rect, 24, 1, 0);
    ReleaseDC(window, dc);
    EXPECT_TRUE(fromDC.valid);
    EXPECT_EQ(Win32OpenDCCount(), 0);
    DestroyWindow(window);
    // The handle is still non-null but its window is gone, and the capture must fail without
    // leaving an image behind.
    DibImage noWindow(window, &rect, 32, 0, 0, 0);
    EXPECT_FALSE(noWindow.valid);
}

TEST_F(DibImageTest, DrawingsMatchTheirReferences) {
    // A 2 x 2 image (red, green / blue, white) stretched onto a 4 x 3 window
    // at (0, 0, 4, 3): column i takes source i x 2 / 4, row j takes j x 2 / 3,
    // so rows 0 and 1 come from the top row and row 2 from the bottom one.
    HWND window = Window(4, 3);
    DibImage image(2, 2, 24, 0, 1);
    // The image has 24 bits, so just the first three bytes of a colour are stored. Four different
    // colours make a mirrored or swapped picture differ from the reference.
    const uint8_t colours[4][4] = {{0, 0, 0xFF, 0}, {0, 0xFF, 0, 0}, {0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0}};
    image.SetPixel(0, 0, colours[0]);
    image.SetPixel(1, 0, colours[1]);
    image.SetPixel(0, 1, colours[2]);
    image.SetPixel(1, 1, colours[3]);
    HDC dc = GetDC(window);
    image.Draw(dc, PortRect{0, 0, 4, 3});
    ReleaseDC(window, dc);
    EXPECT_MATCHES_REFERENCE(PictureOfSurface(window, 4, 3), "001-stretched-quadrants.txt", 0);
    DestroyWindow(window);

    // A 24-bit bottom-up bitmap loaded into a 32-bit top-down image: the
    // displayed rows keep their order.
    const std::vector<uint8_t> file = BitmapBytes(true, 2, 2, 24, kPixels24);
    Win32SetModuleResource(nullptr, "FDIB", MakeIntResource(7), file.data(), uint32_t(file.size()));
    // The picture is read through displayed rows, so it must show blue 3 and 4 on top although the
    // file stores that row last.
    DibImage loaded(nullptr, 7, 32, 1, 0, 1, nullptr, nullptr);
    EXPECT_MATCHES_REFERENCE(PictureOfImage(loaded), "002-loaded-bitmap-rows.png", 0);
}

}  // namespace
