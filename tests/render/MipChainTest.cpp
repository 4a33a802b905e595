/*
 * Checks how a chain of ever smaller images is built from a top image, refilled and released. A
 * chain made from a descriptor reads the caller's pixels, so these must stay alive for later
 * updates; one made from a DibImage pointer takes ownership. SelectLevel moves currentLevel and
 * currentDescriptor together, level 0 being the top image. The failure tests install a port
 * allocator that refuses blocks and expect the chain to stay at that level.
 */
#include "render/image/MipChain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "base/ProcessState.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortMemory.h"
#include "render/image/DibImage.h"
#include "tests/render/ImageTestSupport.h"

namespace {

class MipChainTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
};

TEST_F(MipChainTest, LevelsHalveDownToTwo) {
    TestImage texture(256, 64, 32);
    texture.FillWith(PatternPixel);
    MipChain chain(&texture.d);
    ASSERT_TRUE(chain.valid);
    // Each side halves on its own and stops at 2: the height gets there at level 5, while the
    // width goes on to level 7.
    const std::pair<int32_t, int32_t> sizes[] = {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 2}, {2, 2}};
    ASSERT_EQ(chain.LevelCount(), 7u);
    for (uint32_t k = 1; k <= 7; ++k) {
        const DibImage* level = chain.Level(k);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->width, sizes[k - 1].first) << k;
        EXPECT_EQ(level->height, sizes[k - 1].second) << k;
        EXPECT_FALSE(level->descriptor.IsTopDown());
    }
    EXPECT_FLOAT_EQ(chain.uScale, 0.75f);
    EXPECT_FLOAT_EQ(chain.vScale, 0.1875f);
    EXPECT_FLOAT_EQ(chain.lineScale, 0.25f * 2048.0f / std::sqrt(256.0f * 256.0f + 64.0f * 64.0f));
    EXPECT_EQ(chain.lineScale, chain.lineScaleCopy);
    EXPECT_EQ(chain.polygonScale, 1.0f);

    // Level 1 is the 2 x 2 mean of the top.
    uint32_t expected = 0;
    // Each byte is summed apart so that no carry reaches its neighbour, and the shift by 2 divides
    // by four, rounding down. Pixel (1, 1) of level 1 covers x and y from 2 to 3 of the top.
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 2; ++x) sum += (PatternPixel(2 + x, 2 + y) >> shift) & 0xFF;
        expected |= (sum >> 2) << shift;
    }
    uint32_t actual;
    std::memcpy(&actual, chain.Level(1)->descriptor.PixelAddress(1, 1), 4);
    EXPECT_EQ(actual, expected);

    chain.SelectLevel(3);
    EXPECT_EQ(chain.currentLevel, 3);
    EXPECT_EQ(chain.currentDescriptor, &chain.Level(3)->descriptor);
    // Out-of-range levels are clamped: 99 gives the last level, 7, and -4 gives the top.
    chain.SelectLevel(99);
    EXPECT_EQ(chain.currentLevel, 7);
    chain.SelectLevel(-4);
    EXPECT_EQ(chain.currentDescriptor, &chain.topDescriptor);
}

TEST_F(MipChainTest, LevelCountsOfSmallAndOddSizes) {
    // A side of 1 or 2 gets no level below the top, and 257 takes one more than 256.
    const std::pair<int32_t, uint32_t> cases[] = {{1, 0}, {2, 0}, {3, 1}, {256, 7}, {257, 8}};
    for (const auto& [side, levels] : cases) {
        TestImage texture(side, side, 8);
        MipChain chain(&texture.d);
        EXPECT_EQ(chain.LevelCount(), levels) << side;
        chain.SelectLevel(5);
        if (levels == 0) {
            EXPECT_EQ(chain.currentLevel, 0) << side;
        }
    }
}

