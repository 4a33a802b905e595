// SpanRasterizer::BuildClippedEdges: the polygon clipped against the two
// vertical clip lines, then edge tables built in floating point.
#include <vector>

#include "render/raster/FixedPoint.h"
#include "render/raster/SpanRasterizer.h"
#include "render/raster/VectorLerp.h"

namespace {

// One pass of the clip against x = line, keeping the side where
// inside(x) holds. Each input edge adds at most two output vertices, so
// the output never outgrows twice the input.
template <class Inside>
void ClipAgainst(const std::vector<RasterPoint>& in, std::vector<RasterPoint>* out, float line, Inside inside) {
    // out must be another vector than in, since it is emptied before in is read.
    out->clear();
    if (in.empty()) return;
    // Starting from the last vertex makes the closing edge part of the walk.
    const RasterPoint* prev = &in.back();
    for (const RasterPoint& cur : in) {
        const bool prevIn = inside(prev->x), curIn = inside(cur.x);
        if (prevIn != curIn) {
            const float t = (line - prev->x) / (cur.x - prev->x);
            const float a[3] = {cur.x, cur.y, cur.z};
            const float b[3] = {prev->x, prev->y, prev->z};
            float crossing[3];
            LerpVector(a, crossing, b, t);
            // x is set to the line itself, so rounding in the interpolation cannot leave the
            // vertex beside it.
            out->push_back({line, crossing[1], crossing[2]});
        }
        if (curIn) out->push_back(cur);
        prev = &cur;
    }
}

}  // namespace

int32_t SpanRasterizer::BuildClippedEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n) {
    if (!positions || n < 3) return 0;
    std::vector<RasterPoint> polygon;
    polygon.reserve(static_cast<size_t>(n));
    // Without an index list the first n positions are taken in order.
    for (int32_t i = 0; i < n; ++i) polygon.push_back(positions[indices ? indices[i] : static_cast<uint32_t>(i)]);
    std::vector<RasterPoint> clipped;
    clipped.reserve(2 * polygon.size());
    const float left = static_cast<float>(clipRect.left), right = static_cast<float>(clipRect.right);
    ClipAgainst(polygon, &clipped, left, [left](float x) { return x >= left; });
    polygon.reserve(2 * clipped.size());
    // The second pass writes back into polygon, whose vertices the first pass has already
    // consumed.
    ClipAgainst(clipped, &polygon, right, [right](float x) { return x <= right; });
    // An edge fills at most one table entry, so this bound keeps m inside the tables.
    if (polygon.size() < 3 || polygon.size() > static_cast<size_t>(kEdgeTableSize)) return 0;

    topEdge = 0;
    int32_t m = 0;
    const RasterPoint* prev = &polygon.back();
    for (const RasterPoint& cur : polygon) {
        const bool down = prev->y < cur.y;
        const RasterPoint& top = down ? *prev : cur;
        const RasterPoint& bottom = down ? cur : *prev;
        int32_t first = ToFixed(top.y);
        int32_t end = ToFixed(bottom.y);
        if (first < clipRect.top) first = clipRect.top;
        if (end > clipRect.bottom) end = clipRect.bottom;
        // Rows run from first up to but not including end. A horizontal edge has both equal and is
        // dropped here, which also keeps the slope's divisor from being zero.
        if (first < end) {
            edgeFirstRow[m] = first;
            edgeEndRow[m] = end;
            // For the first entry this compares the row with itself, and topEdge stays 0.
            if (first < edgeFirstRow[topEdge]) topEdge = static_cast<uint32_t>(m);
            const double slope = (double{bottom.x} - top.x) / (double{bottom.y} - top.y);
            edgeSlope[m] = ToFixed(slope * kEdgeOne);
            // x is taken at the centre of the first kept row, so an edge cut off by the top clip
            // starts further along its slope. With top (10, 2), slope 0.5 and first = 2, it is
            // 10.25 before scaling.
            edgeX[m] = ToFixed((top.x + slope * (first + 0.5 - top.y)) * kEdgeOne);
            ++m;
        }
        prev = &cur;
    }
    // A single edge bounds no span, so it counts as nothing to draw.
    return m < 2 ? 0 : m;
}
