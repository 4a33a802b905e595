// The reference of the shade-textured spans of the MMX path, written from
// the rules apart from render/spans: the texel by the single-precision
// walk (or the affine planes), point or the 8-bit filter of the wrapped
// taps after the half-texel bias; on 32 bits each byte through the packed
// combine's formula, on 16 bits the texel's five-bit levels through the
// shade pixel of the plain path.
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// The packed combine of a texel and a shade entry under the multiplier
// lanes (blue, green, red, top), one byte at a time: q = ((t m) mod 2^16)
// >> 8; blue, green, red min(255, ((q min(2h, 256)) >> 8) + max(2h - 256,
// 0)); the top byte min(255, ((q 2h mod 2^16) >> 8) + 2h).
uint32_t ReferenceShadeCombine(uint32_t texel, uint32_t entry, const uint16_t multiplier[4]);

TexturedPixelRule ShadeTexMmxRule(const SpanAxes& axes);
