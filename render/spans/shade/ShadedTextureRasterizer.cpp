/*
 * Chooses span functions for pixels coloured from a shade table and draws polygons and fans with
 * them. ChooseShadeSpans stores three spans in the object: currentSpan for untextured polygons,
 * perspectiveSpan and affineSpan for textured ones. The draw calls test their images, hand
 * DrawWithPlanes a callback that sets up the gradients, and rely on the spans stored earlier, so
 * the choice must come before drawing and be repeated when the target depth, bump map or filtering
 * changes. SetColor separately keeps the row offsets and multiplier lanes derived from the
 * material colour. Fans split into triangles and go through the polygon calls.
 */
#include "render/spans/shade/ShadedTextureRasterizer.h"

#include "render/raster/CpuFeatures.h"
#include "render/raster/FixedPoint.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/spans/shade/ShadeSelectors.h"

namespace {

constexpr int32_t kRow32 = 256;
constexpr int32_t kRow16 = 128;
// Equals the largest tinted lane, 255 + 1, so a full channel multiplies the same with or without
// tinting.
constexpr uint16_t kUnitLane = 256;

constexpr int32_t kShadeTableSide = 256;
constexpr uint32_t kShadeTableSideLog2 = 8;

int32_t Channel(float f) { return static_cast<int32_t>(ChannelByte(f)); }

// s and t ride in the first two channels of the Gouraud planes; the third
// has no meaning here.
RasterColor AsChannels(const RasterShadeCoord& c) { return RasterColor{c.s, c.t, 0.0f}; }

}  // namespace

