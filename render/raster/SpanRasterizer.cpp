/*
 * Carries a polygon from vertices to filled rows. DrawPolygon quantises and clips the edges
 * through BuildEdges, sets colour and depth plane only if something is left to draw, then walks
 * the edge tables with currentSpan. These steps pass their results through fields inherited from
 * RasterContext, so one object handles one polygon at a time. SetTarget comes before the clip
 * setters, which clamp to the target's size, and ChooseSpans before drawing, since a null
 * currentSpan fills nothing.
 */
#include "render/raster/SpanRasterizer.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "render/raster/FixedPoint.h"
#include "render/raster/FlatSpans.h"
#include "render/raster/RasterTables.h"
#include "render/raster/VectorLerp.h"

SpanRasterizer::SpanRasterizer() {
    // The record's defaults are those of a new rasteriser; the tables are
    // built on first use.
    ReciprocalTable();
    ChannelClampTable();
    SignedFractionTable();
}

int32_t SpanRasterizer::WalkTrapezoids(int32_t edgeCount) {
    // BuildEdges leaves topEdge below the count it returns; a caller that fills the tables itself
    // must also set topEdge, or the walk is refused with 0.
    if (edgeCount < 2 || edgeCount > kEdgeTableSize || topEdge >= static_cast<uint32_t>(edgeCount)) return 0;
    return Walk(edgeCount, [this](uint32_t a, uint32_t b, int32_t first, int32_t end) {
        return DrawSpans(a, b, first, end);
    });
}

void SpanRasterizer::ChooseSpans() {
    if (chooseHook && chooseHook(this) != 0) return;
    currentSpan = ChooseFlatSpan(*this);
}

const PortRect* SpanRasterizer::SetTarget(const ImageDescriptor* descriptor) {
    if (!descriptor) {
        target = ImageDescriptor{};
        return nullptr;
    }
    target = *descriptor;
    // This clamp can only shrink the rectangle: after going from a target 100 wide to one 200
    // wide, a clip ending at 100 still ends there until a clip setter widens it.
    if (clipRect.left < 0) clipRect.left = 0;
    if (clipRect.top < 0) clipRect.top = 0;
    if (clipRect.right > target.width) clipRect.right = target.width;
    if (clipRect.bottom > target.height) clipRect.bottom = target.height;
    return &clipRect;
}

int32_t SpanRasterizer::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // Each side is clamped on its own, so the result may be inverted: rows 300 to 400 on a target
    // 200 high are stored as 300 to 200, which BuildEdges takes as no rows.
    clipRect.left = left > 0 ? left : 0;
    clipRect.top = top > 0 ? top : 0;
    clipRect.right = right < target.width ? right : target.width;
    clipRect.bottom = bottom < target.height ? bottom : target.height;
    return clipRect.bottom;
}

void SpanRasterizer::SetClipRectFrom(const PortRect* rect) {
    if (rect) SetClipRect(rect->left, rect->top, rect->right, rect->bottom);
    else SetClipRect(0, 0, target.width, target.height);
}

PortRect* SpanRasterizer::GetClipRect(PortRect* out) const {
    if (out) *out = clipRect;
    return out;
}

void SpanRasterizer::DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n, uint32_t color) {
    DrawWithPlanes(positions, indices, n, [&] {
        // Runs at most once per call and reads the polygon's own indices, not those of a fan
        // piece, so the triangles of a fan share one depth plane.
        flatColor = color;
        SetupDepthGradient(positions[indices[0]], positions[indices[1]], positions[indices[2]]);
    });
}

