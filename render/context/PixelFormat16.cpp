/*
 * Keeps the layout of 16-bit pixels in the current render state and packs channel values through
 * it. The setter derives shifts and masks from bit counts, and the packers read them on each call,
 * so a new layout affects the pixels packed after it.
 */
#include "render/context/PixelFormat16.h"

#include "engine/port/PixelChannels.h"
#include "render/context/RenderState.h"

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
    // With 5-6-5 the shifts become 11, 6 and 0 and the masks 0xF800, 0x07E0 and 0x001F.
    f.redShift = greenBits + blueBits + redBits - kChannelBits;
    f.greenShift = greenBits + blueBits - kChannelBits;
    f.blueShift = blueBits - kChannelBits;
    // 64-bit intermediates: a 32-bit field is a shift by 32.
    f.redMask = static_cast<uint32_t>(((uint64_t{1} << redBits) - 1) << (greenBits + blueBits));
    f.greenMask = static_cast<uint32_t>(((uint64_t{1} << greenBits) - 1) << blueBits);
    f.blueMask = static_cast<uint32_t>((uint64_t{1} << blueBits) - 1);
    f.redBlueMask = f.redMask | f.blueMask;
    // For 5-6-5 the cleared bits are 11, 6 and 0, giving 0xFFFFF7BE; the sixth green bit, bit 5,
    // stays set in the mask.
    f.lowBitMask = ~((1u << f.redShift) | (1u << f.greenShift) | (1u << f.blueShift));
    return true;
}

void Set16BitPixelFormatFromCode(int32_t code) {
    const Pixel16Layout layout = Pixel16LayoutOf(code);
    Set16BitPixelFormat(layout.redBits, layout.greenBits, layout.blueBits);
}

const PixelFormat16& Current16BitPixelFormat() { return CurrentRenderState().pixelFormat16; }

uint16_t PackPixel16(uint32_t red5, uint32_t green5, uint32_t blue5) {
    return CurrentRenderState().pixelFormat16.Pack(red5, green5, blue5);
}

uint16_t PackPixel16Full(uint32_t red5, uint32_t green5, uint32_t blue5, uint32_t red8, uint32_t green8,
                         uint32_t blue8) {
    const PixelFormat16& f = CurrentRenderState().pixelFormat16;
    uint32_t pixel = f.Pack(red5, green5, blue5);
    // The bit below a 5-bit value's place belongs to its field when the
    // field is six bits wide.
    auto fill = [&pixel](uint32_t value8, uint32_t shift, uint32_t mask) {
        // In 5-6-5 a green of 255 also sets bit 5. Red is left alone, because bit 10 below its
        // shift lies in green's mask. The shift > 0 test comes first so that a blue shift of 0
        // never leads to a shift by -1.
        if (value8 >= 248 && shift > 0 && (mask >> (shift - 1)) & 1u) pixel |= 1u << (shift - 1);
    };
    fill(red8, f.redShift, f.redMask);
    fill(green8, f.greenShift, f.greenMask);
    fill(blue8, f.blueShift, f.blueMask);
    return static_cast<uint16_t>(pixel);
}

uint16_t PackPixel16Full(uint32_t red8, uint32_t green8, uint32_t blue8) {
    return PackPixel16Full(red8 >> 3, green8 >> 3, blue8 >> 3, red8, green8, blue8);
}
