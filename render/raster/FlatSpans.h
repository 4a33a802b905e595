// The flat span family: one packed colour (flatColor, already in the
// target's format: the whole word at 32 bits, the low half at 16, the low
// byte at 8) with the depth plane of the polygon. Depth test: stored < new.
// Blend weight: opacity (at 16 bits opacity >> 3). The depth-only pair
// touches no colour and serves every target.
//
// FlatSpanTable lists the 38 named spans and EmptySpanFlat: first the
// colour spans (targets 32, 16, 8; sets and cases in the order of
// SpanTable.h), then FlatSpanTo32DepthOnlyWrite and
// FlatSpanTo32DepthOnlyTestWrite, then EmptySpanFlat.
#pragma once

#include <cstdint>
#include <span>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

int32_t EmptySpanFlat(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

std::span<const SpanEntry> FlatSpanTable();
// The row of the span for a target depth (32, 16, 8), set and case; the
// empty span's row for anything else.
int32_t FlatSpanIndex(int32_t bits, SpanSet set, DepthCase depthCase);
// The flat chooser's pick for the context's target, flags, opacity and
// depth buffer.
SpanFunction ChooseFlatSpan(const RasterContext& context);
