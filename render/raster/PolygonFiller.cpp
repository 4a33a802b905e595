/*
 * Rasterises convex polygons into a 32-bit target with interpolated colour and optional depth.
 * Both draw calls meet in Fill, which cuts the corners into pieces that fit the edge tables, has
 * BuildEdges fill those tables, sets the colour planes at most once, and lets the edge walk call
 * FillSpan for each pair of edges. The record carries the state between these steps: target, clip
 * rectangle, edges and planes. Target and clip rectangle have to be in place before drawing, since
 * BuildEdges clips rows against them.
 */
#include "render/raster/PolygonFiller.h"

#include "render/raster/FixedPoint.h"
#include "render/raster/RasterTables.h"
#include "render/raster/SpanContract.h"
#include "render/raster/TrapezoidWalk.h"

namespace {

constexpr int32_t kFillerTargetDepth = 32;

// The top eight bits of a 2^-25 channel, saturated to a byte.
uint32_t FillerChannelByte(uint32_t channel) {
    // The signed shift keeps a negative channel negative, so it saturates to 0 rather than
    // wrapping to a bright value. 0.5 gives 128, while 1.0 gives 256 and is held at 255.
    const int32_t v = static_cast<int32_t>(channel) >> (kChannelFractionBits - 8);
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

PolygonFiller::PolygonFiller() {
    ReciprocalTable();
    record.target = ImageDescriptor{};
}

const PortRect* PolygonFiller::SetTarget(const ImageDescriptor* descriptor) {
    if (!descriptor || descriptor->depth != kFillerTargetDepth || descriptor->bytesPerPixel != kFillerTargetDepth / 8) {
        record.target = ImageDescriptor{};
        return nullptr;
    }
    record.target = *descriptor;
    PortRect& clip = record.clipRect;
    // The clip rectangle is only narrowed here. After a change to a larger target it keeps its old
    // size until SetClipRect widens it.
    if (clip.left < 0) clip.left = 0;
    if (clip.top < 0) clip.top = 0;
    if (clip.right > record.target.width) clip.right = record.target.width;
    if (clip.bottom > record.target.height) clip.bottom = record.target.height;
    return &clip;
}

void PolygonFiller::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    PortRect& clip = record.clipRect;
    // The limits come from the target held at this moment, so SetTarget has to come first.
    clip.left = left > 0 ? left : 0;
    clip.top = top > 0 ? top : 0;
    clip.right = right < record.target.width ? right : record.target.width;
    clip.bottom = bottom < record.target.height ? bottom : record.target.height;
}

void PolygonFiller::SetTexture(const ImageDescriptor* descriptor) {
    if (!descriptor) {
        texture = ImageDescriptor{};
        useTexture = 0;
        textureWidthMask = textureHeightMask = 0;
        return;
    }
    texture = *descriptor;
    UpdateTextureScale();
}

void PolygonFiller::UpdateTextureScale() {
    // With useTexture clear, the masks and the pair keep their earlier values, so a caller that
    // sets the flag after SetTexture must call this again. A width of 256 with factor 1 gives mask
    // 255 and pair 63.75.
    if (!useTexture) return;
    textureWidthMask = static_cast<uint32_t>(texture.width) - 1;
    textureHeightMask = static_cast<uint32_t>(texture.height) - 1;
    textureScalePair[0] = static_cast<float>(texture.width - 1) * textureScaleFactors[0] / 4.0f;
    textureScalePair[1] = static_cast<float>(texture.height - 1) * textureScaleFactors[1] / 4.0f;
}

int32_t PolygonFiller::DrawGouraudPolygon(const RasterPoint* positions, const RasterColor* colours,
                                          const uint32_t* indices, int32_t n) {
    if (!colours) return n;
    return Fill(positions, indices, n, true, colours);
}

int32_t PolygonFiller::DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n) {
    return Fill(positions, indices, n, false, nullptr);
}

int32_t PolygonFiller::Fill(const RasterPoint* positions, const uint32_t* indices, int32_t n, bool setPlanes,
                            const RasterColor* colours) {
    if (!positions || !indices || n < 3) return n;
    const bool draws = record.target.valid != 0 && record.target.depth == kFillerTargetDepth &&
                       (mode == kFillerModeColor || (mode == kFillerModeDepth && record.depthBuffer != nullptr));
    if (!draws) return n;
    int32_t lastRow = n;
    // DrawPolygon counts its planes as already set, which is how it keeps the gradients of the
    // last Gouraud polygon.
    bool planesSet = !setPlanes;
    ForEachEdgeTablePiece(indices, n, [&](const uint32_t* piece, int32_t count) {
        const int32_t edges = BuildEdges(positions, piece, count);
        if (edges < 2) return;
        if (!planesSet) {
            // The corners come from the whole polygon, not from the piece, so the pieces of a
            // large polygon share one gradient without seams. Waiting for a piece with two edges
            // means that a dropped polygon leaves the earlier planes untouched.
            SetupColorPlanes(record, positions[indices[0]], positions[indices[1]], positions[indices[2]],
                             colours[indices[0]], colours[indices[1]], colours[indices[2]]);
            planesSet = true;
        }
        // Each piece that is walked overwrites the result, so the answer belongs to the last one
        // walked.
        lastRow = WalkEdgeTables(record, edges, [this](uint32_t a, uint32_t b, int32_t first, int32_t end) {
            return FillSpan(a, b, first, end);
        });
    });
    return lastRow;
}

