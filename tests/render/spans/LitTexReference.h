// The reference of the lit-texture members of the plain path, written
// from the rules apart from render/spans: texel coordinates by plain
// arithmetic (affine: 64-bit planes; perspective: the sub-spans walked
// pixel by pixel from the row start), with the half-texel bias for the
// bilinear members; the point fetch through the masks, or the four
// bilinear taps by the clamp or wrap rule blended one byte at a time; and
// the modulation one channel at a time from its formula, not from the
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
// for an infinity or a NaN), less bias (also after an infinity), shifted
// right arithmetically by level.
uint32_t ReferenceFix(double w, uint32_t level, uint32_t bias = 0);

// fix(w) by the addition of the MMX path: the low 32 bits of the pattern
// of the double w + 1.5 x 2^27 (0 for an infinity or a NaN), less bias,
// shifted right arithmetically by level.
uint32_t ReferenceFixBySum(double w, uint32_t level, uint32_t bias = 0);

struct ReferenceTexel {
    uint32_t u = 0, v = 0;
};
// u and v (less bias, level-shifted) at pixel x of a row drawn from
// row.first to row.end; single: the perspective walk in the single
// precision of the MMX path; bySum: the plain precision's walk rounding by
// the addition (single rounds so in any case).
ReferenceTexel ReferenceTexelAt(const RasterContext& context, bool perspective, int32_t x, const ReferenceRun& row,
                                uint32_t bias = 0, bool single = false, bool bySum = false);

// The MMX path's forms, per channel: the modulation of byte t by shade s
// (s <= 256: (t s) >> 8; else min(255, t + s - 256), or 0 from 32768 on),
// the 8-bit filter one byte at a time (t00 + floor((t01 - t00) fu / 256)
// across, then down by fv), and the pixel of a texel in the target's form
// (shade: interpolant >> 16, or on 16 bits 0 for a negative interpolant,
// else >> 19; 16-bit channels saturated at 31 in the current layout).
uint32_t ReferenceLaneModulation(uint32_t t, uint32_t s);
uint32_t ReferenceLaneFilter(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv);
uint32_t ReferenceLanePixel(const RasterContext& context, int32_t bits, uint32_t texel, int32_t x, int32_t y);

// The bilinear blend one byte at a time: per byte, across (a / 4)(4 - fu)
// + (b / 4) fu, truncated, then down the same way by fv.
uint32_t ReferenceBilinearBlend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv);
// The clamped or wrapped blend of the bound level at (u, v).
uint32_t ReferenceBilinearTexel(const RasterContext& context, bool clamp, uint32_t u, uint32_t v);
// The same taps through the 8-bit filter (bits 9 to 16 of u and v).
uint32_t ReferenceLaneBilinearTexel(const RasterContext& context, bool clamp, uint32_t u, uint32_t v);

TexturedPixelRule LitTexPointRule(const SpanAxes& axes);
TexturedPixelRule LitTexBilinearRule(const SpanAxes& axes);
TexturedPixelRule LitTexLaneRule(const SpanAxes& axes);
