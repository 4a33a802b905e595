/*
 * Draws polygons with a texture but no interpolated colour, and keeps the masks and units that
 * turn u and v into texels. ChooseSpans must run again after a change of texture, target depth or
 * filter, because drawing only picks between the two stored spans by the perspective byte. A draw
 * hands its corners to the base class with a callback that sets up the planes. SetTexture and
 * UpdateTextureScale write the units into a context, where the next plane set-up reads them.
 * ClearToHorizon works apart from this, on the edge tables and the render state's horizon.
 */
#include "render/raster/TextureRasterizer.h"

#include <algorithm>
#include <vector>

#include "render/context/RenderState.h"
#include "render/raster/CpuFeatures.h"
#include "render/raster/FlatSpans.h"
#include "render/raster/SpanSelectors.h"

namespace {

// A texture 64 wide at scale 1 gets 0.25 units, so u = 1 becomes 0.25 x 256 = texel 64.
constexpr float kUnitsPerTexel = 1.0f / 256.0f;

// The Tex32 groups of one filter, texture alpha, addressing and path.
struct Tex32Choice {
    // All four members share one type, so a swapped initialiser still compiles. The order here is
    // both perspective selectors, then both affine ones, unlike LitTexChoice.
    SpanSelector persp32, persp16, affine32, affine16;
};

Tex32Choice ChooseTex32(bool bilinear, bool clamp, bool textureAlpha, bool mmx) {
    if (bilinear) {
        // Texture alpha is tested first because its groups are picked without regard to clamp or
        // mmx.
        if (textureAlpha)
            return {&SelectTex32SpansTo32PerspBilinearTexAlpha, &SelectTex32SpansTo16PerspBilinearTexAlpha,
                    &SelectTex32SpansTo32AffineBilinearTexAlpha, &SelectTex32SpansTo16AffineBilinearTexAlpha};
        // With clamping, the MMX path covers 32-bit targets only; 16-bit targets take the same
        // selectors as the plain path.
        if (mmx && clamp)
            return {&SelectTex32SpansTo32MmxPerspBilinearClamp, &SelectTex32SpansTo16PerspBilinearClamp,
                    &SelectTex32SpansTo32MmxAffineBilinearClamp, &SelectTex32SpansTo16AffineBilinearClamp};
        if (mmx)
            return {&SelectTex32SpansTo32MmxPerspBilinearWrap, &SelectTex32SpansTo16MmxPerspBilinearWrap,
                    &SelectTex32SpansTo32MmxAffineBilinearWrap, &SelectTex32SpansTo16MmxAffineBilinearWrap};
        if (clamp)
            return {&SelectTex32SpansTo32PerspBilinearClamp, &SelectTex32SpansTo16PerspBilinearClamp,
                    &SelectTex32SpansTo32AffineBilinearClamp, &SelectTex32SpansTo16AffineBilinearClamp};
        return {&SelectTex32SpansTo32PerspBilinearWrap, &SelectTex32SpansTo16PerspBilinearWrap,
                &SelectTex32SpansTo32AffineBilinearWrap, &SelectTex32SpansTo16AffineBilinearWrap};
    }
    if (textureAlpha)
        return {&SelectTex32SpansTo32PerspPointTexAlpha, &SelectTex32SpansTo16PerspPointTexAlpha,
                &SelectTex32SpansTo32AffinePointTexAlpha, &SelectTex32SpansTo16AffinePointTexAlpha};
    return {&SelectTex32SpansTo32PerspPoint, &SelectTex32SpansTo16PerspPoint, &SelectTex32SpansTo32AffinePoint,
            &SelectTex32SpansTo16AffinePoint};
}

}  // namespace

