// TextureRasterizer: polygons of a texture without colour interpolation:
// 32-bit textures, bilinear or point sampled, with optional texture alpha
// (the Tex32 span groups), and 8-bit palette textures (the Tex8 groups).
// Without a texture it draws as the flat rasteriser. It carries the
// texture bookkeeping that the render context calls on every textured
// rasteriser.
//
// The clamp byte matters only with bilinear filtering; point sampling
// always wraps by mask.
#pragma once

#include <cstdint>

#include "render/raster/TrueColorTextureRasterizer.h"

class TextureRasterizer : public TrueColorTextureRasterizer {
public:
    using TrueColorTextureRasterizer::DrawPolygon;

    // Asks the hook, then: no texture, the flat span (the two textured
    // fields keep their values); an 8-bit texture, the Tex8 selectors; a
    // 32-bit texture, the Tex32 selectors by filter, texture alpha,
    // addressing and path; any other texture depth EmptySpanBadTexture; a
    // target of other than 32 or 16 bits EmptySpanTextured. currentSpan
    // follows the perspective byte.
    void ChooseSpans() override;
    // Vertex k: positions[indices[k]] and texCoords[texIndices[k]] (indices
    // when null).
    virtual void DrawPolygonTextured(const RasterPoint* positions, const RasterTexCoord* texCoords,
                                     const uint32_t* indices, const uint32_t* texIndices, int32_t n);
    // With wholePolygon set one DrawPolygonTextured of all n vertices, else
    // the fan of triangles.
    virtual void DrawPolygonTexturedFan(const RasterPoint* positions, const RasterTexCoord* texCoords,
                                        const uint32_t* indices, const uint32_t* texIndices, int32_t n);
    // Walks the trapezoid upward from endRow - 1 to firstRow and clears,
    // on a 32-bit target, every pixel at or above the column's horizon row
    // (the renderer's horizon table, one entry a target column), lowering
    // the horizon to the row (or the clip top). Stores the edges' x and
    // answers firstRow. Nothing in the renderer calls it.
    virtual int32_t ClearToHorizon(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);

    // The planes of a triangle without colour; then the mip level.
    void SetupTextureGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                               const RasterTexCoord& t0, const RasterTexCoord& t1, const RasterTexCoord& t2);

    // Texture bookkeeping of any textured rasteriser: which 0 sets texture,
    // any other value secondTexture; then, from texture (or secondTexture
    // when texture is null; nothing when both are), the full and current
    // masks (size - 1) and the units (size x scale / 256).
    static void SetTexture(RasterContext& context, const ImageDescriptor* image, int32_t which);
    // The same masks and units after the scales changed.
    static void UpdateTextureScale(RasterContext& context);

    uint8_t wholePolygon = 0;  // DrawPolygonTexturedFan draws whole polygons
    uint8_t textureAlpha = 0;  // the texel's top byte is a transparency
};

// 32 - log2(size) for the powers of two 2 to 4096, 32 for any other size.
// Nothing in the renderer calls it.
int32_t TextureLog2Shift(uint32_t size);
// Bilinear blend of four texels with weights fx, fy of 0 to 256: two
// channel groups at a time (the lanes of mask, then those of mask shifted
// up by 8); t00 when t00 = t10 and t01 = t11. Nothing in the renderer
// calls it.
uint32_t BlendBilinear(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fx, uint32_t fy,
                       uint32_t mask);
