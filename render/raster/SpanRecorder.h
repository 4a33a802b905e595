// SpanRecorder: a polygon rasteriser that draws nothing visible. It walks
// polygons as the flat rasteriser does (both span ends rounding at + 2048)
// and, by its mode, records what they cover:
// - mode 1, picking: one hit record (pickId1, pickId2, depth, x, y) for the
//   first pixel of the first row of each trapezoid that covers a row (a row
//   whose run is empty counts); with allHits and a depth buffer instead
//   every pixel that passes the depth test (stored < new), its depth
//   stored. A polygon that the set-up drops is recorded as the point of its
//   first vertex (x and y rounded, when inside the clip rectangle).
// - mode 2, two nearest depths: for every pixel, the pair (near, second) of
//   twoLayerDepth (64-bit pixels, bottom-up or top-down) keeps the two
//   largest depths seen. Nothing is recorded without a buffer, or with one
//   smaller than the target.
// - mode 0, row extents: (first pixel, end pixel) of every row covered,
//   indexed by row, even when the run is empty; minRow and maxRow follow
//   the smallest first row and largest end row recorded.
// Any other non-zero mode acts as mode 1. Raster flags, opacity and target
// depth play no part.
//
// A hit list or row-extent array that cannot grow drops the record (mode 0
// stops the span).
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"
#include "engine/port/ImageDescriptor.h"
#include "render/raster/HitRecord.h"
#include "render/raster/SpanRasterizer.h"

struct RowExtent {
    int32_t first = 0;
    int32_t end = 0;  // exclusive
};

class SpanRecorder : public SpanRasterizer {
public:
    static constexpr uint8_t kModeRowExtents = 0;
    static constexpr uint8_t kModeHits = 1;
    static constexpr uint8_t kModeTwoLayerDepth = 2;

    SpanRecorder();
    ~SpanRecorder() override;

    // The hook first; then RecordSpanMode2 for mode 2, RecordSpanMode0 for
    // mode 0, RecordSpanMode1 for any other mode.
    void ChooseSpans() override;
    // The flat polygon operation; in mode 1 a dropped polygon gives the hit
    // of its first vertex.
    void DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n, uint32_t color) override;
    // Appends a copy of the record; false, the list as it was, when the
    // list cannot grow.
    bool AppendHit(const HitRecord& record);

    uint32_t HitCount() const { return hits.count; }
    // The hit list (null when empty).
    const HitRecord* Hits() const { return hits.count ? static_cast<const HitRecord*>(hits.data) : nullptr; }
    // The extent of a row, null for a row not in the array.
    const RowExtent* RowExtentOf(int32_t row) const;

    uint8_t mode = kModeHits;
    uint8_t allHits = 0;
    uint32_t pickId1 = 0, pickId2 = 0;
    GrowArray hits;        // HitRecord elements, doubling, zero-filled
    GrowArray rowExtents;  // RowExtent elements, indexed by row
    int32_t minRow = INT32_MAX;
    int32_t maxRow = INT32_MIN;
    const ImageDescriptor* twoLayerDepth = nullptr;  // two i32 per pixel: nearest, second nearest
};
