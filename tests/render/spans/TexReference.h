// The reference of the texture members whose texels carry no transparency,
// written from the rules apart from render/spans: the texel coordinates of
// the lit-texture reference (ReferenceTexelAt; the perspective walk at the
// plain precision, rounding by the addition), the point fetch through the
// level's masks, and the texel as the pixel: all four bytes on a 32-bit
// target, each channel's top five bits at the top of its field of the
// current layout on a 16-bit one.
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// A texel word as a pixel of the current 16-bit layout, field by field
// from the layout's masks.
uint32_t ReferenceTexelPixel16(uint32_t texel);

TexturedPixelRule TexPointRule(const SpanAxes& axes);
// The bilinear members: the coordinates less half a texel, the two-bit
// filter of the plain path (perspective walk rounding by the addition) or
// the 8-bit filter of the MMX path (single-precision walk), clamped or
// wrapped; the filtered word as the texel.
TexturedPixelRule TexBilinearRule(const SpanAxes& axes);