void TextureRasterizer::ChooseSpans() {
    // A nonzero answer means the hook has made the choice, so no span field is touched here
    // afterwards.
    if (chooseHook && chooseHook(this) != 0) return;
    if (!texture) {
        currentSpan = ChooseFlatSpan(*this);
        return;
    }
    if (texture->depth != 8 && texture->depth != 32) {
        perspectiveSpan = affineSpan = &EmptySpanBadTexture;
    } else if (target.depth != 32 && target.depth != 16) {
        perspectiveSpan = affineSpan = &EmptySpanTextured;
    } else {
        // Filter, clamp and texture alpha play no part for an 8-bit texture, which has a single
        // group for each target and stepping.
        const Tex32Choice choice =
            texture->depth == 8
                ? Tex32Choice{&SelectTex8SpansTo32Persp, &SelectTex8SpansTo16Persp, &SelectTex8SpansTo32Affine,
                              &SelectTex8SpansTo16Affine}
                : ChooseTex32(bilinear != 0, clamp != 0, textureAlpha != 0, CpuUsesMmxPath());
        const bool to32 = target.depth == 32;
        // The selectors run once, here; the fields keep the spans they return, so later state
        // changes need a new call of ChooseSpans.
        perspectiveSpan = (to32 ? choice.persp32 : choice.persp16)(this);
        affineSpan = (to32 ? choice.affine32 : choice.affine16)(this);
    }
    MakeSteppingSpanCurrent();
}

void TextureRasterizer::SetupTextureGradients(const RasterPoint& p0, const RasterPoint& p1, const RasterPoint& p2,
                                              const RasterTexCoord& t0, const RasterTexCoord& t1,
                                              const RasterTexCoord& t2) {
    const RasterPoint* const p[3] = {&p0, &p1, &p2};
    const RasterTexCoord* const t[3] = {&t0, &t1, &t2};
    SetupPlanes(p, nullptr, t);
}

void TextureRasterizer::DrawPolygonTextured(const RasterPoint* positions, const RasterTexCoord* texCoords,
                                            const uint32_t* indices, const uint32_t* texIndices, int32_t n) {
    if (!texCoords) return;
    // Without a texture index list, position k and coordinate k share one index.
    const uint32_t* ti = texIndices ? texIndices : indices;
    // The planes come from the first three corners alone. The texture coordinates of further
    // corners are not read, so they have to lie on the same planes for the mapping to fit.
    DrawTextured(positions, indices, n, [&] {
        SetupTextureGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]], texCoords[ti[0]],
                              texCoords[ti[1]], texCoords[ti[2]]);
    });
}

void TextureRasterizer::DrawPolygonTexturedFan(const RasterPoint* positions, const RasterTexCoord* texCoords,
                                               const uint32_t* indices, const uint32_t* texIndices, int32_t n) {
    if (!positions || !indices || n < 3) return;
    if (wholePolygon) {
        DrawPolygonTextured(positions, texCoords, indices, texIndices, n);
        return;
    }
    // Five corners give the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4), each with planes of its
    // own. A null texIndices stays null and falls back to the narrowed triangle, not to the full
    // list.
    for (int32_t k = 2; k < n; ++k) {
        uint32_t triangle[3], texTriangle[3];
        DrawPolygonTextured(positions, texCoords, FanTriangle(indices, k, triangle),
                            FanTriangle(texIndices, k, texTriangle), 3);
    }
}

