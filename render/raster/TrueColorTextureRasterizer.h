// TrueColorTextureRasterizer: polygons of a 32-bit texture modulated by
// interpolated colour (the LitTex span groups). Without a texture it draws
// as its Gouraud base.
//
// The chooser picks two spans through the selectors (SpanSelectors.h): a
// perspective one and an affine one. Every textured polygon makes one of
// them current by the perspective byte, so switching the byte needs no
// re-choosing; the polygon set-ups never choose.
//
// Texture coordinates: a vertex's (u, v) are floats; the texel coordinate
// is (u + uOffset) x uUnits x 256, likewise v. The context holds (u +
// uOffset) x uUnits in 2^-25 fixed point (texel x 2^17). With the
// perspective byte set the planes hold (u + uOffset) x z and (v + vOffset)
// x z, z the vertex depth value, which the perspective spans divide back.
//
// For bit-exact planes the set-up rounds to single precision at fixed
// points: the edge differences except dxB, the plane factors a, b, c, the
// differences of depth, colour and v (not u), and the float planes.
#pragma once

#include <cstdint>

#include "render/raster/GouraudSpanRasterizer.h"

struct RasterTexCoord {
    float u = 0;
    float v = 0;
};

class TrueColorTextureRasterizer : public GouraudSpanRasterizer {
public:
    using GouraudSpanRasterizer::DrawPolygon;
    using GouraudSpanRasterizer::DrawPolygonFan;

    // Refreshes the shade modulation tables (forced) and publishes them,
    // asks the hook, then: no texture, the Gouraud span in all three span
    // fields; a texture of another depth than 32, EmptySpanBadTexture in
    // both textured fields; else the LitTex selectors of the target (32 or
    // 16; EmptySpanTextured for others), on the MMX path when both MMX
    // flags are set. currentSpan follows the perspective byte.
    void ChooseSpans() override;
    // Vertex k: positions[indices[k]], colors[colorIndices[k]] and
    // texCoords[texIndices[k]]; a null index array means indices.
    virtual void DrawPolygon(const RasterPoint* positions, const RasterColor* colors, const RasterTexCoord* texCoords,
                             const uint32_t* indices, const uint32_t* colorIndices, const uint32_t* texIndices,
                             int32_t n);
    // The fan (0, 1, 2), (0, k - 1, k) through DrawPolygon, each index
    // array narrowed to three entries (null stays null).
    virtual void DrawPolygonFan(const RasterPoint* positions, const RasterColor* colors,
                                const RasterTexCoord* texCoords, const uint32_t* indices,
                                const uint32_t* colorIndices, const uint32_t* texIndices, int32_t n);

    // Depth, colour and texture planes of a triangle, the third vertex as
    // base, the first as origin; then the mip level when a chain is set.
    void SetupTexturedGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                                const RasterColor& c0, const RasterColor& c1, const RasterColor& c2,
                                const RasterTexCoord& t0, const RasterTexCoord& t1, const RasterTexCoord& t2);

protected:
    // The set-up shared with the texture rasteriser: colours null leaves
    // the colour planes alone.
    void SetupPlanes(const RasterPoint* const p[3], const RasterColor* const c[3], const RasterTexCoord* const t[3]);
    // The textured polygon: mipLevel 0, the edges, the perspective or
    // affine span current, the planes, the walk.
    template <class Planes>
    void DrawTextured(const RasterPoint* positions, const uint32_t* indices, int32_t n, Planes&& planes);
    // Entries 0, k - 1 and k of an index list (null stays null).
    static const uint32_t* FanTriangle(const uint32_t* list, int32_t k, uint32_t out[3]);
    void MakeSteppingSpanCurrent() { currentSpan = perspective ? perspectiveSpan : affineSpan; }
};

template <class Planes>
void TrueColorTextureRasterizer::DrawTextured(const RasterPoint* positions, const uint32_t* indices, int32_t n,
                                              Planes&& planes) {
    mipLevel = 0;
    DrawWithPlanes(positions, indices, n, [&] {
        MakeSteppingSpanCurrent();
        planes();
    });
}
