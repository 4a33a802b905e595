#include "render/spans/shade/ShadedTextureRasterizer.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/raster/ShadeModulationTables.h"

namespace {

class ShadedTextureRasterizerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

void ExpectRows(const ShadedTextureRasterizer& r, int32_t red, int32_t green, int32_t blue) {
    EXPECT_EQ(r.shadeRow32[0], red * 256);
    EXPECT_EQ(r.shadeRow32[1], green * 256);
    EXPECT_EQ(r.shadeRow32[2], blue * 256);
    EXPECT_EQ(r.shadeRow16[0], red * 128);
    EXPECT_EQ(r.shadeRow16[1], green * 128);
    EXPECT_EQ(r.shadeRow16[2], blue * 128);
}

void ExpectLanes(const ShadedTextureRasterizer& r, uint16_t l0, uint16_t l1, uint16_t l2, uint16_t l3) {
    EXPECT_EQ(r.colorMultiplier[0], l0);
    EXPECT_EQ(r.colorMultiplier[1], l1);
    EXPECT_EQ(r.colorMultiplier[2], l2);
    EXPECT_EQ(r.colorMultiplier[3], l3);
}

TEST_F(ShadedTextureRasterizerTest, ConstructionSetsTheInitialColour) {
    const ShadedTextureRasterizer r;
    // (1.0, 0.5, 0.8): channels 255, 128, 204.
    ExpectRows(r, 31, 16, 25);
    EXPECT_EQ(r.shadeRow32[0], 7936);
    EXPECT_EQ(r.shadeRow16[2], 3200);
    ExpectLanes(r, 256, 256, 256, 256);
    EXPECT_EQ(r.perspective, 1);
    EXPECT_EQ(r.tintTexels, 0);
    EXPECT_EQ(r.wholePolygon, 0);
    EXPECT_EQ(r.textureAlpha, 0);
    EXPECT_EQ(r.shadeTableLog2, 8u);
    EXPECT_FALSE(r.shadeImage.valid);
}

TEST_F(ShadedTextureRasterizerTest, SetColorKeepsTheColourInItsDerivedForms) {
    ShadedTextureRasterizer r;
    const RasterColor white{1.0f, 1.0f, 1.0f};
    r.SetColor(&white);
    ExpectRows(r, 31, 31, 31);
    const RasterColor outOfRange{2.0f, -0.5f, 0.0f};
    r.SetColor(&outOfRange);
    ExpectRows(r, 31, 0, 0);
    r.SetColor(nullptr);  // nothing changes
    ExpectRows(r, 31, 0, 0);
    // Just below a multiple of 1/8: 0.1249 x 256 = 31.97 gives 31, row 3.
    const RasterColor low{0.1249f, 0.0f, 0.0f};
    r.SetColor(&low);
    EXPECT_EQ(r.shadeRow32[0], 3 * 256);

    r.tintTexels = 1;
    ExpectLanes(r, 256, 256, 256, 256);  // until the next SetColor
    const RasterColor tint{1.0f, 0.0f, 0.5f};
    r.SetColor(&tint);
    ExpectLanes(r, 129, 1, 256, 0);
    r.tintTexels = 0;
    r.SetColor(&tint);
    ExpectLanes(r, 256, 256, 256, 256);
}

TEST_F(ShadedTextureRasterizerTest, InterimChooserAndDrawingDrawNothing) {
    ShadedTextureRasterizer r;
    r.ChooseSpans();
    EXPECT_EQ(r.currentSpan, &EmptySpanShaded);
    EXPECT_EQ(r.perspectiveSpan, &EmptySpanShaded);
    EXPECT_EQ(r.affineSpan, &EmptySpanShaded);
    EXPECT_NE(PublishedShadeModulation().blue16, nullptr);
    r.edgeX[0] = 123;
    r.edgeX[1] = 456;
    EXPECT_EQ(EmptySpanShaded(&r, 0, 1, 2, 7), 7);
    EXPECT_EQ(r.DrawSpans(0, 1, 2, 9), 9);
    EXPECT_EQ(r.edgeX[0], 123);
    EXPECT_EQ(r.edgeX[1], 456);
    const RasterPoint positions[3] = {{0, 0, 1}, {5, 0, 1}, {0, 5, 1}};
    const RasterShadeCoord shade[3] = {};
    const RasterTexCoord uv[3] = {};
    const uint32_t indices[3] = {0, 1, 2};
    r.DrawShadedPolygon(positions, shade, indices, nullptr, 3);
    r.DrawShadedFan(positions, shade, indices, nullptr, 3);
    r.DrawShadedTexturedPolygon(positions, shade, uv, indices, nullptr, nullptr, 3);
    r.DrawShadedTexturedFan(positions, shade, uv, indices, nullptr, nullptr, 3);
    EXPECT_EQ(r.edgeX[0], 123);
}

}  // namespace
