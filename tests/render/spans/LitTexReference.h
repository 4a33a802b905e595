// The reference of the lit-texture point members of the plain path,
// written from the rules apart from render/spans: texel coordinates by
// plain arithmetic (affine: 64-bit planes; perspective: the sub-spans
// walked pixel by pixel from the row start), the fetch through the masks,
// and the modulation one channel at a time from its formula, not from the
// tables.
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// entry (k, s) of the 32-bit modulation: (k s) >> 4 below 128, else
// min(8k + 2 (s - 128), 255).
uint32_t ReferenceModulation32(uint32_t k, uint32_t s);
// value (k, s) of the 16-bit modulation: (k s) >> 5 below 32, else
// min(k + s - 32, 31).
uint32_t ReferenceModulation16(uint32_t k, uint32_t s);
// The shade of a channel value (2^-25; plus the dither on 16 bits):
// negative as a signed number 0, else value >> shift, at most last.
uint32_t ReferenceShade(uint32_t value, int32_t shift, uint32_t last);
// fix(w): w x 2^25 to the nearest integer, ties to even, low 32 bits (0
// for an infinity or a NaN), shifted right arithmetically by level.
uint32_t ReferenceFix(double w, uint32_t level);

struct ReferenceTexel {
    uint32_t u = 0, v = 0;
};
// u and v (level-shifted) at pixel x of a row drawn from row.first to
// row.end.
ReferenceTexel ReferenceTexelAt(const RasterContext& context, bool perspective, int32_t x, const ReferenceRun& row);

TexturedPixelRule LitTexPointRule(const SpanAxes& axes);
