/*
 * Computes a new pixel from one or two 32-bit pixels with plain integer arithmetic and no shared
 * state. The arithmetic operators pass a byte function to one helper, which runs it over the three
 * colour bytes and carries the first pixel's alpha through; the others work on whole masks.
 */
#include "render/image/PixelOperators.h"

#include <algorithm>

namespace {

constexpr uint32_t kOperatorAlpha = 0xFF000000u;
constexpr uint32_t kOperatorColour = 0x00FFFFFFu;

uint32_t OperatorChannel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// a's alpha with each colour byte op (a's byte, b's byte).
template <typename Op>
uint32_t PerColourByte(uint32_t a, uint32_t b, Op op) {
    // op must return at most 255, since its result is shifted into place unmasked.
    uint32_t out = a & kOperatorAlpha;
    for (int shift = 0; shift < 24; shift += 8)
        out |= op(OperatorChannel(a, shift), OperatorChannel(b, shift)) << shift;
    return out;
}

}  // namespace

uint32_t PixelInvert(uint32_t a, uint32_t) { return ~a; }

uint32_t PixelInvertColour(uint32_t a, uint32_t) { return a ^ kOperatorColour; }

uint32_t PixelInvertAlpha(uint32_t a, uint32_t) { return a ^ kOperatorAlpha; }

uint32_t PixelAdd(uint32_t a, uint32_t b) {
    return PerColourByte(a, b, [](uint32_t x, uint32_t y) { return std::min<uint32_t>(x + y, 255); });
}

uint32_t PixelSubtract(uint32_t a, uint32_t b) {
    return PerColourByte(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : 0u; });
}

uint32_t PixelMultiply(uint32_t a, uint32_t b) {
    // The shift divides by 256, not 255: 255 x 255 gives 254.
    return PerColourByte(a, b, [](uint32_t x, uint32_t y) { return (x * y) >> 8; });
}

uint32_t PixelScreen(uint32_t a, uint32_t b) {
    return PerColourByte(a, b, [](uint32_t x, uint32_t y) { return 255 - (((255 - x) * (255 - y)) >> 8); });
}

uint32_t PixelTakeColour(uint32_t a, uint32_t b) { return (a & kOperatorAlpha) | (b & kOperatorColour); }

uint32_t PixelTakeAlpha(uint32_t a, uint32_t b) { return (b & kOperatorAlpha) | (a & kOperatorColour); }

uint32_t PixelGrey(uint32_t a, uint32_t) {
    // The weights add up to 256 and each product is cut on its own, so white gives 152 + 77 + 24 =
    // 253 and no carry reaches the next byte.
    const uint32_t grey = ((OperatorChannel(a, 8) * 153) >> 8) + ((OperatorChannel(a, 16) * 78) >> 8) +
                          ((OperatorChannel(a, 0) * 25) >> 8);
    return (a & kOperatorAlpha) | (grey << 16) | (grey << 8) | grey;
}
