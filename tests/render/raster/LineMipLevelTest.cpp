#include "render/raster/LineMipLevel.h"

#include <gtest/gtest.h>

#include "base/ProcessState.h"
#include "render/image/DibImage.h"
#include "render/image/MipChain.h"
#include "render/raster/LineRasterizer.h"
#include "render/raster/SmoothLineRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

class LineMipLevelTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(LineMipLevelTest, ExponentIsHalfTheProductsExponent) {
    struct Case {
        float product;
        int32_t exponent;
    };
    const Case cases[] = {
        {16.0f, 2}, {31.99f, 2}, {32.0f, 2}, {8.0f, 1}, {1.0f, 0}, {0.3f, -1}, {0.2f, -2}, {-20.0f, 2}, {0.0f, -64},
    };
    for (const Case& c : cases) EXPECT_EQ(LineMipExponent(c.product), c.exponent) << c.product;
    EXPECT_EQ(LineMipLevelFor(0.3f, 7), 6);
    EXPECT_EQ(LineMipLevelFor(20.0f, 7), 7);
    EXPECT_EQ(LineMipLevelFor(0.0f, 7), 0);
}

// A 256 x 256 texture's chain has 7 levels and a line scale of
// 0.25 x 2048 / 362.04: steps of 0 keep level 0, steps of 1 x 1 (product
// 1.41) select level 7, shifting coordinates, steps and masks.
TEST_F(LineMipLevelTest, SelectLineMipLevelShiftsTheLine) {
    RasterTarget texture(256, 256, 32);
    MipChain chain(&texture.descriptor);
    ASSERT_TRUE(chain.valid);
    LineRasterizer r;
    r.SetTexture(&texture.descriptor, kLineTextureSlot);
    r.lineRecord = {{1 << 20, 1 << 21, 5}, {0, 1 << 17, 0}};
    SelectLineMipLevel(chain, r);
    EXPECT_EQ(chain.currentLevel, 0);
    EXPECT_EQ(r.lineRecord.value[0], 1 << 20);
    EXPECT_EQ(r.uMask, 255u);

    r.lineRecord = {{1 << 20, -(1 << 21), 5}, {1, 1, 3}};
    SelectLineMipLevel(chain, r);
    EXPECT_EQ(chain.currentLevel, 7);
    EXPECT_EQ(r.texture, &chain.Level(7)->descriptor);
    EXPECT_EQ(r.lineRecord.value[0], 1 << 13);
    EXPECT_EQ(r.lineRecord.value[1], -(1 << 14));
    EXPECT_EQ(r.lineRecord.step[0], 0);
    EXPECT_EQ(r.lineRecord.value[2], 5);  // the third attribute is not shifted
    EXPECT_EQ(r.uMask, 1u);
    EXPECT_EQ(r.vMask, 1u);
    r.RestoreBaseTexture();
    EXPECT_EQ(r.texture, &texture.descriptor);
    EXPECT_EQ(r.uMask, 255u);
}

// A chain made from a smaller image than the current texture: the masks
// never exceed the level's size.
TEST_F(LineMipLevelTest, MasksStayWithinTheLevel) {
    RasterTarget texture(256, 256, 32), other(16, 16, 32);
    MipChain chain(&other.descriptor);
    SmoothLineRasterizer r;
    r.SetTexture(&texture.descriptor, kLineTextureSlot);
    r.textureValue[0] = r.textureValue[1] = 64;
    r.textureStep[0] = r.textureStep[1] = 1;
    SelectSmoothLineMipLevel(chain, r);
    ASSERT_EQ(chain.currentLevel, 3);
    EXPECT_EQ(r.texture->width, 2);
    EXPECT_EQ(r.uMask, 1u);
    EXPECT_EQ(r.textureValue[0], 8);
}

}  // namespace
