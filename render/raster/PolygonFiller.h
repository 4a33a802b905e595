// PolygonFiller: a small self-contained rasteriser that fills a convex
// polygon with Gouraud-interpolated colour and depth into a 32-bit target.
// It has its own record (a RasterContext: clip rectangle, target, depth
// buffer, depth bias, edge tables and planes), its own edge set-up and one
// span routine; no span function is chosen.
//
// The edge set-up is the span rasteriser's with three differences: the
// edges run from corner 0 to 1, 1 to 2, ..., n - 1 to 0; an edge's
// direction is decided on the rounded rows of its ends; and the x at the
// centre of its first row is worked out in integers from the 20.12 slope.
// A polygon with more corners than the edge tables hold is drawn as the fan
// (0, k - 1, k), all with the planes of its first three corners.
//
// Spans round both ends at + 2048. Mode 14 tests (stored < new) and writes
// depth with the colour; mode 2 writes colour only; any other mode draws
// nothing. Each channel is saturated to 0..255 when packed 0x00RRGGBB, so
// a colour of 1.0 (or one interpolated past it) stays in its byte.
//
// Nothing is drawn without a valid 32-bit target (SetTarget refuses any
// other depth), nor in mode 14 without a depth buffer. The depth buffer
// holds rows of target-width values and must cover the target. The clip
// rectangle starts empty: the caller sets it (SetClipRect), always within
// the target.
//
// One instance lives in the renderer's state record, made at first use
// (CurrentPolygonFiller, RenderState.h).
#pragma once

#include <cstdint>

#include "engine/port/ImageDescriptor.h"
#include "engine/port/PortRect.h"
#include "render/raster/GouraudSpanRasterizer.h"
#include "render/raster/RasterContext.h"

inline constexpr int32_t kFillerModeDepth = 14;
inline constexpr int32_t kFillerModeColor = 2;

class PolygonFiller {
public:
    // Builds the reciprocal table of the edge set-ups when it is missing.
    PolygonFiller();
    virtual ~PolygonFiller() = default;
    PolygonFiller(const PolygonFiller&) = delete;
    PolygonFiller& operator=(const PolygonFiller&) = delete;

    // Sets the gradients from the first three corners (positions and
    // colours at indices[0..2]) and fills the polygon. Answers the last row
    // reached, or n when the polygon is dropped.
    virtual int32_t DrawGouraudPolygon(const RasterPoint* positions, const RasterColor* colours,
                                       const uint32_t* indices, int32_t n);
    // Fills the polygon with the gradients the last DrawGouraudPolygon left
    // (all zero before the first one).
    virtual int32_t DrawPolygon(const RasterPoint* positions, const uint32_t* indices, int32_t n);

    void SetDepthBuffer(int32_t* depth) { record.depthBuffer = depth; }
    // Copies a 32-bit descriptor into the target and clamps the clip
    // rectangle to it, answering the clip rectangle. Null or any other
    // depth empties the target (nothing is drawn) and answers null.
    const PortRect* SetTarget(const ImageDescriptor* descriptor);
    // Stores the rectangle clamped to the target (right and bottom
    // exclusive).
    void SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    const PortRect& ClipRect() const { return record.clipRect; }
    void SetDepthBias(int32_t bias) { record.depthBias = bias; }
    // Null clears the texture fields; otherwise copies the descriptor and,
    // with useTexture set, updates masks and scale pair. No drawing reads
    // the texture.
    void SetTexture(const ImageDescriptor* descriptor);
    // Masks = size - 1 and pair = (size - 1) x scale factor / 4, with
    // useTexture set.
    void UpdateTextureScale();

    // The planes of the last Gouraud set-up (read by tests).
    const RasterContext& Record() const { return record; }

    int32_t mode = kFillerModeDepth;
    ImageDescriptor texture;
    uint8_t useTexture = 0;
    uint32_t textureWidthMask = 0, textureHeightMask = 0;
    float textureScaleFactors[2] = {1.0f, 1.0f};
    float textureScalePair[2] = {1.0f, 1.0f};

private:
    // Fills the edge tables; answers the edge count, 0 when the polygon is
    // dropped. n is at most the table size.
    int32_t BuildEdges(const RasterPoint* positions, const uint32_t* indices, int32_t n);
    int32_t Fill(const RasterPoint* positions, const uint32_t* indices, int32_t n, bool setPlanes,
                 const RasterColor* colours);
    int32_t FillSpan(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

    RasterContext record;
};