int32_t SpanRasterizer::DrawSpans(uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

int32_t SpanRasterizer::BuildEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n) {
    const double clipLeft = clipRect.left;
    const double clipRight = clipRect.right;
    topEdge = 0;
    // The quantised y of every vertex first: a polygon whose rows hold no
    // row centre within the clip rows has no edge (the edges' rows join
    // from its top to its bottom), and most small polygons end here.
    int32_t y32[kEdgeTableSize];
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (int32_t i = 0; i < n; ++i) {
        y32[i] = ToFixed(double{positions[indices[i]].y} * kSubRows);
        low = std::min(low, y32[i]);
        high = std::max(high, y32[i]);
    }
    // For example, y from 1.6 to 2.4 quantises to 51 and 77; both give row 2, because no centre
    // (1.5, 2.5) lies between them, and the polygon ends here.
    if (std::max(RowOf(low), clipRect.top) >= std::min(RowOf(high), clipRect.bottom)) return 0;
    int32_t m = 0;
    const RasterPoint* prev = &positions[indices[n - 1]];
    int32_t prevY32 = y32[n - 1];
    bool allLeft = prev->x < clipLeft;
    bool allRight = prev->x > clipRight;
    for (int32_t i = 0; i < n; ++i) {
        const RasterPoint* cur = &positions[indices[i]];
        const int32_t curY32 = y32[i];
        if (allLeft) allLeft = cur->x < clipLeft;
        if (allRight) allRight = cur->x > clipRight;
        const bool down = prevY32 < curY32;
        const RasterPoint* top = down ? prev : cur;
        const int32_t topY32 = down ? prevY32 : curY32;
        int32_t first = RowOf(down ? prevY32 : curY32);
        int32_t end = RowOf(down ? curY32 : prevY32);
        if (first < clipRect.top) first = clipRect.top;
        if (end > clipRect.bottom) end = clipRect.bottom;
        if (first < end) {
            // n is at most the table size, and every vertex gives at most
            // one edge.
            edgeFirstRow[m] = first;
            edgeEndRow[m] = end;
            // The entry is written before this test, so for m = 0 it compares with itself and
            // topEdge stays 0. On a tie the earlier edge is kept.
            if (first < edgeFirstRow[topEdge]) topEdge = static_cast<uint32_t>(m);
            // Since first < end, the two y values differ and the divisor is not zero. Both
            // differences run from prev to cur, so the slope is x per row downwards whichever way
            // the edge points.
            const double r = ReciprocalOf32(int64_t{curY32} - prevY32);
            const double slope = (double{cur->x} - double{prev->x}) * r;
            // Rows from the upper vertex to the centre of the first row, clipping included: y =
            // 1.25 is 40, first is 1, so (32 - 40 + 16) / 32 = 0.25.
            const double sub = static_cast<double>(int64_t{first} * kSubRows - topY32 + kSubRowHalf) / kSubRows;
            edgeSlope[m] = ToFixed(slope * kEdgeOne);
            edgeX[m] = ToFixed((double{top->x} + slope * sub) * kEdgeOne);
            ++m;
        }
        prev = cur;
        prevY32 = curY32;
    }
    // The tables may already hold entries when 0 is returned, so callers must go by the count
    // alone.
    if (allLeft || allRight || m < 2) return 0;
    return m;
}

void SpanRasterizer::SetupDepthGradient(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2) {
    const double dx1 = double{p1.x} - p0.x, dy1 = double{p1.y} - p0.y, dz1 = double{p1.z} - p0.z;
    const double dx2 = double{p2.x} - p0.x, dy2 = double{p2.y} - p0.y, dz2 = double{p2.z} - p0.z;
    // Solves the plane by Cramer's rule. With p0 = (0, 0, 0), p1 = (4, 0, 8) and p2 = (0, 4, 4),
    // det is -16, perX is 2 and perY is 1.
    const double det = dx2 * dy1 - dy2 * dx1;
    const double k = det == 0.0 ? 0.0 : 1.0 / det;
    const double perX = (dz2 * dy1 - dy2 * dz1) * k;
    const double perY = (dx2 * dz1 - dz2 * dx1) * k;
    dzdxF = static_cast<float>(perX);
    dzdyF = static_cast<float>(perY);
    dzdx = ToFixed(perX * kDepthOne);
    dzdy = ToFixed(perY * kDepthOne);
    // The origin is a whole pixel, but its depth is taken at that pixel's centre: p0.x = 3.75
    // gives ox = 4, so the depth moves by 0.75 * perX.
    const double ox = RoundToNearestEven(p0.x), oy = RoundToNearestEven(p0.y);
    originX = ToFixed(ox);
    originY = ToFixed(oy);
    originZ = ToFixed(((oy + 0.5 - p0.y) * perY + (ox + 0.5 - p0.x) * perX + p0.z) * kDepthOne);
}
