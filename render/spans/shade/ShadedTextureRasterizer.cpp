#include "render/spans/shade/ShadedTextureRasterizer.h"

#include "render/raster/FixedPoint.h"
#include "render/raster/ShadeModulationTables.h"

namespace {

constexpr int32_t kRow32 = 256;
constexpr int32_t kRow16 = 128;
constexpr uint16_t kUnitLane = 256;

int32_t Channel(float f) { return static_cast<int32_t>(ChannelByte(f)); }

}  // namespace

int32_t EmptySpanShaded(RasterContext*, uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

ShadedTextureRasterizer::ShadedTextureRasterizer() {
    perspective = 1;
    wholePolygon = 0;
    textureAlpha = 0;
    tintTexels = 0;
    const RasterColor initial{1.0f, 0.5f, 0.8f};
    SetColor(&initial);
}

void ShadedTextureRasterizer::ChooseSpans() {
    UpdateShadeModulationTables(1);
    if (chooseHook && chooseHook(this) != 0) return;
    currentSpan = perspectiveSpan = affineSpan = &EmptySpanShaded;
}

int32_t ShadedTextureRasterizer::DrawSpans(uint32_t, uint32_t, int32_t, int32_t endRow) { return endRow; }

void ShadedTextureRasterizer::SetColor(const RasterColor* color) {
    if (!color) return;
    const int32_t c[3] = {Channel(color->red), Channel(color->green), Channel(color->blue)};
    for (int32_t i = 0; i < 3; ++i) {
        shadeRow32[i] = (c[i] >> 3) * kRow32;
        shadeRow16[i] = (c[i] >> 3) * kRow16;
    }
    if (tintTexels) {
        colorMultiplier[0] = static_cast<uint16_t>(c[2] + 1);
        colorMultiplier[1] = static_cast<uint16_t>(c[1] + 1);
        colorMultiplier[2] = static_cast<uint16_t>(c[0] + 1);
        colorMultiplier[3] = 0;
    } else {
        for (uint16_t& lane : colorMultiplier) lane = kUnitLane;
    }
}

void ShadedTextureRasterizer::DrawShadedPolygon(const RasterPoint*, const RasterShadeCoord*, const uint32_t*,
                                                const uint32_t*, int32_t) {}
void ShadedTextureRasterizer::DrawShadedFan(const RasterPoint*, const RasterShadeCoord*, const uint32_t*,
                                            const uint32_t*, int32_t) {}
void ShadedTextureRasterizer::DrawShadedTexturedPolygon(const RasterPoint*, const RasterShadeCoord*,
                                                        const RasterTexCoord*, const uint32_t*, const uint32_t*,
                                                        const uint32_t*, int32_t) {}
void ShadedTextureRasterizer::DrawShadedTexturedFan(const RasterPoint*, const RasterShadeCoord*,
                                                    const RasterTexCoord*, const uint32_t*, const uint32_t*,
                                                    const uint32_t*, int32_t) {}
