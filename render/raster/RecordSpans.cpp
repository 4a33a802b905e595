/*
 * Span functions that record where a polygon falls instead of colouring the target: pixel extents
 * per row, a list of hits, or the two nearest depths of each pixel. The recorder's mode selects
 * one through RecordSpanForMode, and each walks its rows through the shared span frame with the
 * same left rounding. Results gather in the recorder or its buffers from call to call, and no span
 * here resets them.
 */
#include "render/raster/RecordSpans.h"

#include <cstddef>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanRecorder.h"

namespace {

constexpr int32_t kTwoLayerPixelBytes = 8;

int32_t RecordSpanMode0(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    auto* r = static_cast<SpanRecorder*>(c);
    // Entries up to endRow - 1 must exist before the walk writes them. The endRow > 0 test comes
    // first because a negative value cast to unsigned would look like a huge row count. A failed
    // growth returns before the row range or the edges change.
    if (endRow > 0 && static_cast<uint32_t>(endRow) > r->rowExtents.count &&
        !r->rowExtents.SetCount(static_cast<uint32_t>(endRow)))
        return endRow;
    if (firstRow >= endRow) return endRow;
    if (firstRow < r->minRow) r->minRow = firstRow;
    if (endRow > r->maxRow) r->maxRow = endRow;
    // Fetched only after SetCount, so the pointer refers to the storage as it stands once grown.
    auto* extents = static_cast<RowExtent*>(r->rowExtents.data);
    return SpanFrameRows<kLeftRoundOpen>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        // Rows above 0 have no entry (the set-up clips rows to the target).
        if (y >= 0) extents[y] = RowExtent{xs, xe};
    });
}

int32_t RecordSpanMode1(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    auto* r = static_cast<SpanRecorder*>(c);
    // Recording every hit needs a depth buffer to test against; without one the span falls back to
    // a single hit per call.
    const bool every = r->allHits != 0 && c->depthBuffer != nullptr;
    const uint32_t dz = static_cast<uint32_t>(c->dzdx);
    // Without every hit the first row with a run gives the one hit; the
    // remaining rows only step the edges (the same x as advancing them to
    // endRow at once).
    bool recorded = false;
    return SpanFrameRows<kLeftRoundOpen>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        if (recorded || xs > xe) return;
        if (!every) {
            r->AppendHit({r->pickId1, r->pickId2, static_cast<int32_t>(DepthAt(*c, xs, y)), xs, y});
            recorded = true;
            return;
        }
        int32_t* depth = DepthRow(*c, y);
        uint32_t z = DepthAt(*c, xs, y);
        // Depth steps in unsigned arithmetic, where overflow wraps instead of being undefined. The
        // step sits in the loop header so that the continue for a rejected pixel still advances z.
        for (int32_t x = xs; x < xe; ++x, z += dz) {
            if (!ApplyDepthRule<DepthCase::ZTestWrite, false>(depth + x, static_cast<int32_t>(z))) continue;
            r->AppendHit({r->pickId1, r->pickId2, static_cast<int32_t>(z), x, y});
        }
    });
}

int32_t RecordSpanMode2(RasterContext* c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    auto* r = static_cast<SpanRecorder*>(c);
    const ImageDescriptor* buffer = r->twoLayerDepth;
    // Decided once per span. With an unsuitable buffer the frame still runs and only the writes
    // are skipped.
    const bool covered = TwoLayerDepthCovers(buffer, c->target);
    const uint32_t dz = static_cast<uint32_t>(c->dzdx);
    return SpanFrame<kLeftRoundOpen>(c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        if (!covered) return;
        auto* pairs = reinterpret_cast<int32_t*>(buffer->firstRow + static_cast<ptrdiff_t>(y) * buffer->rowStep);
        uint32_t z = DepthAt(*c, xs, y);
        for (int32_t x = xs; x < xe; ++x, z += dz) {
            int32_t* pair = pairs + 2 * static_cast<ptrdiff_t>(x);
            const int32_t depth = static_cast<int32_t>(z);
            // pair[0] holds the nearest depth and pair[1] the second. From (100, 40), a depth of
            // 70 gives (100, 70) and a depth of 120 gives (120, 100). The old nearest value must
            // move down before it is overwritten. A depth equal to pair[0] can still fill pair[1].
            if (pair[0] < depth) {
                pair[1] = pair[0];
                pair[0] = depth;
            } else if (pair[1] < depth) {
                pair[1] = depth;
            }
        }
    });
}

const SpanEntry kRecordSpans[] = {
    {"RecordSpanMode0", &RecordSpanMode0},
    {"RecordSpanMode1", &RecordSpanMode1},
    {"RecordSpanMode2", &RecordSpanMode2},
};

}  // namespace

std::span<const SpanEntry> RecordSpanTable() { return kRecordSpans; }

SpanFunction RecordSpanForMode(uint8_t mode) {
    if (mode == SpanRecorder::kModeTwoLayerDepth) return &RecordSpanMode2;
    if (mode == SpanRecorder::kModeRowExtents) return &RecordSpanMode0;
    return &RecordSpanMode1;
}

bool TwoLayerDepthCovers(const ImageDescriptor* buffer, const ImageDescriptor& target) {
    return buffer && buffer->firstRow && buffer->bytesPerPixel == kTwoLayerPixelBytes &&
           buffer->width >= target.width && buffer->height >= target.height;
}
