// The reference of the shade-table spans, written from the rules apart
// from render/spans: the shade coordinates straight from their planes, the
// dither from its base values and the current shift, the lookup with its
// masks, and each channel's modulation from its formula, not from the
// tables.
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// The ordered-dither entry of pixel (x, y) for the current dither shift:
// the base value shifted left by shift + 12, or right by its negation.
uint32_t ReferenceDither(int32_t x, int32_t y);
// The shade entry that pixel (x, y) looks up: column ((s + d) >> 17) & 255
// and row ((t + d) >> 17) & 255, d the dither entry >> 3.
uint32_t ReferenceShadeEntry(const RasterContext& context, int32_t x, int32_t y);
// The pixel of a shade entry for three 5-bit levels (red, green, blue) in
// the target's form: on 32 bits each channel the modulation of its entry
// byte, on 16 bits that of (byte + the screen-door base >> 5) >> 2, placed
// in the current layout.
uint32_t ReferenceShadePixel(int32_t bits, const uint32_t levels[3], uint32_t entry, int32_t x, int32_t y);

// The untextured members: the material colour's levels (the rows of the
// target's depth) through the entry.
TexturedPixelRule ShadeRule(const SpanAxes& axes);

// The shade-textured members: the levels are the top five bits of each
// channel of the texel at the pixel (point, or the wrapped bilinear blend
// after the half-texel bias), affine or by the perspective walk rounding
// by the addition.
TexturedPixelRule ShadeTexRule(const SpanAxes& axes);
