// The reference of the bump-mapped shade-textured spans, written from the
// rules apart from render/spans: the texel as the shade-textured reference
// finds it (the MMX path's 8-bit filter and single-precision walk, or the
// plain path's two-bit filter), the bump bytes addressed by the texture's
// column and row and then the bump level's own masks, the nibbles
// interpolated by floor division, the remap, the displaced dithered
// lookup, and the colour from each channel's formula (the MMX path's
// 32-bit colour by the packed combine's, ShadeTexMmxReference.h).
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// The remapped slope pair of the bump level at u, v: four bytes
// interpolated by the 8-bit fractions, or (single) the byte at the texel.
uint32_t ReferenceBumpPair(const RasterContext& context, uint32_t u, uint32_t v, bool single);
// The shade entry of pixel (x, y) with its column moved by 4 (Y - 7) and
// its row by 4 (X - 7), Y and X the high and low nibble of pair.
uint32_t ReferenceBumpedShadeEntry(const RasterContext& context, int32_t x, int32_t y, uint32_t pair);

TexturedPixelRule BumpShadeTexRule(const SpanAxes& axes);