int32_t PolygonFiller::BuildEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n) {
    RasterContext& c = record;
    const float clipLeft = static_cast<float>(c.clipRect.left);
    const float clipRight = static_cast<float>(c.clipRect.right);
    c.topEdge = 0;
    int32_t m = 0;
    const RasterPoint* prev = &positions[indices[0]];
    int32_t prevY32 = ToFixed(double{prev->y} * kSubRows);
    // These flags survive only while each corner so far lies strictly outside the same side; a
    // corner exactly on the clip boundary keeps the polygon.
    bool allLeft = prev->x < clipLeft;
    bool allRight = prev->x > clipRight;
    for (int32_t i = 1; i <= n; ++i) {
        const RasterPoint* cur = &positions[indices[i == n ? 0 : i]];
        const int32_t curY32 = ToFixed(double{cur->y} * kSubRows);
        if (allLeft) allLeft = cur->x < clipLeft;
        if (allRight) allRight = cur->x > clipRight;
        const int32_t prevRow = RowOf(prevY32), curRow = RowOf(curY32);
        // An edge whose ends round to the same row takes no slot. The test also guarantees that
        // the height passed to ReciprocalOf32 below is not zero.
        if (prevRow != curRow) {
            const bool down = prevRow < curRow;
            const RasterPoint* top = down ? prev : cur;
            const int32_t topY32 = down ? prevY32 : curY32;
            int32_t first = down ? prevRow : curRow;
            int32_t end = down ? curRow : prevRow;
            if (first < c.clipRect.top) first = c.clipRect.top;
            if (end > c.clipRect.bottom) end = c.clipRect.bottom;
            if (first < end) {
                c.edgeFirstRow[m] = first;
                c.edgeEndRow[m] = end;
                // The first row has to be stored before this comparison: for the first edge
                // topEdge is 0, and the slot is then compared with itself instead of with a value
                // from an earlier polygon. On equal rows the earlier edge stays the top one.
                if (first < c.edgeFirstRow[c.topEdge]) c.topEdge = static_cast<uint32_t>(m);
                // Both differences run from prev to cur, so their signs cancel for an upward edge:
                // dx = -4 and dy = -4 give +1 pixel per row, 4096 in 20.12.
                const float r = ReciprocalOf32(int64_t{curY32} - prevY32);
                const int32_t slope = ToFixed((double{cur->x} - double{prev->x}) * r * kEdgeOne);
                // x at the first row's centre: top x + sub-rows x slope / 32,
                // wrapping (bits 5 to 36 of the product are exact mod 2^64).
                const uint64_t sub = static_cast<uint64_t>(int64_t{first} * kSubRows - topY32 + kSubRowHalf);
                const auto advance = static_cast<int64_t>(sub * static_cast<uint64_t>(int64_t{slope})) >> kSubRowShift;
                c.edgeSlope[m] = slope;
                c.edgeX[m] = static_cast<int32_t>(static_cast<uint32_t>(ToFixed(double{top->x} * kEdgeOne)) +
                                                  static_cast<uint32_t>(advance));
                ++m;
            }
        }
        prev = cur;
        prevY32 = curY32;
    }
    if (allLeft || allRight || m < 2) return 0;
    return m;
}

int32_t PolygonFiller::FillSpan(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    RasterContext& c = record;
    const bool depthTest = mode == kFillerModeDepth;
    return SpanFrame<kLeftRoundOpen>(&c, edgeA, edgeB, firstRow, endRow, [&](int32_t y, int32_t xs, int32_t xe) {
        // Depth and channels are evaluated from their planes at the span's first pixel, so no
        // error is carried over from the row above.
        uint32_t z = DepthAt(c, xs, y);
        uint32_t r = ChannelAt(c, 0, xs, y), g = ChannelAt(c, 1, xs, y), b = ChannelAt(c, 2, xs, y);
        uint32_t* row = TargetRow<uint32_t>(c.target, y);
        int32_t* depthRow = depthTest ? DepthRow(c, y) : nullptr;
        for (int32_t x = xs; x < xe; ++x) {
            const uint32_t pixel = FillerChannelByte(r) << 16 | FillerChannelByte(g) << 8 | FillerChannelByte(b);
            if (!depthTest) {
                row[x] = pixel;
            } else if (depthRow[x] < static_cast<int32_t>(z)) {
                depthRow[x] = static_cast<int32_t>(z);
                row[x] = pixel;
            }
            // The steps are taken for rejected pixels too, otherwise the values would fall behind
            // x. Unsigned addition lets them wrap without signed overflow.
            z += static_cast<uint32_t>(c.dzdx);
            r += static_cast<uint32_t>(c.dcdx[0]);
            g += static_cast<uint32_t>(c.dcdx[1]);
            b += static_cast<uint32_t>(c.dcdx[2]);
        }
    });
}
