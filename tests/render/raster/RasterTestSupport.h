// Test support of the rasterisers: a target with its depth buffer, and the
// slow reference evaluator of the span contract.
//
// The reference is written from the contract, apart from the spans: for a
// record and a trapezoid it works out each row's pixels from the edges,
// evaluates every attribute of every pixel directly from the planes (no
// stepping), and applies the screen door, the depth rule and the colour
// write or blend of the span's set and case. It reads the span's axes from
// its name. The span families of later rasterisers extend it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/port/ImageDescriptor.h"
#include "platform/pictures/PngPicture.h"
#include "render/raster/RasterContext.h"

// A colour buffer of the given depth (rows padded to 4 bytes plus a spare
// word, top-down or bottom-up) and a depth buffer of the same size.
struct RasterTarget {
    int32_t width = 0, height = 0, bits = 32;
    std::vector<uint8_t> colour;
    std::vector<int32_t> depth;
    ImageDescriptor descriptor;

    RasterTarget(int32_t w, int32_t h, int32_t bitsPerPixel, bool topDown = true);
    RasterTarget(const RasterTarget& other);
    RasterTarget& operator=(const RasterTarget&) = delete;
    // The pixel value at (x, y) of the displayed rows.
    uint32_t Pixel(int32_t x, int32_t y) const;
    void Fill(uint32_t pixel);
    void FillDepth(int32_t value);
};

// The target's pixels as a picture; 16-bit pixels widen each 5-bit value
// to 8 bits (v << 3).
Picture PictureOfRasterTarget(const RasterTarget& t);

// The axes of a flat or Gouraud span, read from its name.
struct ReferenceSpan {
    bool known = false;
    bool empty = false;
    bool gouraud = false;
    int32_t bits = 32;
    int32_t set = 0;        // 0 Opaque, 1 Blend, 2 ScreenDoor
    bool testsDepth = false, writesDepth = false, writesColor = true;
    // The ramp and recorder families, which have evaluators of their own.
    bool ramp = false, toon = false;
    int32_t recordMode = -1;
};
ReferenceSpan ReferenceSpanNamed(const std::string& name);

struct ReferenceResult {
    int32_t returned = 0;
    int32_t edgeXA = 0, edgeXB = 0;  // edgeX[edgeA], edgeX[edgeB] afterwards
};
// Draws the trapezoid into colourFirstRow (laid out as the context's target)
// and depth (rows of the target's width).
ReferenceResult ReferenceDraw(const RasterContext& context, const ReferenceSpan& span, uint32_t edgeA,
                              uint32_t edgeB, int32_t firstRow, int32_t endRow, uint8_t* colourFirstRow,
                              int32_t* depth);

// The runs of a trapezoid's rows, the left end rounding at leftRound (2047
// or 2048), the right at 2048, both clipped; empty and reversed runs
// included. result gets the return value and the advanced edges.
struct ReferenceRun {
    int32_t y, first, end;
};
std::vector<ReferenceRun> ReferenceRuns(const RasterContext& context, uint32_t edgeA, uint32_t edgeB,
                                        int32_t firstRow, int32_t endRow, int32_t leftRound,
                                        ReferenceResult* result);

// The ramp and toon spans (span.ramp or span.toon, span.bits, depth test
// and write from the name) on the rasteriser as it stands before the call.
class RampSpanRasterizer;
ReferenceResult ReferenceRampDraw(const RampSpanRasterizer& rasterizer, const ReferenceSpan& span, uint32_t edgeA,
                                  uint32_t edgeB, int32_t firstRow, int32_t endRow, uint8_t* colourFirstRow,
                                  int32_t* depth);

// What the recorder spans leave: the hit list, the two-layer pairs (row y,
// pixel x at (y x width + x) x 2, top row first), the row extents with
// their bounds, and the depth buffer.
class SpanRecorder;
struct RecordOutcome {
    std::vector<uint32_t> hitWords;  // five words a hit
    std::vector<int32_t> pairs;
    int32_t pairsWidth = 0;
    std::vector<int32_t> extents;  // first and end a row
    int32_t minRow = 0, maxRow = 0;
    std::vector<int32_t> depth;
};
// The outcome as the recorder holds it now (pairs read from its two-layer
// buffer when it covers pairsWidth x pairsHeight).
RecordOutcome RecordOutcomeOf(const SpanRecorder& recorder, const std::vector<int32_t>& depth, int32_t pairsWidth,
                              int32_t pairsHeight);
// Applies span mode recordMode to the outcome as the recorder would.
ReferenceResult ReferenceRecord(const SpanRecorder& recorder, int32_t recordMode, uint32_t edgeA, uint32_t edgeB,
                                int32_t firstRow, int32_t endRow, RecordOutcome* outcome);
