// The raster stage: a projected polygon becomes edge tables and attribute
// planes, then trapezoids of rows that a span function fills.
//
// SpanRasterizer is the base of every polygon rasteriser and the flat one
// itself (one packed colour, depth over the plane of the first three
// vertices); its object is the RasterContext. The chooser (ChooseSpans,
// once per state change, never per polygon) stores the span function in
// currentSpan; the set-up fills the edge tables (20.12 edges, rows clipped
// to the clip rectangle) and the planes; the walk cuts the polygon into
// trapezoids and calls the span once for each.
//
// Edge rules: every vertex y is quantised to 1/32 row (rounded to nearest,
// ties to even); an edge covers the rows whose centre lies at or below its
// upper end and above its lower end; horizontal edges and edges outside the
// clip rows give no entry. A polygon whose vertices all lie left of the
// clip left or all right of the clip right, or with fewer than two
// row-covering edges, is dropped. Polygons are convex, in either winding.
//
// The edge tables hold kEdgeTableSize entries: a polygon of more corners
// is drawn as the fan of triangles (0, k - 1, k), each with the planes of
// the polygon's first three vertices, so no polygon writes past them.
// Fewer than three corners (or null arrays) draw nothing.
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "render/raster/RasterContext.h"
#include "render/raster/TrapezoidWalk.h"

// A vertex as the rasterisers take it: x and y in pixels, z the depth
// (larger is nearer).
struct RasterPoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

class SpanRasterizer : public RasterContext {
public:
    SpanRasterizer();
    SpanRasterizer(const SpanRasterizer&) = delete;
    SpanRasterizer& operator=(const SpanRasterizer&) = delete;
    virtual ~SpanRasterizer() = default;

    // Walks edge tables already filled with edgeCount edges, calling
    // DrawSpans for each trapezoid; the last row returned.
    virtual int32_t WalkTrapezoids(int32_t edgeCount);
    // Asks chooseHook first (non-zero: it has chosen); else picks the flat
    // span for the target depth, flags, opacity and depth buffer.
    virtual void ChooseSpans();
    // Copies the descriptor into target and clamps the clip rectangle to
    // it, answering the clip rectangle; null empties the target and
    // answers null.
    virtual const PortRect* SetTarget(const ImageDescriptor* descriptor);
    // Stores the rectangle clamped to the target; answers the stored
    // bottom.
    virtual int32_t SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The rectangle, or the whole target for null.
    virtual void SetClipRectFrom(const PortRect* rect);
    // Copies the clip rectangle into out and answers out (null for null).
    virtual PortRect* GetClipRect(PortRect* out) const;
    // Draws the polygon of n vertices positions[indices[k]] in color,
    // already packed in the target's format.
    virtual void DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n, uint32_t color);
    // Draws nothing here; answers endRow.
    virtual int32_t DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

    // The depth plane of three vertices (degenerate: zero gradients).
    void SetupDepthGradient(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2);
    // Clips the polygon against the vertical clip lines and builds its edge
    // tables in floating point; draws nothing. indices null: 0, 1, 2, ...
    // Answers the number of edges built (0 when nothing is left, or when
    // the clipped polygon has more edges than the tables hold).
    int32_t BuildClippedEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n);

protected:
    // Fills the edge tables from the polygon; answers the edge count, 0
    // when the polygon is dropped. n is at most kEdgeTableSize.
    int32_t BuildEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n);
    // The trapezoid walk over edgeCount edges, calling span(edgeA, edgeB,
    // firstRow, endRow) for each trapezoid.
    template <class Span>
    int32_t Walk(int32_t edgeCount, Span&& span);
    // Builds the edges, runs planes() once the polygon is known to be
    // drawn, and walks it with currentSpan; too many corners for the edge
    // tables draw the fan of (0, k - 1, k) with the one set of planes.
    // False when the set-up dropped the polygon (nothing walked). With
    // throughDrawSpans the walk is WalkTrapezoids (DrawSpans per trapezoid).
    template <class Planes>
    bool DrawWithPlanes(const RasterPoint* positions, const uint32_t* indices, int32_t n, Planes&& planes,
                        bool throughDrawSpans = false);
};

template <class Span>
int32_t SpanRasterizer::Walk(int32_t edgeCount, Span&& span) {
    return WalkEdgeTables(*this, edgeCount, span);
}

template <class Planes>
bool SpanRasterizer::DrawWithPlanes(const RasterPoint* positions, const uint32_t* indices, int32_t n,
                                    Planes&& planes, bool throughDrawSpans) {
    if (!positions || !indices || n < 3) return false;
    bool planesSet = false;
    ForEachEdgeTablePiece(indices, n, [&](const uint32_t* piece, int32_t count) {
        const int32_t edges = BuildEdges(positions, piece, count);
        if (edges < 2) return;
        if (!planesSet) {
            planes();
            planesSet = true;
        }
        if (throughDrawSpans) {
            WalkTrapezoids(edges);
            return;
        }
        if (!currentSpan) return;
        Walk(edges, [this](uint32_t a, uint32_t b, int32_t first, int32_t end) {
            return currentSpan(this, a, b, first, end);
        });
    });
    return planesSet;
}
