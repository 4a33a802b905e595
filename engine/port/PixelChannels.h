// PixelChannels: red, green and blue (0-255) of one pixel as the image
// records lay pixels out, the one rule of every reader of single pixels.
//
// 32 bits: blue, green, red and a fourth byte in memory. 24 bits: red,
// green, blue. 16 bits: a little-endian word whose fields lie blue lowest,
// then green, then red, as wide as its layout code says; each field is
// widened to 8 bits by repeating its top bits below it, so that an empty
// field gives 0 and a full one 255.
#pragma once

#include <cstdint>

// Field widths of a 16-bit pixel, red highest.
struct Pixel16Layout {
    uint32_t redBits = 5;
    uint32_t greenBits = 5;
    uint32_t blueBits = 5;
};

// The layout of a pixel-format code: 10 is 6-5-5, 11 is 5-5-6, 12 is 5-6-5;
// every other code (0, and 9 among them) 5-5-5.
constexpr Pixel16Layout Pixel16LayoutOf(int32_t code) {
    switch (code) {
        case 10: return {6, 5, 5};
        case 11: return {5, 5, 6};
        case 12: return {5, 6, 5};
        default: return {5, 5, 5};
    }
}

// A field of bits (5 to 8) widened to 8 bits.
constexpr uint8_t WidenField(uint32_t value, uint32_t bits) {
    return static_cast<uint8_t>(value << (8 - bits) | value >> (2 * bits - 8));
}

// The depths ReadPixelChannels reads.
constexpr bool HasPixelChannels(int32_t bits) { return bits == 16 || bits == 24 || bits == 32; }

// Red, green and blue of the pixel at p of bits per pixel (16-bit pixels in
// the layout of code); false, rgb untouched, for another depth.
inline bool ReadPixelChannels(const uint8_t* p, int32_t bits, int32_t code, uint8_t rgb[3]) {
    switch (bits) {
        case 32:
            rgb[0] = p[2], rgb[1] = p[1], rgb[2] = p[0];
            return true;
        case 24:
            rgb[0] = p[0], rgb[1] = p[1], rgb[2] = p[2];
            return true;
        case 16: {
            const Pixel16Layout l = Pixel16LayoutOf(code);
            const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
            const uint32_t blueMask = (1u << l.blueBits) - 1, greenMask = (1u << l.greenBits) - 1,
                           redMask = (1u << l.redBits) - 1;
            rgb[0] = WidenField(v >> (l.greenBits + l.blueBits) & redMask, l.redBits);
            rgb[1] = WidenField(v >> l.blueBits & greenMask, l.greenBits);
            rgb[2] = WidenField(v & blueMask, l.blueBits);
            return true;
        }
        default: return false;
    }
}
