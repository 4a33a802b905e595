// GouraudSpanRasterizer: polygons whose red, green and blue are
// interpolated over the plane of their first three vertices, with
// interpolated depth, on 32- and 16-bit targets. It is also the base of the
// textured rasterisers, which reuse its polygon operations and its
// gradient set-up. flatColor is not touched.
//
// Only the first three vertices define the colour and depth planes;
// DrawPolygonFan draws the fan (0, k - 1, k) so that every vertex colour
// counts. Float colours are 0.0 to 1.0 per channel (the vertex shading
// keeps them within 1/256 + 1/64 to 1 - 1/256 - 1/32); packed colours are
// 0x00RRGGBB with each channel clamped to 2 to 254 first.
#pragma once

#include <cstdint>

#include "render/raster/SpanRasterizer.h"

struct RasterColor {
    float red = 0;
    float green = 0;
    float blue = 0;
};

// The depth and colour planes of a record from three vertices, the third as
// base (float and fixed gradients, origins at the centre of p0's rounded
// pixel); a degenerate triangle gives zero gradients.
void SetupColorPlanes(RasterContext& c, const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                      const RasterColor& c0, const RasterColor& c1, const RasterColor& c2);

class GouraudSpanRasterizer : public SpanRasterizer {
public:
    // Sets the texture state to its defaults and byteTable to the identity
    // table.
    GouraudSpanRasterizer();

    using SpanRasterizer::DrawPolygon;
    // Picks the Gouraud span for the target depth, flags, opacity and depth
    // buffer (chooseHook first).
    void ChooseSpans() override;
    // Vertex k has position positions[indices[k]] and colour
    // packed[indices[k]].
    virtual void DrawPolygonPacked(const RasterPoint* positions, const uint32_t* packed, const uint32_t* indices,
                                   int32_t n);
    // Vertex k has colour colors[colorIndices[k]], or colors[indices[k]]
    // when colorIndices is null.
    virtual void DrawPolygon(const RasterPoint* positions, const RasterColor* colors, const uint32_t* indices,
                             const uint32_t* colorIndices, int32_t n);
    // The fan (0, 1, 2), (0, 2, 3), ... each through DrawPolygon.
    virtual void DrawPolygonFan(const RasterPoint* positions, const RasterColor* colors, const uint32_t* indices,
                                const uint32_t* colorIndices, int32_t n);

    // Depth and colour planes from three vertices, the third as base; a
    // degenerate triangle gives zero gradients.
    void SetupGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2, const RasterColor& c0,
                        const RasterColor& c1, const RasterColor& c2);
    void SetupGradientsPacked(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2, uint32_t c0,
                              uint32_t c1, uint32_t c2);
};
