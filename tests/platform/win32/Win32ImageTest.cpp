/*
 * Checks that a bitmap resource loads as a DIB section with its pixels intact, and that absent or
 * damaged ones give null and an error code. The tests register raw bytes under a made-up module
 * handle, then ask LoadImageA for the same handle and id. SmallBitmap supplies the good bytes, and
 * the malformed cases are edited copies of it. Comparing Win32BitmapCount before and after shows
 * whether a bitmap was left behind.
 */
#include "platform/win32/Win32Image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32GdiTesting.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ImageTest = Win32UserTest;

// Serves only as a key for the registered resources; no module is loaded at this address.
const HMODULE kModule = reinterpret_cast<HMODULE>(uintptr_t{0x7000});

// A 2 x 2 bitmap of 24 bits: rows of 8 bytes (6 of pixels, 2 of padding),
// bottom-up; the bottom-left pixel is blue (stored B, G, R = 255, 0, 0).
std::vector<uint8_t> SmallBitmap() {
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // A bitmap resource starts directly with the info header, without the file header of a .bmp,
    // so the pixels begin at byte 40.
    std::vector<uint8_t> bytes(40 + 16, 0);
    std::memcpy(bytes.data(), &header, 40);
    bytes[40] = 255;
    // Byte 48 starts the second stored row, which is displayed on top. Its second pixel begins 3
    // bytes in, and red is the third byte of a pixel: 3 + 2 = 5.
    bytes[48 + 5] = 200;  // top-right pixel's red
    return bytes;
}

TEST_F(Win32ImageTest, ABitmapResourceLoadsAndIsDeleted) {
    const std::vector<uint8_t> bytes = SmallBitmap();
    Win32SetModuleResource(kModule, RT_BITMAP, MakeIntResource(108), bytes.data(), static_cast<uint32_t>(bytes.size()));
    const int32_t before = Win32BitmapCount();
    HGDIOBJ image = LoadImageA(kModule, MakeIntResource(108), IMAGE_BITMAP, 0, 0, LR_LOADMAP3DCOLORS);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Win32BitmapCount(), before + 1);

    DIBSECTION section;
    ASSERT_EQ(GetObjectA(image, sizeof section, &section), static_cast<int32_t>(sizeof section));
    EXPECT_EQ(section.dsBm.bmWidth, 2);
    EXPECT_EQ(section.dsBm.bmHeight, 2);
    const auto* pixels = static_cast<const uint8_t*>(section.dsBm.bmBits);
    EXPECT_EQ(pixels[0], 255);
    // Finding the red past the first row's 8 bytes shows that the padding and the bottom-up order
    // were kept.
    EXPECT_EQ(pixels[8 + 5], 200);

    EXPECT_TRUE(DeleteObject(image));
    EXPECT_EQ(Win32BitmapCount(), before);
}

TEST_F(Win32ImageTest, MissingOrMalformedBitmapsGiveNull) {
    std::vector<uint8_t> shortPixels = SmallBitmap();
    shortPixels.resize(shortPixels.size() - 1);
    std::vector<uint8_t> shortHeader = SmallBitmap();
    shortHeader.resize(30);
    std::vector<uint8_t> hugeSize = SmallBitmap();
    // The largest positive int32. Used for both sides, it makes a byte count that overflows 32
    // bits, so a wrapped product must not pass for a small image.
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(hugeSize.data() + 4, &huge, 4);   // width
    std::memcpy(hugeSize.data() + 8, &huge, 4);   // height
    std::vector<uint8_t> oddDepth = SmallBitmap();
    oddDepth[14] = 7;  // 7 bits a pixel
    std::vector<uint8_t> paletteCut = SmallBitmap();
    // A full table would take 256 x 4 = 1024 bytes, but only 16 follow the header.
    paletteCut[14] = 8;  // 256 colours of table that are not there
    struct Case {
        const char* label;
        const std::vector<uint8_t>* bytes;  // null: no resource
        uint32_t type;
        uint32_t error;
    };
    const Case cases[] = {
        {"absent", nullptr, IMAGE_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"pixels cut short", &shortPixels, IMAGE_BITMAP, ERROR_INVALID_DATA},
        {"header cut short", &shortHeader, IMAGE_BITMAP, ERROR_INVALID_DATA},
        {"a size past any bitmap", &hugeSize, IMAGE_BITMAP, ERROR_INVALID_DATA},
        {"a depth no bitmap has", &oddDepth, IMAGE_BITMAP, ERROR_INVALID_DATA},
        {"a colour table cut short", &paletteCut, IMAGE_BITMAP, ERROR_INVALID_DATA},
        {"an icon", nullptr, 1, ERROR_INVALID_PARAMETER},
    };
    const int32_t before = Win32BitmapCount();
    for (const Case& c : cases) {
        // Drops the previous case's bytes, so that a null entry really means there is no resource.
        Win32RemoveModuleResources(kModule);
        if (c.bytes)
            Win32SetModuleResource(kModule, RT_BITMAP, MakeIntResource(108), c.bytes->data(),
                                   static_cast<uint32_t>(c.bytes->size()));
        // Cleared so that an error left by the previous case cannot pass for this one's.
        SetLastError(0);
        EXPECT_EQ(LoadImageA(kModule, MakeIntResource(108), c.type, 0, 0, 0), nullptr) << c.label;
        EXPECT_EQ(GetLastError(), c.error) << c.label;
    }
    EXPECT_EQ(Win32BitmapCount(), before);
}

}  // namespace
