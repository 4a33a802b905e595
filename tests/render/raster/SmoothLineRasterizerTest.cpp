#include "render/raster/SmoothLineRasterizer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "tests/render/raster/LineTestSupport.h"

namespace {

class SmoothLineRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

const float kHalf[3] = {0.5f, 0.5f, 0.5f};
const float kWhite[3] = {1.0f, 1.0f, 1.0f};

// A plain vertical line in column 3, rows 2 to 8, at constant shade
// position (sx, sy) in 0..1.
void DrawShadedColumn(SmoothLineRasterizer& r, float sx, float sy, const float* uv = nullptr) {
    const float p[3] = {3.5f, 2.0f, 0.0f}, q[3] = {3.5f, 8.0f, 0.0f};
    const float a[3] = {sx, sy, 0.0f};
    if (uv) {
        r.DrawLineColorTexture(p, a, uv, q, a, uv);
    } else {
        r.DrawLineAttr(p, a, q, a);
    }
}

TEST_F(SmoothLineRasterizerTest, ColourLevels) {
    SmoothLineRasterizer r;
    EXPECT_EQ(r.colourLevels32[0], 16u * 256u);  // constructed at 0.5
    EXPECT_EQ(r.colourMultipliers[0], 256u);
    r.SetColor(kWhite);
    EXPECT_EQ(r.colourLevels32[1], 31u * 256u);
    EXPECT_EQ(r.colourLevels16[2], 31u * 128u);
    r.modulateFlag = 1;
    r.SetColor(kHalf);
    EXPECT_EQ(r.colourLevels32[0], 16u * 256u);
    EXPECT_EQ(r.colourLevels16[0], 16u * 128u);
    EXPECT_EQ(r.colourMultipliers[0], 129u);
    EXPECT_EQ(r.colour, 0u);  // the packed colour is not touched
    r.SetColor(nullptr);
    EXPECT_EQ(r.colourMultipliers[0], 129u);
}

// The row colour: each channel through the modulation table at the line
// colour's level and the shade texel's value.
TEST_F(SmoothLineRasterizerTest, ShadeTexelAtTheLineColourLevel) {
    ShadeTestImage shade;
    struct Case {
        int32_t bits;
        const float* colour;
        uint32_t expected;
    };
    // Shade position (64, 128): texel red 32, green 64, blue 32.
    const Case cases[] = {
        {32, kHalf, 0x204020},                           // level 16: unit gain
        {32, kWhite, 62u << 16 | 124u << 8 | 62u},       // level 31: t x 31 >> 4
        {16, kHalf, PackPixel16(32 >> 3, 64 >> 3, 32 >> 3)},
    };
    for (const Case& c : cases) {
        LineCanvas<SmoothLineRasterizer> k(8, 12, c.bits);
        k.r.smoothing = 0;
        k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
        ASSERT_NE(k.r.shadeTexture, nullptr);
        k.r.SetColor(c.colour);
        DrawShadedColumn(k.r, 0.25f, 0.5f);
        for (int32_t y = 2; y <= 7; ++y) EXPECT_EQ(k.Pixel(3, y), c.expected) << c.bits << " row " << y;
    }
}

// DrawLineColorTexture takes each channel's level from the texel: 255 gives
// level 31 without the modulate flag, and (255 x 129) >> 11 = 16 with it
// and a line colour of 0.5.
TEST_F(SmoothLineRasterizerTest, TexelLevelsAndTheModulateFlag) {
    ShadeTestImage shade;
    RasterTarget texture(2, 2, 32);
    texture.Fill(0xFFFFFF);
    const float uv[2] = {0.0f, 0.0f};
    for (uint8_t modulate : {uint8_t{0}, uint8_t{1}}) {
        LineCanvas<SmoothLineRasterizer> k(8, 12, 32);
        k.r.smoothing = 0;
        k.r.modulateFlag = modulate;
        k.r.SetColor(kHalf);
        k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
        k.r.SetTexture(&texture.descriptor, kLineTextureSlot);
        DrawShadedColumn(k.r, 0.25f, 0.5f, uv);
        EXPECT_EQ(k.Pixel(3, 4), modulate ? 0x204020u : (62u << 16 | 124u << 8 | 62u)) << int(modulate);
    }
}

// Regression: DrawLineAttr sampled a current texture at the coordinates of
// the previous textured line. Its levels come from the line colour.
TEST_F(SmoothLineRasterizerTest, AttributeLineIgnoresTheCurrentTexture) {
    ShadeTestImage shade;
    RasterTarget texture(2, 2, 32);  // black texels would give level 0
    LineCanvas<SmoothLineRasterizer> k(8, 12, 32);
    k.r.smoothing = 0;
    k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
    k.r.SetTexture(&texture.descriptor, kLineTextureSlot);
    DrawShadedColumn(k.r, 0.25f, 0.5f);
    EXPECT_EQ(k.Pixel(3, 4), 0x204020u);
}

// Regression: the walkers read rows and columns 0 to 255 of the shade
// texture whatever its size. Only a 256 x 256 image of 32 bits is taken;
// without one no attributed line is drawn, while DrawLine lines are.
TEST_F(SmoothLineRasterizerTest, OnlyA256By256ThirtyTwoBitShadeTextureIsTaken) {
    ShadeTestImage small(true, 128), shallow(true, 256, 16);
    const float uv[2] = {0.0f, 0.0f};
    RasterTarget texture(2, 2, 32);
    const ImageDescriptor* refused[] = {&small.image.descriptor, &shallow.image.descriptor, nullptr};
    for (const ImageDescriptor* d : refused) {
        LineCanvas<SmoothLineRasterizer> k(8, 12, 32, true);
        k.r.smoothing = 0;
        k.r.SetTexture(&texture.descriptor, kLineTextureSlot);
        k.r.SetTexture(d, kLineShadeTextureSlot);
        EXPECT_EQ(k.r.shadeTexture, nullptr);
        DrawShadedColumn(k.r, 0.25f, 0.5f);
        DrawShadedColumn(k.r, 0.25f, 0.5f, uv);
        EXPECT_EQ(k.CountChanged(0), 0);
        const float p[3] = {3.5f, 2.0f, 0.5f}, q[3] = {3.5f, 8.0f, 0.5f};
        k.r.DrawLine(p, q);
        EXPECT_EQ(k.Pixel(3, 4), 0xFFFFFFu);
    }
}

// Shade positions are taken modulo 256: a coordinate stepping up to 1.0
// reads column 0.
TEST_F(SmoothLineRasterizerTest, ShadeCoordinateOneWrapsToZero) {
    ShadeTestImage shade;
    LineCanvas<SmoothLineRasterizer> k(8, 12, 32);
    k.r.smoothing = 0;
    k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
    const float p[3] = {3.5f, 2.0f, 0.0f}, q[3] = {3.5f, 10.0f, 0.0f};
    const float a[3] = {0.75f, 0.0f, 0.0f}, b[3] = {1.0f, 0.0f, 0.0f};
    k.r.DrawLineAttr(p, a, q, b);
    EXPECT_EQ(k.Pixel(3, 2) >> 16, 96u);   // column 192
    EXPECT_EQ(k.Pixel(3, 9) >> 16, 124u);  // column 248
    EXPECT_EQ(k.Pixel(3, 10) >> 16, 0u);   // column 0
}

// Regression: the two target depths read a bottom-up shade image in
// opposite row orders. Both read it in displayed order.
TEST_F(SmoothLineRasterizerTest, BottomUpShadeImageIsReadInDisplayedOrder) {
    ShadeTestImage shade(false);
    for (int32_t bits : {32, 16}) {
        LineCanvas<SmoothLineRasterizer> k(8, 12, bits);
        k.r.smoothing = 0;
        k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
        DrawShadedColumn(k.r, 0.25f, 0.25f);  // displayed row 64: green 32
        const uint32_t expected = bits == 32 ? 0x202020u : PackPixel16(32 >> 3, 32 >> 3, 32 >> 3);
        EXPECT_EQ(k.Pixel(3, 4), expected) << bits;
    }
}

// Smooth forms blend the shade colour by coverage; with a depth buffer the
// pixels are tested without bias and no depth is written.
TEST_F(SmoothLineRasterizerTest, SmoothFormTestsDepthWithoutBias) {
    ShadeTestImage shade;
    for (int32_t surface : {1 << 26, (1 << 26) + 1}) {
        LineCanvas<SmoothLineRasterizer> k(8, 12, 32, true);
        k.r.depthWrite = 1;
        k.target.FillDepth(surface);
        k.r.SetTexture(&shade.image.descriptor, kLineShadeTextureSlot);
        const float p[3] = {3.5f, 2.0f, 0.5f}, q[3] = {3.5f, 8.0f, 0.5f};
        const float a[3] = {0.25f, 0.5f, 0.0f};
        k.r.DrawLineAttr(p, a, q, a);
        const bool drawn = surface == 1 << 26;
        // Full coverage: level 255 of 256 toward 0x204020.
        EXPECT_EQ(k.Pixel(3, 4), drawn ? 0x1F3F1Fu : 0u) << surface;
        EXPECT_EQ(k.Depth(3, 4), surface);
    }
}

}  // namespace