TEST_F(MipChainTest, UpdateRefillsAfterAPixelChange) {
    TestImage texture(4, 4, 8);
    MipChain chain(&texture.d);
    ASSERT_EQ(chain.LevelCount(), 1u);
    EXPECT_EQ(*chain.Level(1)->descriptor.PixelAddress(0, 0), 0);
    texture.Set(0, 0, 200);
    EXPECT_TRUE(chain.Update(nullptr));
    // The mean of 200 and three zeros is 50; nullptr refills from the image the chain already has.
    EXPECT_EQ(*chain.Level(1)->descriptor.PixelAddress(0, 0), 50);
    TestImage replacement(4, 4, 8);
    replacement.FillWith([](int32_t, int32_t) { return 8u; });
    EXPECT_TRUE(chain.Update(&replacement.d));
    EXPECT_EQ(*chain.Level(1)->descriptor.PixelAddress(1, 1), 8);
}

TEST_F(MipChainTest, ReleaseAndOwnership) {
    DibImage* image = new DibImage(16, 16, 32, 1, 0);
    ASSERT_TRUE(image && image->valid);
    {
        MipChain chain(image);
        EXPECT_EQ(chain.ownedImage, image);
        EXPECT_EQ(chain.LevelCount(), 3u);
        chain.Release();
        EXPECT_FALSE(chain.valid);
        EXPECT_EQ(chain.ownedImage, nullptr);
        EXPECT_EQ(chain.LevelCount(), 0u);
        EXPECT_EQ(chain.currentDescriptor, &chain.topDescriptor);
        EXPECT_FALSE(chain.Update(nullptr)) << "an invalid chain ignores updates";
    }
    // The owned image is deleted with the chain (a leak would show under
    // AddressSanitizer).
    MipChain owner(new DibImage(8, 8, 8, 0, 0));
    EXPECT_NE(owner.ownedImage, nullptr);
}

TEST_F(MipChainTest, RefusedBlockLeavesTheChainInvalidAtLevelZero) {
    TestImage texture(64, 64, 32);
    // Declared outside the block, so that the calls after it run with the refusing allocator gone
    // and still find the failed state.
    MipChain chain;
    {
        const RefusingPortBlocks refusing;
        ASSERT_TRUE(refusing.Installed());
        chain.Build(texture.d);
    }
    EXPECT_FALSE(chain.valid);
    chain.SelectLevel(2);
    EXPECT_EQ(chain.currentLevel, 0);
    EXPECT_EQ(chain.currentDescriptor, &chain.topDescriptor);
    EXPECT_FALSE(chain.Update(nullptr));
}

// Port blocks from malloc until a budget of allocations runs out.
int gAllowedBlocks = 0;

// Whatever allocation is refused first, the chain is valid with every level
// or invalid with level 0 current; nothing leaks (AddressSanitizer).
TEST_F(MipChainTest, FailedLevelAtAnyPointLeavesLevelZero) {
    TestImage texture(16, 16, 32);
    PortMemoryFunctions budget;
    budget.NewPointer = [](int32_t bytes, uint8_t clear) -> void* {
        // The counter goes on below zero, so a round that has met one refusal gets no more blocks:
        // with 2 allowed, the third request and those after it fail.
        if (gAllowedBlocks-- <= 0) return nullptr;
        return clear ? std::calloc(1, size_t(bytes)) : std::malloc(size_t(bytes));
    };
    budget.DisposePointer = [](void* block) { std::free(block); };
    budget.PointerSize = [](void*) -> int32_t { return 0; };
    budget.enabled = 1;
    ASSERT_TRUE(SetPortAllocator(&budget));
    bool sawInvalid = false, sawValid = false;
    // Each round allows one more block, which moves the first refusal one allocation further; the
    // limit of 40 ends the loop if no round succeeds.
    for (int allowed = 0; allowed < 40 && !sawValid; ++allowed) {
        gAllowedBlocks = allowed;
        // Destroyed at the end of its round, so its blocks go back through free while the budget
        // table is still installed.
        MipChain chain(&texture.d);
        chain.SelectLevel(2);
        if (chain.valid) {
            sawValid = true;
            EXPECT_EQ(chain.LevelCount(), 3u);
            EXPECT_EQ(chain.currentLevel, 2);
        } else {
            sawInvalid = true;
            EXPECT_EQ(chain.currentLevel, 0) << allowed;
            EXPECT_EQ(chain.currentDescriptor, &chain.topDescriptor) << allowed;
        }
    }
    PortContextUnregister();
    EXPECT_TRUE(sawInvalid);
    EXPECT_TRUE(sawValid);
}

}  // namespace
