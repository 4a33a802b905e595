// Test support of the textured rasterisers: a distinct recording span for
// every named row of the textured span groups, registered in place of the
// span families, with the log of their calls and the name of any span.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/raster/RasterContext.h"

struct RecordedSpanCall {
    int32_t row = 0;  // the row of the textured span table
    uint32_t edgeA = 0, edgeB = 0;
    int32_t firstRow = 0, endRow = 0;
};

// Registers recording span i at row i of every group (the rows of the
// current state record).
void RegisterRecordingSpans();
// The recording span of a row.
SpanFunction RecordingSpanOfRow(int32_t row);
// The calls since the last clear.
std::vector<RecordedSpanCall>& RecordedSpanCalls();
// The group a selector picks from: its name without "Select", "Spans"
// made "Span", and the set of a set selector dropped.
std::string GroupOfSelector(std::string name);
// The name of the span a selector returns for the flags, the opacity and
// the presence of a depth buffer, worked out from the selector rules apart
// from the code (a set selector's flags as its caller reduced them).
struct SpanSelectorEntry;
std::string ExpectedSelectedSpan(const SpanSelectorEntry& selector, uint32_t flags, uint32_t opacity,
                                 bool depthBuffer);
// The name of a span of the textured, Gouraud or flat table ("?" when in
// none, "null" for null).
std::string SpanName(SpanFunction span);
