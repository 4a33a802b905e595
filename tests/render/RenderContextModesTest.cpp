// Display-mode validation, the shade table, and lines drawn with textures
// and the shade table against exact reference pictures.
#include <gtest/gtest.h>

#include <vector>

#include "render/pipeline/ShadeImage.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/TextureTestSupport.h"

namespace {

using DisplayModeTest = TextureContextTest;

// Each case sets all four inputs before asking for a mode, because the context carries its
// bindings over from the case before. The expected values show the steps down: with a texture and
// normals but no 256 x 256 table, 12 ends at 6; 6 with a texture but no normals ends at 4; 4
// without a texture ends at 3. Modes 5 and 13 stay even with nothing bound.
TEST_F(DisplayModeTest, ValidationLowersTheModeToTheBoundData) {
    DibImage* colour = Texture(8, 8);
    // Both sides of the table count: 128 x 128 is refused, and so is 256 x 512, which has the
    // right width only.
    DibImage* table256 = Texture(256, 256);
    DibImage* table128 = Texture(128, 128);
    DibImage* tall = Texture(256, 512);
    // Eight floats make four coordinate pairs and twelve make four normals, which matches the
    // count of 4 given to the sources below.
    const std::vector<float> uv(8, 0.0f);
    const std::vector<float> normals(12, 0.0f);
    struct Case {
        const char* label;
        int32_t mode;
        bool texture;
        const DibImage* shadeTable;
        bool normals;
        int32_t expected;
    };
    const Case cases[] = {
        {"6, texture, no normals", 6, true, table256, false, 4},
        {"6, normals, no texture", 6, false, table256, true, 0},
        {"12, texture, 128 x 128 table", 12, true, table128, true, 6},
        {"12, texture, 256 x 512 table", 12, true, tall, true, 6},
        {"11 without anything", 11, false, nullptr, false, 3},
        {"12 with everything", 12, true, table256, true, 12},
        {"10 without a texture", 10, false, table256, true, 10},
        {"10 without a table", 10, true, nullptr, true, 0},
        {"4 without a texture", 4, false, table256, true, 3},
        {"5 without anything", 5, false, nullptr, false, 5},
        {"0 without normals", 0, true, table256, false, 3},
        {"13 stays", 13, false, nullptr, false, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Null stands for an empty slot or source, with a count of 0, so that data from the
        // previous case cannot hold the mode up.
        context->SetTexture(c.texture ? &colour->descriptor : nullptr, 0, 0, 0);
        context->SetTexture(c.shadeTable ? &c.shadeTable->descriptor : nullptr, 0, 0, 2);
        context->SetTexCoordSource(c.texture ? uv.data() : nullptr, 2, c.texture ? 4 : 0);
        context->SetNormalSource(c.normals ? normals.data() : nullptr, 3, c.normals ? 4 : 0);
        context->SetDisplayMode(c.mode);
        EXPECT_TRUE(context->ValidateDisplayMode());
        EXPECT_EQ(context->GetDisplayMode(), c.expected);
        // The pipeline in use has to follow the lowered mode; one kept from the requested mode
        // could read data that is not bound.
        EXPECT_EQ(context->raster.activeDirect, context->GetDirectPipeline(c.expected));
    }
}

// The height map goes into slot 1, then its recorded source size is overwritten by hand so that
// validation meets a mismatch. At 16 x 8 or 8 x 4 against the 8 x 8 map, the slopes become invalid
// and the shaded rasteriser loses its second texture and second chain together.
TEST_F(DisplayModeTest, BumpAndSlopeMapsOfDifferentSizesClearTheBumpMap) {
    DibImage* heights = Texture(8, 8, 8);
    struct Case {
        const char* label;
        int32_t sourceWidth, sourceHeight;
        bool kept;
    };
    const Case cases[] = {{"same size", 8, 8, true}, {"wider", 16, 8, false}, {"taller", 8, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        context->SetTexture(&heights->descriptor, 0, 0, 1);
        context->textures.bumpSource = heights->descriptor;
        context->textures.bumpSource.width = c.sourceWidth;
        context->textures.bumpSource.height = c.sourceHeight;
        // Cleared after the binding so that the count covers validation alone: 0 when the map is
        // kept, one round when it is dropped.
        chooses().clear();
        context->ValidateDisplayMode();
        EXPECT_EQ(context->textures.bumpSlopes.valid != 0, c.kept);
        EXPECT_EQ(context->drawers.shadedRasterizer.secondTexture != nullptr, c.kept);
        EXPECT_EQ(context->drawers.shadedRasterizer.secondChain != nullptr, c.kept);
        EXPECT_EQ(AllChooses(), c.kept ? 0 : oneRound);
    }
}

TEST_F(DisplayModeTest, TheShadeTableIsBuiltBoundAndFreed) {
    EXPECT_FALSE(context->HasShadeTable());
    EXPECT_EQ(context->GetShadeTableImage(), nullptr);
    ASSERT_TRUE(context->BuildShadeTable());
    ASSERT_TRUE(context->HasShadeTable());
    const ImageDescriptor* image = context->GetShadeTableImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    // The sphere is two wider than the image: 256 + 2 = 258.
    EXPECT_EQ(context->shading.lightTables.sphereDiameter, 258);
    EXPECT_EQ(context->textures.shadeTable.pixels, image->pixels);
    // The smooth line rasteriser points at the context's slot, not at the image, so the slot has
    // to be filled and emptied in step with this pointer.
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, &context->textures.shadeTable);
    // The size is held as an exponent: 2^8 = 256.
    EXPECT_EQ(context->drawers.shadedRasterizer.shadeTableLog2, 8u);
    // Built again into the same image: the binding stands.
    chooses().clear();
    ASSERT_TRUE(context->BuildShadeTable());
    EXPECT_EQ(context->GetShadeTableImage(), image);
    EXPECT_EQ(AllChooses(), 0);
    // Freed: the rasterisers no longer read it.
    context->FreeShadeTable();
    EXPECT_FALSE(context->HasShadeTable());
    EXPECT_EQ(context->GetShadeTableImage(), nullptr);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, nullptr);
    EXPECT_FALSE(context->drawers.shadedRasterizer.shadeImage.valid);
    context->SetDisplayMode(12);
    context->ValidateDisplayMode();
    EXPECT_EQ(context->GetDisplayMode(), 3) << "no table, texture or normals";
}

// A table is bound beforehand so that the failed build has something to remove. Failure must leave
// neither the old table nor a half-made one in the slot or in either rasteriser.
TEST_F(DisplayModeTest, AShadeImageThatCannotBeMadeLeavesTheSlotEmpty) {
    DibImage* table = Texture(256, 256);
    context->SetTexture(&table->descriptor, 0, 0, 2);
    // With an allowance of 0 the image gets no memory, which makes the build fail.
    MovingPortBlocks::allowance = 0;
    EXPECT_FALSE(context->BuildShadeTable());
    // The allowance is shared state, so it is put back straight after the call, before a failed
    // check could matter.
    MovingPortBlocks::allowance = -1;
    EXPECT_FALSE(context->HasShadeTable());
    EXPECT_EQ(context->textures.shadeTableBound, 0);
    EXPECT_EQ(context->drawers.smoothLineRasterizer.shadeTexture, nullptr);
    EXPECT_FALSE(context->drawers.shadedRasterizer.shadeImage.valid);
}

// Lines through the pipelines: a star of eight spokes from the centre.
class ModeLinesTest : public TextureContextTest {
protected:
    // Rebuilds all the arrays on each call, so one test can draw several stars. Textures and the
    // shade table must be bound by the caller beforehand; the mode is set here. A failed ASSERT
    // leaves only this helper, and the calling test carries on.
    void Star(int32_t mode, bool textured, bool shaded) {
        Blank();
        xyz.clear();
        uv.clear();
        normals.clear();
        indices.clear();
        const float dirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        for (int32_t k = 0; k < 8; ++k) {
            const float x = dirs[k][0] * 0.95f, y = dirs[k][1] * 0.95f;
            // Spokes start at 0.1 and end at 0.95 per axis, so they do not meet in the middle and
            // stay inside -1 to 1. For direction (1, 1) the line runs from (0.1, 0.1) to (0.95,
            // 0.95).
            xyz.insert(xyz.end(), {0.1f * dirs[k][0], 0.1f * dirs[k][1], 0, x, y, 0});
            // The outer end maps -0.95 to 0.025 and 0.95 to 0.975, so the coordinates stay inside
            // the texture.
            uv.insert(uv.end(), {0.5f, 0.5f, 0.5f + 0.5f * x, 0.5f + 0.5f * y});
            // Normals across the sphere: the inner end faces the eye, the
            // outer one leans along the spoke.
            normals.insert(normals.end(), {0, 0, -1, 0.6f * dirs[k][0], 0.6f * dirs[k][1], -0.5f});
            // Each spoke adds two vertices of its own: spoke 3 uses indices 6 and 7.
            indices.insert(indices.end(), {uint32_t(2 * k), uint32_t(2 * k + 1)});
        }
        ASSERT_TRUE(Place(xyz, textured ? uv : std::vector<float>{}, shaded ? normals : std::vector<float>{}));
        context->SetDisplayMode(mode);
        const float colour[3] = {0.8f, 0.6f, 0.4f};
        // The count is of indices, not lines: 16 for the eight spokes.
        EXPECT_TRUE(context->DrawLines(indices.data(), static_cast<int32_t>(indices.size()), colour));
        EXPECT_GT(Lit(), 80);
    }
    std::vector<float> xyz, uv, normals;
    std::vector<uint32_t> indices;
};

TEST_F(ModeLinesTest, ATexturedStarInTheTextureMode) {
    context->SetTexture(&Texture(16, 16)->descriptor, 0, kTextureCache, 0);
    Star(4, true, false);
    EXPECT_MATCHES_REFERENCE(PictureOfImage(*target), "194-texture-mode-lines.txt", 0);
}

// BuildShadeTable binds its own image, so slot 2 is not set here. The first star has the table and
// normals but no texture, which is enough for mode 10; the texture is added only for mode 12.
TEST_F(ModeLinesTest, ShadeTableStarsInTheShadeModes) {
    ASSERT_TRUE(context->BuildShadeTable());
    Star(10, false, true);
    EXPECT_MATCHES_REFERENCE(PictureOfImage(*target), "195-shade-table-lines.txt", 0);
    context->SetTexture(&Texture(16, 16)->descriptor, 0, kTextureCache, 0);
    Star(12, true, true);
    // In mode 12 the smooth line rasteriser must have its modulate flag set, as the table and the
    // texture both take part.
    EXPECT_EQ(context->drawers.smoothLineRasterizer.modulateFlag, 1);
    EXPECT_MATCHES_REFERENCE(PictureOfImage(*target), "196-shade-table-tinted-texture-lines.txt", 0);
}

}  // namespace
