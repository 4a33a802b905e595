// Wu's colour quantisation on one lightness half of a 32-bit image: greedy
// cuts of the colour cube that minimise the variance of the boxes, over a
// 33 x 33 x 33 histogram of 5-bit channels (index 0 of each axis is a zero
// guard plane) kept as cumulative tables, so that each box statistic costs
// eight reads. Used by the shade image to reduce its dark and light tones.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"

inline constexpr int32_t kQuantizerSide = 33;
inline constexpr int32_t kQuantizerCells = kQuantizerSide * kQuantizerSide * kQuantizerSide;
inline constexpr int32_t kDarkHalf = 1;   // max + min of red, green, blue at most 255
inline constexpr int32_t kLightHalf = 2;  // at least 256
inline constexpr int32_t kQuantizerMaximumColours = 128;
// Channel sums are kept in 32 bits: larger images are left as they are.
inline constexpr int64_t kQuantizerMaximumPixels = 16843009;  // 2^32 / 255

// The work area. After the cuts the start of the sum of squares is reused
// for one box label byte per cell.
struct QuantizerWork {
    float squares[kQuantizerCells];  // r^2 + g^2 + b^2
    uint32_t count[kQuantizerCells];
    uint32_t red[kQuantizerCells];
    uint32_t green[kQuantizerCells];
    uint32_t blue[kQuantizerCells];
};
static_assert(sizeof(QuantizerWork) == 718740);

// max + min of the three values.
int32_t LightnessSum(int32_t a, int32_t b, int32_t c);
// ((r >> 3) x 33 + (g >> 3)) x 33 + (b >> 3) + 1123 when the colour lies in
// the half, else -1.
int32_t QuantizerCellIndex(int32_t r, int32_t g, int32_t b, int32_t half);
// Replaces every pixel of the half by the mean colour of its box, alpha 0,
// after cutting the half's colours into at most colours boxes (at least
// one, at most 128). Other pixels stay.
void QuantizeTones(QuantizerWork& work, const ImageDescriptor& image, int32_t colours, int32_t half);
