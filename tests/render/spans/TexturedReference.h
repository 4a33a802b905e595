// The reference evaluator of the textured spans, written from the span
// contract apart from render/spans: no templates, no packed arithmetic.
// For a record and a trapezoid it works out each row's pixels (the shared
// ReferenceRuns), evaluates the depth of every pixel from the plane, and
// applies the screen door, the depth case and the set channel by channel.
// The source colour of a pixel comes from the family's pixel rule: each
// family adds its rule to TexturedPixelRuleOf (TexturedReference.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "render/raster/SpanTable.h"
#include "tests/render/raster/RasterTestSupport.h"

// The source colour of pixel (x, y) in the target's form (a 16-bit pixel
// in the low half).
using TexturedPixelRule = std::function<uint32_t(const RasterContext& context, int32_t x, int32_t y)>;

// The rule of a family's member, or an empty function when the family has
// none yet (a registered colour member without a rule is a test failure).
TexturedPixelRule TexturedPixelRuleOf(const SpanAxes& axes);

// Draws the trapezoid into colourFirstRow (laid out as the context's
// target) and depth (rows of the target's width; may be null for a
// NoDepth or depth-free member). rule is not called for depth-only axes.
ReferenceResult TexturedReferenceDraw(const RasterContext& context, const SpanAxes& axes,
                                      const TexturedPixelRule& rule, uint32_t edgeA, uint32_t edgeB,
                                      int32_t firstRow, int32_t endRow, uint8_t* colourFirstRow, int32_t* depth);

// The value of an attribute plane at a pixel, in 64-bit arithmetic cut to
// 32 bits.
uint32_t ReferencePlane(int32_t origin, int32_t perX, int32_t perY, int32_t x, int32_t y, int32_t originX,
                        int32_t originY);
