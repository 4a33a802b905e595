// The evaluator of the recorder spans, on an outcome record.
#include <algorithm>
#include <cstring>

#include "render/raster/SpanRecorder.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

int32_t RecordDepthAt(const RasterContext& c, int32_t x, int32_t y) {
    // The plane is summed in 64 bits and only its low 32 bits are kept; the bias is then added
    // modulo 2^32, so an overflowing depth wraps instead of saturating.
    const int64_t plane = int64_t{c.originZ} + (int64_t{x} - c.originX) * c.dzdx + (int64_t{y} - c.originY) * c.dzdy;
    return static_cast<int32_t>(static_cast<uint32_t>(plane) + static_cast<uint32_t>(c.depthBias));
}

void AddHit(RecordOutcome* o, const SpanRecorder& r, int32_t z, int32_t x, int32_t y) {
    // The word order must match the five-word hit layout that RecordOutcomeOf copies out of the
    // recorder, or the two outcomes cannot be compared.
    const uint32_t words[5] = {r.pickId1, r.pickId2, static_cast<uint32_t>(z), static_cast<uint32_t>(x),
                               static_cast<uint32_t>(y)};
    o->hitWords.insert(o->hitWords.end(), words, words + 5);
}

}  // namespace

RecordOutcome RecordOutcomeOf(const SpanRecorder& r, const std::vector<int32_t>& depth, int32_t pairsWidth,
                              int32_t pairsHeight) {
    RecordOutcome o;
    o.depth = depth;
    o.pairsWidth = pairsWidth;
    o.hitWords.resize(size_t{r.hits.count} * 5);
    if (r.hits.count) std::memcpy(o.hitWords.data(), r.hits.data, o.hitWords.size() * 4);
    o.extents.resize(size_t{r.rowExtents.count} * 2);
    if (r.rowExtents.count) std::memcpy(o.extents.data(), r.rowExtents.data, o.extents.size() * 4);
    o.minRow = r.minRow;
    o.maxRow = r.maxRow;
    // Pairs are copied row by row without padding, and only when the image covers the whole
    // requested area; otherwise the vector stays empty, which ReferenceRecord takes as nothing to
    // update.
    const ImageDescriptor* b = r.twoLayerDepth;
    if (b && b->width >= pairsWidth && b->height >= pairsHeight)
        for (int32_t y = 0; y < pairsHeight; ++y)
            for (int32_t x = 0; x < pairsWidth; ++x) {
                int32_t pair[2];
                std::memcpy(pair, b->PixelAddress(x, y), 8);
                o.pairs.push_back(pair[0]);
                o.pairs.push_back(pair[1]);
            }
    return o;
}

ReferenceResult ReferenceRecord(const SpanRecorder& r, int32_t recordMode, uint32_t edgeA, uint32_t edgeB,
                                int32_t firstRow, int32_t endRow, RecordOutcome* o) {
    ReferenceResult result;
    // The rows are grown with zeros before the runs are computed, so even an empty row range
    // leaves extents for every row below endRow.
    if (recordMode == 0 && endRow > 0 && o->extents.size() < size_t(endRow) * 2)
        o->extents.resize(size_t(endRow) * 2, 0);
    const std::vector<ReferenceRun> runs = ReferenceRuns(r, edgeA, edgeB, firstRow, endRow, 2048, &result);
    if (runs.empty()) return result;
    if (recordMode == 0) {
        o->minRow = std::min(o->minRow, firstRow);
        o->maxRow = std::max(o->maxRow, endRow);
        for (const ReferenceRun& run : runs) {
            o->extents[size_t(run.y) * 2] = run.first;
            o->extents[size_t(run.y) * 2 + 1] = run.end;
        }
        return result;
    }
    for (const ReferenceRun& run : runs) {
        if (recordMode == 1 && run.first > run.end) continue;
        // Without both allHits and a depth buffer, one hit at the start of the first run that is
        // not inverted ends the work.
        if (recordMode == 1 && !(r.allHits && r.depthBuffer)) {
            AddHit(o, r, RecordDepthAt(r, run.first, run.y), run.first, run.y);
            break;
        }
        for (int32_t x = run.first; x < run.end; ++x) {
            const int32_t z = RecordDepthAt(r, x, run.y);
            if (recordMode == 1) {
                int32_t& stored = o->depth[size_t(run.y) * size_t(r.target.width) + size_t(x)];
                // The test is strict: a span at the depth already stored for the pixel adds no
                // hit.
                if (!(stored < z)) continue;
                stored = z;
                AddHit(o, r, z, x, run.y);
            } else if (!o->pairs.empty()) {
                int32_t* pair = &o->pairs[(size_t(run.y) * size_t(o->pairsWidth) + size_t(x)) * 2];
                // The pair holds the two largest depths, larger first. From (50, 20), z 60 gives
                // (60, 50), z 30 gives (50, 30) and z 50 gives (50, 50).
                if (pair[0] < z) {
                    pair[1] = pair[0];
                    pair[0] = z;
                } else if (pair[1] < z) {
                    pair[1] = z;
                }
            }
        }
    }
    return result;
}
