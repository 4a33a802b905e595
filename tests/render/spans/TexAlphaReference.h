// The reference of the texture members whose texels weigh their own blend,
// written from the rules apart from render/spans. Each rule gives the
// texel word of a pixel: the point texel, the texel filtered byte by byte
// (a + floor((b - a) f / 256) across, then down, all four bytes), or for a
// mask texture the dithered sample's byte in the top byte. The weighing
// and the blend over the stored (or backdrop) pixel are the reference
// draw's (TexturedReference.cpp).
#pragma once

#include <cstdint>

#include "tests/render/spans/TexturedReference.h"

// The weight of a texel with transparency a at the polygon's opacity.
uint32_t ReferenceTexelWeight(uint32_t transparency, uint32_t opacity);

TexturedPixelRule TexAlphaRule(const SpanAxes& axes);
TexturedPixelRule TexMaskRule(const SpanAxes& axes);
