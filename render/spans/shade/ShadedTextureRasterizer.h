// ShadedTextureRasterizer: the shade-table rasteriser. Its pixels take
// their colour from the shade table (shadeImage, a 256 x 256 image of
// 32-bit colours) at two shade coordinates interpolated over the polygon,
// combined through the shade modulation tables with the material colour,
// and optionally with a texture and a bump map.
//
// The polygon operations (slots 18 to 21) build the edges, the depth and
// shade planes (and the texture planes) and walk the polygon with the span
// fields directly; they draw nothing while the shade table (or, textured,
// the texture) is not one the spans can index safely.
//
// Fields the render context writes: those of the raster context (target,
// clip rectangle, depth buffer, raster flags, opacity, depth bias), the
// perspective, bilinear and clamp bytes, the texture scales and offsets,
// secondTexture (the bump map, cleared when the bump slope map goes),
// shadeImage and shadeTableLog2, and tintTexels (1 in the modulating
// display mode), which SetColor reads.
#pragma once

#include <cstdint>

#include "render/raster/TextureRasterizer.h"

// The shade coordinates of a vertex: s the column, t the row of the shade
// table, 1.0 its full width or height.
struct RasterShadeCoord {
    float s = 0;
    float t = 0;
};

// Returns endRow and touches nothing, the edges included.
int32_t EmptySpanShaded(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

class ShadedTextureRasterizer : public TextureRasterizer {
public:
    // The Gouraud construction, perspective byte 1, wholePolygon,
    // textureAlpha and tintTexels 0, then SetColor (1.0, 0.5, 0.8).
    ShadedTextureRasterizer();

    // Refreshes the shade modulation tables (forced), asks the hook (non-zero:
    // it has chosen, nothing changes), then fills currentSpan (the main,
    // untextured span), perspectiveSpan and affineSpan from the selectors
    // for the bump map, the MMX path and the bilinear byte (ShadeSelectors.h).
    // An 8-bit or other target gets EmptySpanShaded from every per-target
    // pair. Answers currentSpan with a bump map, else affineSpan.
    SpanFunction ChooseShadeSpans();
    void ChooseSpans() override;
    // Draws nothing; answers endRow (the class's polygons call their spans
    // directly).
    int32_t DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) override;
    // Nothing for null. Each channel becomes c = floor(f x 256) after
    // rounding f to a multiple of 1/65536, 255 above the range and 0 below;
    // then shadeRow32 = (c >> 3) x 256, shadeRow16 = (c >> 3) x 128, and
    // colorMultiplier the lanes (blue + 1, green + 1, red + 1, 0) with
    // tintTexels set, else 256 in every lane.
    virtual void SetColor(const RasterColor* color);

    // Slot 18: edges, the depth and shade planes of the first three
    // vertices, then the walk with currentSpan. Nothing is drawn for fewer
    // than three corners, or unless shadeImage is a valid 32-bit 256 x 256
    // image with shadeTableLog2 8. shadeIndices null: indices serve.
    virtual void DrawShadedPolygon(const RasterPoint* positions, const RasterShadeCoord* shade,
                                   const uint32_t* indices, const uint32_t* shadeIndices, int32_t n);
    // Slot 19: the triangles (0, 1, 2), (0, k - 1, k) through slot 18.
    virtual void DrawShadedFan(const RasterPoint* positions, const RasterShadeCoord* shade, const uint32_t* indices,
                               const uint32_t* shadeIndices, int32_t n);
    // Slot 20: as slot 18 with the texture planes, drawn with
    // perspectiveSpan or affineSpan (currentSpan is put back after); also
    // needs texture to be a valid 32-bit image.
    virtual void DrawShadedTexturedPolygon(const RasterPoint* positions, const RasterShadeCoord* shade,
                                           const RasterTexCoord* texCoords, const uint32_t* indices,
                                           const uint32_t* shadeIndices, const uint32_t* texIndices, int32_t n);
    // Slot 21: the fan through slot 20; with only one of shadeIndices and
    // texIndices null, the vertex indices stand in for it.
    virtual void DrawShadedTexturedFan(const RasterPoint* positions, const RasterShadeCoord* shade,
                                       const RasterTexCoord* texCoords, const uint32_t* indices,
                                       const uint32_t* shadeIndices, const uint32_t* texIndices, int32_t n);

    uint8_t tintTexels = 0;  // colorMultiplier from the material colour

private:
    // to32 or to16 by the target's depth; EmptySpanShaded for any other.
    SpanFunction ChooseSpans32Or16(SpanSelector to32, SpanSelector to16);
    bool ShadeTableUsable() const;
    bool TextureUsable() const;
};
