// The pieces of the polygon walk that the span rasterisers and the polygon
// filler share: the trapezoid walk over filled edge tables, and the split of
// a polygon with more corners than the edge tables hold into its fan, and
// the rows of the edge set-ups.
#pragma once

#include <cstdint>

#include "render/raster/RasterContext.h"

// Every vertex y is quantised to 1/32 row.
inline constexpr int32_t kSubRows = 32;
inline constexpr int32_t kSubRowShift = 5;
inline constexpr int32_t kSubRowHalf = 16;

// The row whose centre line a 1/32-quantised y reaches: (Y32 + 16) >> 5.
inline int32_t RowOf(int32_t y32) { return static_cast<int32_t>((int64_t{y32} + kSubRowHalf) >> kSubRowShift); }

// Walks edgeCount edges of the record's tables from its topEdge, calling
// span(edgeA, edgeB, firstRow, endRow) for each trapezoid (edgeCount - 1
// calls, calls that cover no rows included); answers the last row returned.
template <class Span>
int32_t WalkEdgeTables(const RasterContext& c, int32_t edgeCount, Span&& span) {
    const int32_t m = edgeCount;
    const auto wrap = [m](int32_t i) { return i < 0 ? i + m : i >= m ? i - m : i; };
    int32_t a = static_cast<int32_t>(c.topEdge);
    int32_t row = c.edgeFirstRow[a];
    int32_t b = wrap(a + 1);
    int32_t d = 1;
    if (c.edgeFirstRow[b] != row) {
        b = wrap(a - 1);
        d = -1;
    }
    for (int32_t calls = 1;; ++calls) {
        const int32_t end = c.edgeEndRow[a] < c.edgeEndRow[b] ? c.edgeEndRow[a] : c.edgeEndRow[b];
        row = span(static_cast<uint32_t>(a), static_cast<uint32_t>(b), row, end);
        if (calls >= m - 1) break;
        if (c.edgeEndRow[a] < c.edgeEndRow[b]) a = wrap(a - d);
        else b = wrap(b + d);
    }
    return row;
}

// Hands piece(indices, count) the polygon itself when its n corners fit the
// edge tables, else each triangle (0, k - 1, k) of its fan in turn, so that
// no set-up writes past the tables.
template <class Piece>
void ForEachEdgeTablePiece(const uint32_t* indices, int32_t n, Piece&& piece) {
    if (n <= kEdgeTableSize) {
        piece(indices, n);
        return;
    }
    for (int32_t k = 2; k < n; ++k) {
        const uint32_t triangle[3] = {indices[0], indices[k - 1], indices[k]};
        piece(triangle, 3);
    }
}