int32_t EmptySpanShaded(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

// tintTexels must be set before SetColor, which reads it to fill colorMultiplier. The virtual call
// resolves to this class's SetColor even while a derived object is being built.
ShadedTextureRasterizer::ShadedTextureRasterizer() {
    perspective = 1;
    wholePolygon = 0;
    textureAlpha = 0;
    tintTexels = 0;
    const RasterColor initial{1.0f, 0.5f, 0.8f};
    SetColor(&initial);
}

// Only the selector matching the depth is called, and the depth is read now rather than at draw
// time.
SpanFunction ShadedTextureRasterizer::ChooseSpans32Or16(SpanSelector to32, SpanSelector to16) {
    const int32_t bits = target.depth;
    if (bits == 32) return to32(this);
    if (bits == 16) return to16(this);
    return &EmptySpanShaded;
}

SpanFunction ShadedTextureRasterizer::ChooseShadeSpans() {
    // Runs before the hook, so the tables are refreshed even when the hook makes the choice.
    UpdateShadeModulationTables(1);
    if (chooseHook && chooseHook(this) != 0) return currentSpan;
    const bool bump = secondTexture != nullptr;
    const bool mmx = CpuUsesMmxPath();
    const bool filtered = bilinear != 0;
    const auto pick = [this](SpanSelector to32, SpanSelector to16) { return ChooseSpans32Or16(to32, to16); };
    if (bump) {
        // With a bump map the untextured span is the point-sampled one whatever the bilinear byte
        // says; only the two textured spans follow the filter.
        currentSpan = mmx ? pick(&SelectShadeSpansTo32MmxPoint, &SelectShadeSpansTo16MmxPoint)
                          : pick(&SelectShadeSpansTo32Point, &SelectShadeSpansTo16Point);
        if (mmx && filtered) {
            perspectiveSpan =
                pick(&SelectBumpShadeTexSpansTo32MmxPerspBilinear, &SelectBumpShadeTexSpansTo16MmxPerspBilinear);
            affineSpan = SelectBumpShadeTexSpansMmxAffineBilinear(this);
        } else if (mmx) {
            perspectiveSpan =
                pick(&SelectBumpShadeTexSpansTo32MmxPerspPoint, &SelectBumpShadeTexSpansTo16MmxPerspPoint);
            affineSpan = SelectBumpShadeTexSpansMmxAffinePoint(this);
        } else if (filtered) {
            perspectiveSpan = pick(&SelectBumpShadeTexSpansTo32PerspBilinear, &SelectBumpShadeTexSpansTo16PerspBilinear);
            affineSpan = SelectBumpShadeTexSpansAffineBilinear(this);
        } else {
            perspectiveSpan = pick(&SelectBumpShadeTexSpansTo32PerspPoint, &SelectBumpShadeTexSpansTo16PerspPoint);
            affineSpan = SelectBumpShadeTexSpansAffinePoint(this);
        }
        return currentSpan;
    }
    if (mmx && filtered) {
        currentSpan = pick(&SelectShadeSpansTo32MmxBilinear, &SelectShadeSpansTo16MmxBilinear);
        perspectiveSpan = pick(&SelectShadeTexSpansTo32MmxPerspBilinear, &SelectShadeTexSpansTo16MmxPerspBilinear);
        affineSpan = SelectShadeTexSpansMmxAffineBilinear(this);
    } else if (mmx) {
        currentSpan = pick(&SelectShadeSpansTo32MmxPoint, &SelectShadeSpansTo16MmxPoint);
        perspectiveSpan = pick(&SelectShadeTexSpansTo32MmxPerspPoint, &SelectShadeTexSpansTo16MmxPerspPoint);
        affineSpan = SelectShadeTexSpansMmxAffinePoint(this);
    } else if (filtered) {
        currentSpan = pick(&SelectShadeSpansTo32Bilinear, &SelectShadeSpansTo16Bilinear);
        perspectiveSpan = pick(&SelectShadeTexSpansTo32PerspBilinear, &SelectShadeTexSpansTo16PerspBilinear);
        affineSpan = SelectShadeTexSpansAffineBilinear(this);
    } else {
        currentSpan = pick(&SelectShadeSpansTo32Point, &SelectShadeSpansTo16Point);
        // This selector takes no per-depth pair, so pick's fallback to EmptySpanShaded does not
        // apply here; the affine selectors are called the same way.
        perspectiveSpan = SelectShadeTexSpansPerspPoint(this);
        affineSpan = SelectShadeTexSpansAffinePoint(this);
    }
    return affineSpan;
}

void ShadedTextureRasterizer::ChooseSpans() { ChooseShadeSpans(); }

int32_t ShadedTextureRasterizer::DrawSpans(uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

// The row offsets for both depths are written on each call, so they do not depend on the target. A
// later change of tintTexels reaches colorMultiplier only through another call.
void ShadedTextureRasterizer::SetColor(const RasterColor* color) {
    if (!color) return;
    const int32_t c[3] = {Channel(color->red), Channel(color->green), Channel(color->blue)};
    for (int32_t i = 0; i < 3; ++i) {
        // The top five bits select one of 32 levels. For 0.5 the channel is 128, the level 16, and
        // the offsets are 16 x 256 = 4096 and 16 x 128 = 2048.
        shadeRow32[i] = (c[i] >> 3) * kRow32;
        shadeRow16[i] = (c[i] >> 3) * kRow16;
    }
    if (tintTexels) {
        // Blue comes first because it is the low byte of a 32-bit texel. Adding 1 maps 0 to 255
        // onto 1 to 256, so 128 becomes 129.
        colorMultiplier[0] = static_cast<uint16_t>(c[2] + 1);
        colorMultiplier[1] = static_cast<uint16_t>(c[1] + 1);
        colorMultiplier[2] = static_cast<uint16_t>(c[0] + 1);
        colorMultiplier[3] = 0;
    } else {
        for (uint16_t& lane : colorMultiplier) lane = kUnitLane;
    }
}

// The log2 is tested apart from the width because it is a separate field that could disagree with
// the image; 8 matches 1 << 8 = 256.
bool ShadedTextureRasterizer::ShadeTableUsable() const {
    const ImageDescriptor& t = shadeImage;
    return t.valid && t.pixels && t.depth == 32 && t.width == kShadeTableSide && t.height == kShadeTableSide &&
           shadeTableLog2 == kShadeTableSideLog2;
}

bool ShadedTextureRasterizer::TextureUsable() const {
    return texture && texture->valid && texture->pixels && texture->depth == 32;
}

void ShadedTextureRasterizer::DrawShadedPolygon(const RasterPoint* positions, const RasterShadeCoord* shade,
                                                const uint32_t* indices, const uint32_t* shadeIndices, int32_t n) {
    if (!shade || !ShadeTableUsable()) return;
    const uint32_t* si = shadeIndices ? shadeIndices : indices;
    // The planes come from the first three corners alone, so with five corners the shade
    // coordinates of the last two are never read. Position and shade lists run in parallel: corner
    // i pairs indices[i] with si[i].
    DrawWithPlanes(positions, indices, n, [&] {
        SetupGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]], AsChannels(shade[si[0]]),
                       AsChannels(shade[si[1]]), AsChannels(shade[si[2]]));
    });
}

