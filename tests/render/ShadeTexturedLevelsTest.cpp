// A texture whose sides are not powers of two, bound through the render
// context (which binds a scaled power-of-two copy and its levels), drawn
// by the shade-table rasteriser at every level of its chain through each
// of the four shade-textured groups of the plain path. Run under the
// sanitizers, this shows that no level's masks reach past its texels.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "render/raster/CpuFeaturesTesting.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadedTextureRasterizer.h"
#include "tests/render/TextureTestSupport.h"

namespace {

using ShadeTexturedLevelsTest = TextureContextTest;

TEST_F(ShadeTexturedLevelsTest, AHundredBySixtyImageDrawsAtEveryLevelThroughTheFourGroups) {
    ScopedCpuPathForTesting path(CpuPathForTesting::Plain);
    DibImage* image = Texture(100, 60);
    context->SetTexture(&image->descriptor, 0, kTextureCache, 0);
    context->SetTexture(&Texture(256, 256)->descriptor, 0, 0, 2);
    MipChain* chain = Chain();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(context->GetTexture()->width, 64);
    ASSERT_EQ(context->GetTexture()->height, 32);
    const auto levels = static_cast<int32_t>(chain->LevelCount());
    ASSERT_GE(levels, 5);

    ShadedTextureRasterizer& r = context->drawers.shadedRasterizer;
    r.rasterFlags = kRasterColorWrite;
    r.opacity = 256;
    // One triangle over the target; its texture coordinates span range in
    // both directions, from far below a texel a pixel to far above.
    const RasterPoint p[3] = {{0.5f, 0.5f, 0.9f}, {31.5f, 2.0f, 0.5f}, {3.0f, 31.5f, 0.25f}};
    const RasterShadeCoord shade[3] = {{0.2f, 0.3f}, {0.8f, 0.4f}, {0.5f, 0.9f}};
    const uint32_t corners[3] = {0, 1, 2};
    for (const bool persp : {false, true})
        for (const bool bilinear : {false, true}) {
            r.perspective = persp ? 1 : 0;
            r.bilinear = bilinear ? 1 : 0;
            r.ChooseSpans();
            const std::string group = std::string("ShadeTexSpanTo32") + (persp ? "Persp" : "Affine") +
                                      (bilinear ? "Bilinear" : "Point") + "OpaqueNoDepth";
            const SpanEntry* row = FindSpanEntry(ShadeSpanTable(), persp ? r.perspectiveSpan : r.affineSpan);
            ASSERT_NE(row, nullptr) << group;
            ASSERT_STREQ(row->name, group.c_str());
            std::set<int32_t> reached;
            for (int32_t step = -10; step <= 12; ++step) {
                const float range = std::ldexp(1.0f, step);
                const RasterTexCoord uv[3] = {{0.1f, 0.2f}, {0.1f + range, 0.3f}, {0.2f, 0.2f + range}};
                SCOPED_TRACE(testing::Message() << group << " range 2^" << step);
                Blank();
                r.DrawShadedTexturedPolygon(p, shade, uv, corners, nullptr, nullptr, 3);
                const auto level = static_cast<int32_t>(r.mipLevel);
                EXPECT_EQ(level, chain->currentLevel);
                EXPECT_EQ(r.texture, chain->currentDescriptor);
                EXPECT_EQ(r.uMask, 63u >> level);
                EXPECT_EQ(r.vMask, 31u >> level);
                reached.insert(level);
                EXPECT_GT(Lit(), 300);
            }
            std::set<int32_t> all;
            for (int32_t k = 0; k <= levels; ++k) all.insert(k);
            EXPECT_EQ(reached, all) << group;
        }
}

}  // namespace
