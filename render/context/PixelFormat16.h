// The layout of 16-bit target pixels: where a 5-bit channel value lands in
// each field, the fields' masks, and the one helper that packs three 5-bit
// channel values into a pixel. Every 16-bit writer packs through Pack (or
// PackPixel16), so that all three shifts apply in every layout.
#pragma once

#include <cstdint>

struct PixelFormat16 {
    // A 5-bit value v lands in its field as v << shift (the top five bits of
    // a wider field).
    uint32_t redShift = 10;
    uint32_t greenShift = 5;
    uint32_t blueShift = 0;
    uint32_t redMask = 0x7C00;
    uint32_t greenMask = 0x03E0;
    uint32_t blueMask = 0x001F;
    uint32_t redBlueMask = 0x7C1F;
    // Every bit but the lowest of each field's top five bits: ANDed into two
    // pixels before they are halved and added, so that no channel carries
    // into its neighbour.
    uint32_t lowBitMask = ~((1u << 10) | (1u << 5) | 1u);

    constexpr uint16_t Pack(uint32_t red5, uint32_t green5, uint32_t blue5) const {
        return static_cast<uint16_t>((red5 << redShift) | (green5 << greenShift) | (blue5 << blueShift));
    }
};

// The layout from the bit counts of red, green and blue (red highest):
// (0, 0, 0) means (5, 5, 5). A count below 5 or a total above 32 cannot
// hold a 5-bit value at the top of each field: the layout is kept and the
// result is false.
bool Set16BitPixelFormat(uint32_t redBits, uint32_t greenBits, uint32_t blueBits);
// The layout of a pixel-format code: 10 gives 6-5-5, 11 gives 5-5-6, 12
// gives 5-6-5, every other code 5-5-5.
void Set16BitPixelFormatFromCode(int32_t code);
// The current layout (the renderer's state).
const PixelFormat16& Current16BitPixelFormat();
// Packs three 5-bit channel values in the current layout.
uint16_t PackPixel16(uint32_t red5, uint32_t green5, uint32_t blue5);
// PackPixel16 of the top five bits of three 8-bit channels, where a full
// channel (248 or more) also sets the low bit of its field when that field
// has six bits: a full channel fills its whole field, so white is 0xFFFF in
// every layout.
uint16_t PackPixel16Full(uint32_t red8, uint32_t green8, uint32_t blue8);
// The same for channels already cut to five bits, fullness judged on the
// 8-bit values.
uint16_t PackPixel16Full(uint32_t red5, uint32_t green5, uint32_t blue5, uint32_t red8, uint32_t green8,
                         uint32_t blue8);
