// The shade-table rasteriser with a bump map: the chooser hands out the
// bump-mapped members of the path, filter and target in force, and a small
// scene drawn through them matches its reference pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/image/BumpSlopeMap.h"
#include "render/raster/CpuFeaturesTesting.h"
#include "render/raster/SpanFamilies.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/raster/RasterTestSupport.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

using BumpShadedRasterizerTest = LitTexSpansFixture;

std::string BumpSpanName(SpanFunction span) {
    const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), span);
    return row ? row->name : "(none)";
}

// A 4 x 4 texture of four colours in quarters, a bump map of the same size
// made from a height image with a raised centre, and a shade table with
// red along its columns and green down its rows.
struct BumpScene {
    std::vector<uint32_t> texels = std::vector<uint32_t>(16);
    std::vector<uint8_t> heights = std::vector<uint8_t>(16);
    std::vector<uint32_t> table = std::vector<uint32_t>(256 * 256);
    ImageDescriptor texture, bump;

    BumpScene() {
        const uint32_t colours[4] = {0xFFFFFF, 0xFF4040, 0x40FF40, 0x4040FF};
        for (uint32_t i = 0; i < 16; ++i) texels[i] = colours[((i / 4) / 2) * 2 + (i % 4) / 2];
        texture.Init(reinterpret_cast<uint8_t*>(texels.data()), 16, 4, 4, 32, 32, 4, 1, 0);
        const uint8_t rise[16] = {0, 40, 40, 0, 40, 255, 200, 40, 40, 200, 160, 40, 0, 40, 40, 0};
        for (size_t i = 0; i < 16; ++i) heights[i] = rise[i];
        bump.Init(heights.data(), 4, 4, 4, 8, 8, 1, 1, 0);
        EXPECT_TRUE(BuildBumpSlopeMap(bump, kBumpStrength));
        for (uint32_t row = 0; row < 256; ++row)
            for (uint32_t column = 0; column < 256; ++column) table[row * 256 + column] = column << 16 | row << 8 | 0x60;
    }
    void Bind(ShadedTextureRasterizer& r, RasterTarget& t, bool bilinear) {
        r.SetTarget(&t.descriptor);
        r.SetClipRectFrom(nullptr);
        r.depthBuffer = t.depth.data();
        r.rasterFlags = kRasterFlagsDefault;
        r.bilinear = bilinear ? 1 : 0;
        r.shadeImage.Init(reinterpret_cast<uint8_t*>(table.data()), 1024, 256, 256, 32, 32, 4, 1, 0);
        TextureRasterizer::SetTexture(r, &texture, 0);
        TextureRasterizer::SetTexture(r, &bump, 1);
        r.ChooseSpans();
        const RasterColor colour{1.0f, 0.8f, 0.6f};
        r.SetColor(&colour);
    }
};

TEST_F(BumpShadedRasterizerTest, TheChooserHandsOutTheBumpMappedMembers) {
    BumpScene scene;
    for (const bool mmx : {false, true})
        for (const bool bilinear : {false, true})
            for (const int32_t bits : {32, 16}) {
                ScopedCpuPathForTesting path(mmx ? CpuPathForTesting::Mmx : CpuPathForTesting::Plain);
                RasterTarget t(8, 8, bits);
                ShadedTextureRasterizer r;
                scene.Bind(r, t, bilinear);
                const std::string tail = std::string(mmx ? "Mmx" : "") + "%s" + (bilinear ? "Bilinear" : "Point") +
                                         "OpaqueZTestWrite";
                for (const char* stepping : {"Persp", "Affine"}) {
                    std::string name = "BumpShadeTexSpanTo" + std::to_string(bits) + tail;
                    name.replace(name.find("%s"), 2, stepping);
                    const SpanFunction chosen = std::string(stepping) == "Persp" ? r.perspectiveSpan : r.affineSpan;
                    EXPECT_EQ(BumpSpanName(chosen), name);
                    EXPECT_NE(chosen, &EmptySpanShaded) << name;
                }
            }
}

// Two triangles and a fan over the bump, perspective and affine, on each
// path at 32 bits, against reference pictures (the MMX path's 32-bit
// colour comes from the packed combine with the material colour, the plain
// path's from the modulation tables).
TEST_F(BumpShadedRasterizerTest, ASmallBumpedSceneMatchesItsReferencePictures) {
    BumpScene scene;
    const RasterPoint p[] = {{1.5f, 1.0f, 0.4f},  {22.0f, 3.5f, 0.6f},  {8.0f, 17.0f, 0.8f},
                             {4.0f, 12.0f, 0.9f}, {12.0f, 5.0f, 0.5f},  {23.5f, 16.5f, 0.3f},
                             {18.0f, 8.0f, 0.2f}, {21.0f, 0.5f, 0.95f}, {23.8f, 9.0f, 0.95f},
                             {19.0f, 17.5f, 0.95f}};
    const RasterShadeCoord shade[] = {{0.0f, 0.0f}, {1.0f, 0.1f}, {0.3f, 1.0f}, {0.9f, 0.9f}, {0.2f, 0.2f},
                                      {0.6f, 0.0f}, {0.5f, 0.5f}, {0.1f, 0.9f}, {0.9f, 0.7f}, {0.4f, 0.1f}};
    const RasterTexCoord uv[] = {{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}, {0.0f, 1.0f}, {1.0f, 0.0f},
                                 {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    const uint32_t first[] = {0, 1, 2}, second[] = {3, 4, 5}, fan[] = {6, 7, 8, 9};
    const struct {
        bool mmx, bilinear;
        const char* reference;
    } cases[] = {{false, true, "280-bump-shaded-triangles-plain-32.txt"},
                 {true, true, "281-bump-shaded-triangles-mmx-32.txt"},
                 {false, false, "282-bump-shaded-triangles-plain-point-32.txt"},
                 {true, false, "283-bump-shaded-triangles-mmx-point-32.txt"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.reference);
        ScopedCpuPathForTesting path(k.mmx ? CpuPathForTesting::Mmx : CpuPathForTesting::Plain);
        RasterTarget t(24, 18, 32);
        t.FillDepth(0);
        ShadedTextureRasterizer r;
        scene.Bind(r, t, k.bilinear);
        r.DrawShadedTexturedPolygon(p, shade, uv, first, nullptr, nullptr, 3);
        r.perspective = 0;
        r.DrawShadedTexturedPolygon(p, shade, uv, second, nullptr, nullptr, 3);
        r.perspective = 1;
        r.DrawShadedTexturedFan(p, shade, uv, fan, nullptr, nullptr, 4);
        EXPECT_MATCHES_REFERENCE(PictureOfRasterTarget(t), k.reference, 0);
    }
}

}  // namespace