int32_t TextureRasterizer::ClearToHorizon(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    if (edgeA >= static_cast<uint32_t>(kEdgeTableSize) || edgeB >= static_cast<uint32_t>(kEdgeTableSize) ||
        firstRow >= endRow)
        return firstRow;
    std::vector<int32_t>& horizon = CurrentRenderState().horizon;
    // The table only grows here, and new columns start at horizon row 0.
    if (target.width > 0 && horizon.size() < static_cast<size_t>(target.width))
        horizon.resize(static_cast<size_t>(target.width), 0);
    // Unsigned subtraction keeps the row count right even where the signed difference would
    // overflow.
    const uint32_t rows = static_cast<uint32_t>(endRow) - static_cast<uint32_t>(firstRow);
    const int32_t slopeA = edgeSlope[edgeA], slopeB = edgeSlope[edgeB];
    // x at endRow, stepped back one row at a time.
    int32_t xa = static_cast<int32_t>(static_cast<uint32_t>(edgeX[edgeA]) + rows * static_cast<uint32_t>(slopeA));
    // With x 100, slope 10 and three rows, the start is 130 and the steps give 120, 110 and 100.
    int32_t xb = static_cast<int32_t>(static_cast<uint32_t>(edgeX[edgeB]) + rows * static_cast<uint32_t>(slopeB));
    const int32_t width = static_cast<int32_t>(horizon.size());
    const int32_t clipLeft = std::max(clipRect.left, 0), clipRight = std::min(clipRect.right, width);
    // The upward order matters. With the horizon at 50, rows 42, 41 and 40 are all cleared in
    // turn; going down, row 40 would lower the horizon to 40 and rows 41 and 42 would then fail
    // the test.
    for (int32_t row = endRow - 1; row >= firstRow; --row) {
        xa = StepEdge(xa, -slopeA);
        xb = StepEdge(xb, -slopeB);
        // The two edges may come in either order, so each row sorts them.
        const int32_t left = std::min(xa, xb), right = std::max(xa, xb);
        const int32_t xs = std::max(clipLeft, EdgePixel(left, kRightRound));
        const int32_t xe = EndPixel(right, clipRight);
        const int32_t top = std::max(clipRect.top, row);
        // With no pixel row to write, on another target depth or outside the target's height, the
        // loop below still lowers the horizon.
        uint32_t* pixels = target.depth == 32 && target.firstRow && row >= 0 && row < target.height
                               ? TargetRow<uint32_t>(target, row)
                               : nullptr;
        for (int32_t x = xs; x < xe; ++x) {
            int32_t& h = horizon[static_cast<size_t>(x)];
            if (h >= row && pixels) pixels[x] = 0;
            h = std::min(h, top);
        }
    }
    edgeX[edgeA] = xa;
    edgeX[edgeB] = xb;
    return firstRow;
}

void TextureRasterizer::SetTexture(RasterContext& c, const ImageDescriptor* image, int32_t which) {
    if (which == 0) c.texture = image;
    else c.secondTexture = image;
    UpdateTextureScale(c);
}

void TextureRasterizer::UpdateTextureScale(RasterContext& c) {
    // While texture is set, a new secondTexture leaves masks and units at the values of texture.
    // With both null the old values stay.
    const ImageDescriptor* from = c.texture ? c.texture : c.secondTexture;
    if (!from) return;
    // Size - 1 is a run of low bits only for a power of two: 64 gives 63, which wraps texel 65 to
    // 1.
    c.uMaskFull = c.uMask = static_cast<uint32_t>(from->width) - 1;
    c.vMaskFull = c.vMask = static_cast<uint32_t>(from->height) - 1;
    c.uUnits = static_cast<float>(from->width) * c.uScale * kUnitsPerTexel;
    c.vUnits = static_cast<float>(from->height) * c.vScale * kUnitsPerTexel;
}

int32_t TextureLog2Shift(uint32_t size) {
    constexpr uint32_t kLargest = 4096;
    // Clearing the lowest set bit leaves zero only for a power of two: 96 & 95 is 64, so 96
    // answers 32.
    if (size < 2 || size > kLargest || (size & (size - 1)) != 0) return 32;
    int32_t log2 = 0;
    while ((1u << log2) < size) ++log2;
    // Size 256 has log2 8 and answers 24.
    return 32 - log2;
}

uint32_t BlendBilinear(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fx, uint32_t fy,
                       uint32_t mask) {
    if (t00 == t10 && t01 == t11) return t00;
    // One lerp over the lanes of mask: the borrow of a negative difference
    // stays in the lane's gap, which the mask drops.
    const auto lerp = [](uint32_t a, uint32_t b, uint32_t w) { return (((b - a) * w) >> 8) + a; };
    // With mask 0x00FF00FF, shift 0 blends bytes 0 and 2 and shift 8 bytes 1 and 3. For a = 200, b
    // = 100 and weight 64 the lowest lane wraps below zero, yet masks to 175, which is 200 - 25.
    // Masking after each lerp keeps such leftovers out of the next one.
    const auto group = [&](uint32_t shift) {
        const uint32_t a = (t00 >> shift) & mask, b = (t01 >> shift) & mask;
        const uint32_t cc = (t10 >> shift) & mask, d = (t11 >> shift) & mask;
        const uint32_t top = lerp(a, b, fx) & mask, bottom = lerp(cc, d, fx) & mask;
        return (lerp(top, bottom, fy) & mask) << shift;
    };
    return group(0) | group(8);
}
