// The rows of a trapezoid as the span contract gives them, for the
// evaluators of the ramp and recorder spans.
#include "tests/render/raster/RasterTestSupport.h"

std::vector<ReferenceRun> ReferenceRuns(const RasterContext& c, uint32_t edgeA, uint32_t edgeB, int32_t firstRow,
                                        int32_t endRow, int32_t leftRound, ReferenceResult* result) {
    std::vector<ReferenceRun> runs;
    *result = {endRow, c.edgeX[edgeA], c.edgeX[edgeB]};
    // An empty row range returns the edges exactly as they came in, because the result was filled
    // beforehand.
    if (firstRow >= endRow) return runs;
    // Edges starting at the same x are ordered by slope, so the one with the smaller slope bounds
    // the left side.
    const bool aLeft = !(c.edgeX[edgeB] < c.edgeX[edgeA] ||
                         (c.edgeX[edgeB] == c.edgeX[edgeA] && c.edgeSlope[edgeB] < c.edgeSlope[edgeA]));
    const auto at = [&](uint32_t edge, int64_t k) {
        return static_cast<int32_t>(static_cast<uint32_t>(int64_t{c.edgeX[edge]} + k * c.edgeSlope[edge]));
    };
    for (int32_t y = firstRow; y < endRow; ++y) {
        const int64_t k = y - firstRow;
        const int64_t left = aLeft ? at(edgeA, k) : at(edgeB, k);
        const int64_t right = aLeft ? at(edgeB, k) : at(edgeA, k);
        // Positions have 12 fraction bits: x 8.5 is 34816, and with 2048 added the shift gives 9.
        const int32_t xs = static_cast<int32_t>(static_cast<uint32_t>(left + leftRound)) >> 12;
        const int32_t xe = static_cast<int32_t>(static_cast<uint32_t>(right + 2048)) >> 12;
        // Clipping can leave first at or beyond end; the run is still pushed, so callers must
        // cope.
        runs.push_back({y, xs > c.clipRect.left ? xs : c.clipRect.left, xe < c.clipRect.right ? xe : c.clipRect.right});
    }
    result->edgeXA = at(edgeA, endRow - firstRow);
    result->edgeXB = at(edgeB, endRow - firstRow);
    return runs;
}
