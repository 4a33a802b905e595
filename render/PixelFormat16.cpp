/*
 * Checks channel widths and turns them into the shifts and masks kept in the current render state,
 * where PackPixel16 reads them. A refused call leaves the earlier format in place.
 */
#include "render/PixelFormat16.h"

#include "render/RenderState.h"

namespace {

constexpr uint32_t kChannelBits = 5;
constexpr uint32_t kMaxPixelBits = 32;

}  // namespace

bool Set16BitPixelFormat(uint32_t redBits, uint32_t greenBits, uint32_t blueBits) {
    if (redBits == 0 && greenBits == 0 && blueBits == 0) redBits = greenBits = blueBits = kChannelBits;
    if (redBits < kChannelBits || greenBits < kChannelBits || blueBits < kChannelBits ||
        redBits + greenBits + blueBits > kMaxPixelBits)
        return false;
    PixelFormat16& f = CurrentRenderState().pixelFormat16;
    // Each shift puts a 5-bit value at the top of its field: widths 5, 6, 5 give shifts 11, 6 and
    // 0.
    f.redShift = greenBits + blueBits + redBits - kChannelBits;
    f.greenShift = greenBits + blueBits - kChannelBits;
    f.blueShift = blueBits - kChannelBits;
    // 64-bit intermediates: a 32-bit field is a shift by 32.
    f.redMask = static_cast<uint32_t>(((uint64_t{1} << redBits) - 1) << (greenBits + blueBits));
    f.greenMask = static_cast<uint32_t>(((uint64_t{1} << greenBits) - 1) << blueBits);
    f.blueMask = static_cast<uint32_t>((uint64_t{1} << blueBits) - 1);
    f.redBlueMask = f.redMask | f.blueMask;
    // Clears the lowest bit of each 5-bit value: shifts 11, 6 and 0 give ~0x0841.
    f.lowBitMask = ~((1u << f.redShift) | (1u << f.greenShift) | (1u << f.blueShift));
    return true;
}

const PixelFormat16& Current16BitPixelFormat() { return CurrentRenderState().pixelFormat16; }

uint16_t PackPixel16(uint32_t red5, uint32_t green5, uint32_t blue5) {
    return CurrentRenderState().pixelFormat16.Pack(red5, green5, blue5);
}
