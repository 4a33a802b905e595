// A small rig for the lit-texture spans by hand: a target, a texture of
// the current level allocated to its exact size, and a context drawing
// rows of the target at the neutral shade, opaque, the depth test always
// passing. The texture is bound through the context's fields.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanFamilies.h"
#include "render/raster/SpanGroups.h"
#include "render/raster/TextureRasterizer.h"
#include "render/raster/TrueColorTextureRasterizer.h"
#include "render/raster/SpanTable.h"
#include "tests/render/raster/RasterTestSupport.h"

inline constexpr uint32_t kNeutralShade = 1u << 24;  // a channel of 0.5

// A fresh state with the families registered and the tables built.
class LitTexSpansFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAllProcessState();
        RegisterSpanFamilies();
        UpdateShadeModulationTables(1);
    }
    void TearDown() override { ResetAllProcessState(); }
};

// The span of a registered row.
inline SpanFunction Named(const std::string& name) {
    const SpanEntry* row = FindSpanEntry(TexturedSpanTable(), name.c_str());
    EXPECT_NE(row, nullptr) << name;
    return row ? row->span : &EmptySpanTextured;
}

struct LitTexRig {
    RasterTarget target;
    std::vector<uint32_t> texels;
    ImageDescriptor texture;
    RasterContext c;
    int32_t textureWidth;

    LitTexRig(int32_t bits, int32_t width, int32_t height, int32_t texWidth, int32_t texHeight)
        : target(width, height, bits), texels(static_cast<size_t>(texWidth * texHeight)), textureWidth(texWidth) {
        texture.Init(reinterpret_cast<uint8_t*>(texels.data()), texWidth * 4, texWidth, texHeight, 32, 32, 4, 1, 0);
        c.target = target.descriptor;
        c.clipRect = {0, 0, width, height};
        c.depthBuffer = target.depth.data();
        target.FillDepth(INT32_MIN);
        c.texture = &texture;
        c.uMask = c.uMaskFull = static_cast<uint32_t>(texWidth - 1);
        c.vMask = c.vMaskFull = static_cast<uint32_t>(texHeight - 1);
        Colour(kNeutralShade, kNeutralShade, kNeutralShade);
    }
    void Colour(uint32_t r, uint32_t g, uint32_t b) {
        const uint32_t v[3] = {r, g, b};
        for (int32_t i = 0; i < 3; ++i) {
            c.originC[i] = static_cast<int32_t>(v[i]);
            c.dcdx[i] = c.dcdy[i] = 0;
        }
    }
    void Fill(uint32_t texel) { texels.assign(texels.size(), texel); }
    uint32_t& Texel(int32_t x, int32_t y) { return texels[static_cast<size_t>(y * textureWidth + x)]; }
    // Rows firstRow to endRow - 1, pixels x0 to x1 - 1 in the first row;
    // both edges move by shift pixels a row.
    void Draw(SpanFunction span, int32_t x0, int32_t x1, int32_t firstRow, int32_t endRow, int32_t shift = 0) {
        c.edgeX[0] = x0 * 4096 + 2048;
        c.edgeX[1] = x1 * 4096 - 2048;
        c.edgeSlope[0] = c.edgeSlope[1] = shift * 4096;
        span(&c, 0, 1, firstRow, endRow);
    }
    void Draw(const std::string& name, int32_t x0, int32_t x1, int32_t firstRow, int32_t endRow, int32_t shift = 0) {
        Draw(Named(name), x0, x1, firstRow, endRow, shift);
    }
};


// A rasteriser drawing colour into target with image bound as its texture
// (through SetTexture, as the renderer binds one) on the given stepping.
inline void BindForDrawing(TrueColorTextureRasterizer& r, RasterTarget& target, const ImageDescriptor& image,
                           uint8_t perspective) {
    r.SetTarget(&target.descriptor);
    r.SetClipRectFrom(nullptr);
    r.rasterFlags = kRasterColorWrite;
    r.perspective = perspective;
    TextureRasterizer::SetTexture(r, &image, 0);
}
