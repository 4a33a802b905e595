// Test encoders of the picture library: pictures written with the libraries' own encoders (libtiff,
// libjpeg, libpng) and by hand (BMP), from a Picture of 0xAARRGGBB pixels. Built into
// voriz_pictures_testing, which only the tests, benchmarks and fuzz tools link.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pictures/Picture.h"

// TIFF layouts the tests write.
enum class TiffLayout : uint8_t {
    RgbStrips,    // 8-bit RGB in strips of 4 rows
    RgbaTiles,    // 8-bit RGBA in 16 x 16 tiles
    Palette,      // 8-bit indices; the colour of each pixel must be one of 256 grey levels
    Grey,         // 8-bit grey (the green channel)
    Rgb16,        // 16 bits a sample (each 8-bit value v stored as v * 257)
    RgbDeflate,   // 8-bit RGB, deflate-compressed
};
std::vector<uint8_t> EncodeTiff(const Picture& picture, TiffLayout layout);

// JPEG at quality 95: colour (YCbCr) or grey (the green channel).
std::vector<uint8_t> EncodeJpeg(const Picture& picture, bool grey, bool progressive = false);

// An 8-bit palette PNG (libpng) of the given colours (0xAARRGGBB) and
// indices, row by row.
std::vector<uint8_t> EncodePalettePng(const std::vector<uint32_t>& colours, const std::vector<uint8_t>& indices,
                                      int32_t width, int32_t height);

// Uncompressed BMP of 24 or 32 bits (32: BI_RGB, the alpha byte kept),
// rows bottom first unless topDown.
std::vector<uint8_t> EncodeBmp(const Picture& picture, int32_t bits, bool topDown);

// A picture of width x height whose pixels differ (a gradient with alpha
// 0xFF), for round trips.
Picture GradientPicture(int32_t width, int32_t height);
