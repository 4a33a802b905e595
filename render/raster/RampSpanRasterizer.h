// RampSpanRasterizer: polygons shaded by one interpolated light intensity
// that indexes a colour ramp of 512 shades (entries 0 to 255 from black up
// to the material colour, 256 to 511 from the colour towards white; the
// colour cache supplies them), on 32- and 16-bit targets. With a depth
// buffer every pixel whose stored depth is less than the new one is drawn
// and its depth stored; without one every covered pixel is drawn. Raster
// flags and opacity play no part.
//
// Intensity is 0.0 to below 1.0 per vertex, held as intensity x 2^25; the
// ramp index is intensity >> 16, so 0.5 selects the plain colour. An index
// outside 0 to 511 (an intensity out of range, or extrapolated past it by
// the fixed-point plane) takes the nearer end of the ramp. Without a ramp
// for the target nothing is drawn.
//
// DrawPolygon sets up the depth and intensity planes from the first three
// vertices and walks the polygon through DrawSpans; ChooseSpans picks the
// span of the inherited flat polygon, whose set-up leaves the intensity
// plane as it was. Both span ends round at + 2048: a pixel whose centre
// lies on the left edge is not drawn, so polygons sharing an edge draw its
// pixels once.
#pragma once

#include <cstdint>

#include "render/raster/SpanRasterizer.h"

class RampSpanRasterizer : public SpanRasterizer {
public:
    RampSpanRasterizer() = default;

    using SpanRasterizer::DrawPolygon;
    // The hook first; then by target depth and depth buffer one of the four
    // ramp spans, EmptySpanFlat for other depths.
    void ChooseSpans() override;
    // The ramp row of every pixel drawn (see above).
    int32_t DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) override;
    // Vertex k has position positions[indices[k]] and intensity
    // intensities[intensityIndices[k]], or intensities[indices[k]] when
    // intensityIndices is null.
    virtual void DrawPolygon(const RasterPoint* positions, const float* intensities, const uint32_t* indices,
                             const uint32_t* intensityIndices, int32_t n);
    // The fan (0, 1, 2), (0, 2, 3), ... each through DrawPolygon, so that
    // every triangle has its own intensity plane.
    virtual void DrawPolygonFan(const RasterPoint* positions, const float* intensities, const uint32_t* indices,
                                const uint32_t* intensityIndices, int32_t n);

    // Depth and intensity planes from three vertices, the third as base.
    void SetupIntensityGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2, float i0,
                                 float i1, float i2);

    const uint32_t* ramp32 = nullptr;  // 512 shades, 0x00RRGGBB
    const uint16_t* ramp16 = nullptr;  // 512 shades in the 16-bit pixel format
    float dIdxF = 0, dIdyF = 0;
    int32_t dIdx = 0, dIdy = 0;  // 2^-25
    int32_t originI = 0;         // 2^-25, at the centre of pixel (originX, originY)
};
