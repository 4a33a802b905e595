/*
 * Records what polygons cover instead of painting them, reusing the base class's edge set-up and
 * walk. ChooseSpans turns mode into the recording span, so it must run again after mode changes.
 * DrawPolygon adds a hit of its own when the set-up leaves nothing to walk.
 */
#include "render/raster/SpanRecorder.h"

#include "render/raster/FixedPoint.h"
#include "render/raster/RecordSpans.h"

SpanRecorder::SpanRecorder() {
    // Capacity 0 takes no storage, so neither can fail.
    hits.Init(static_cast<int32_t>(sizeof(HitRecord)), 0, 0, 0, 1);
    rowExtents.Init(static_cast<int32_t>(sizeof(RowExtent)), 0, 0, 0, 1);
}

SpanRecorder::~SpanRecorder() {
    hits.Free();
    rowExtents.Free();
}

void SpanRecorder::ChooseSpans() {
    if (chooseHook && chooseHook(this) != 0) return;
    currentSpan = RecordSpanForMode(mode);
}

void SpanRecorder::DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n, uint32_t color) {
    const bool walked = DrawWithPlanes(positions, indices, n, [&] {
        flatColor = color;
        SetupDepthGradient(positions[indices[0]], positions[indices[1]], positions[indices[2]]);
    });
    // The pointers and n are tested again because DrawWithPlanes also answers false for bad
    // arguments, and a vertex is read next.
    if (walked || mode != kModeHits || !positions || !indices || n < 3) return;
    // A polygon too small (or too thin) to cover a row centre is the hit of
    // its first vertex.
    const RasterPoint& p = positions[indices[0]];
    const int32_t x = ToFixed(p.x), y = ToFixed(p.y);
    // The rounded point is tested, with right and bottom exclusive: x = 9.6 becomes 10 and is
    // outside a clip ending at 10.
    if (x < clipRect.left || x >= clipRect.right || y < clipRect.top || y >= clipRect.bottom) return;
    // The planes were not set up for this polygon, so depth comes from the vertex itself; the
    // unsigned sum wraps instead of overflowing.
    const uint32_t depth = static_cast<uint32_t>(ToFixed(double{p.z} * kDepthOne)) + static_cast<uint32_t>(depthBias);
    AppendHit({pickId1, pickId2, static_cast<int32_t>(depth), x, y});
}

bool SpanRecorder::AppendHit(const HitRecord& record) {
    const uint32_t n = hits.count;
    // At UINT32_MAX, n + 1 would wrap to 0 and empty the list.
    if (n == UINT32_MAX || !hits.SetCount(n + 1)) return false;
    // data is read after SetCount, since growing may move the storage.
    static_cast<HitRecord*>(hits.data)[n] = record;
    return true;
}

const RowExtent* SpanRecorder::RowExtentOf(int32_t row) const {
    if (row < 0 || static_cast<uint32_t>(row) >= rowExtents.count) return nullptr;
    return static_cast<const RowExtent*>(rowExtents.data) + row;
}
