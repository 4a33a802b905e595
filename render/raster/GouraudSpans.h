// The Gouraud span family: red, green and blue interpolated over the plane
// (originC, dcdx, dcdy, channels 0 to 2) with interpolated depth, on 32- and
// 16-bit targets. Depth test: stored <= new. A 16-bit pixel is ordered-
// dithered by the pixel's screen-door threshold entry, each channel
// saturated at 31 before it is packed; the 16-bit blend weight is
// ((blend weight entry >> 5) + opacity) >> 3. The Blend spans leave the
// colour alone at opacity 0 (the depth rule still applies).
//
// GouraudSpanTable lists the colour spans (targets 32, 16; sets and cases
// in the order of SpanTable.h), then the depth-only pairs of 32 and of 16
// bits, then EmptySpanGouraud.
#pragma once

#include <cstdint>
#include <span>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

int32_t EmptySpanGouraud(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

std::span<const SpanEntry> GouraudSpanTable();
// The row for a target depth (32, 16), set and case; the empty span's row
// for anything else.
int32_t GouraudSpanIndex(int32_t bits, SpanSet set, DepthCase depthCase);
SpanFunction ChooseGouraudSpan(const RasterContext& context);
