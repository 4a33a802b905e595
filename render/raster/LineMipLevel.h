// Mip level selection of the textured lines: once per line, from the
// product of its two texture-coordinate steps (17 fractional bits of
// texels, multiplied in floating point) and the chain's line scale. With
// e = (the base-2 exponent of the product) >> 1, the level is L + e clamped
// into 0 .. L; it becomes the chain's current level and the line's texture,
// and the line's texture masks, start coordinates and steps are shifted
// right by it.
//
// A level is only used when it has 32-bit texels, and the masks never
// exceed its size: a chain made from another image than the current
// texture cannot send a line outside the level's pixels.
#pragma once

#include <cstdint>

class MipChain;
class LineRasterizer;
class SmoothLineRasterizer;

// (Base-2 exponent of the product) >> 1, arithmetic: the sign is ignored,
// and 0 gives -64.
int32_t LineMipExponent(float product);
// The level for a product of steps and the line scale: L + (exponent >> 1)
// clamped into 0 .. L (the sign of the product is ignored).
int32_t LineMipLevelFor(float product, int32_t levelCount);

// Shifts the line record's u and v and the masks of the line rasteriser.
void SelectLineMipLevel(MipChain& chain, LineRasterizer& line);
// Shifts the smooth line rasteriser's texture coordinates and its masks.
void SelectSmoothLineMipLevel(MipChain& chain, SmoothLineRasterizer& line);