void ShadedTextureRasterizer::DrawShadedFan(const RasterPoint* positions, const RasterShadeCoord* shade,
                                            const uint32_t* indices, const uint32_t* shadeIndices, int32_t n) {
    if (!positions || !indices || n < 3) return;
    // Five vertices give (0, 1, 2), (0, 2, 3) and (0, 3, 4). Each triangle gets planes of its own,
    // so here the shade coordinates of every vertex count.
    for (int32_t k = 2; k < n; ++k) {
        uint32_t triangle[3], shadeTriangle[3];
        DrawShadedPolygon(positions, shade, FanTriangle(indices, k, triangle),
                          FanTriangle(shadeIndices, k, shadeTriangle), 3);
    }
}

void ShadedTextureRasterizer::DrawShadedTexturedPolygon(const RasterPoint* positions, const RasterShadeCoord* shade,
                                                        const RasterTexCoord* texCoords, const uint32_t* indices,
                                                        const uint32_t* shadeIndices, const uint32_t* texIndices,
                                                        int32_t n) {
    if (!shade || !texCoords || !ShadeTableUsable() || !TextureUsable()) return;
    const uint32_t* si = shadeIndices ? shadeIndices : indices;
    const uint32_t* ti = texIndices ? texIndices : indices;
    // Saved because the callback below replaces currentSpan with the perspective or affine span.
    const SpanFunction mainSpan = currentSpan;
    mipLevel = 0;
    DrawWithPlanes(positions, indices, n, [&] {
        MakeSteppingSpanCurrent();
        SetupTexturedGradients(positions[indices[0]], positions[indices[1]], positions[indices[2]],
                               AsChannels(shade[si[0]]), AsChannels(shade[si[1]]), AsChannels(shade[si[2]]),
                               texCoords[ti[0]], texCoords[ti[1]], texCoords[ti[2]]);
    });
    // Without this the next untextured polygon would be walked with a textured span. No return
    // lies between the save and this line; mipLevel, by contrast, stays 0.
    currentSpan = mainSpan;
}

void ShadedTextureRasterizer::DrawShadedTexturedFan(const RasterPoint* positions, const RasterShadeCoord* shade,
                                                    const RasterTexCoord* texCoords, const uint32_t* indices,
                                                    const uint32_t* shadeIndices, const uint32_t* texIndices,
                                                    int32_t n) {
    if (!positions || !indices || n < 3) return;
    // With one of the two lists null, the vertex indices stand in for it.
    const bool bothNull = !shadeIndices && !texIndices;
    // With only shadeIndices null, si becomes indices and ti stays texIndices; with both null,
    // both stay null and are passed on that way.
    const uint32_t* si = bothNull || shadeIndices ? shadeIndices : indices;
    const uint32_t* ti = bothNull || texIndices ? texIndices : indices;
    for (int32_t k = 2; k < n; ++k) {
        uint32_t triangle[3], shadeTriangle[3], texTriangle[3];
        DrawShadedTexturedPolygon(positions, shade, texCoords, FanTriangle(indices, k, triangle),
                                  FanTriangle(si, k, shadeTriangle), FanTriangle(ti, k, texTriangle), 3);
    }
}
