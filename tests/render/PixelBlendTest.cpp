/*
 * Checks two implementations of one blending rule against each other and against worked values.
 * Each channel moves from the destination towards the source by k / 256, rounded down, where k is
 * the weight or, with source alpha, alpha * weight / 256. A blend function, when given, supplies
 * the colour that is weighed in.
 */
#include "render/image/PixelBlend.h"

#include <gtest/gtest.h>

#include <random>

#include "render/image/PixelOperators.h"

namespace {

TEST(PixelBlendTest, PackedRuleMatchesThePerChannelRule) {
    // The fixed seed gives the same 60 random pixels on each run; the six written out hold
    // extremes such as 0, 0x80 and 0xFF, where a carry between packed bytes would show.
    std::mt19937 random(94);
    std::vector<uint32_t> pixels = {0x00000000u, 0xFFFFFFFFu, 0xFF00FF00u, 0x00FF00FFu, 0x80808080u, 0x7F01FE80u};
    for (int i = 0; i < 60; ++i) pixels.push_back(uint32_t(random()));
    const uint32_t weights[] = {0, 1, 128, 255, 256};
    const BlendFunction blends[] = {nullptr, PixelMultiply, PixelSubtract};
    int checked = 0;
    for (uint32_t d : pixels) {
        for (uint32_t s : pixels) {
            for (uint32_t w : weights) {
                for (bool alpha : {false, true}) {
                    for (BlendFunction blend : blends) {
                        const uint32_t packed = CombinePixel(d, s, w, alpha, blend);
                        const uint32_t reference = CombinePixelPerChannel(d, s, w, alpha, blend);
                        if (packed != reference) {
                            ADD_FAILURE() << std::hex << "d " << d << " s " << s << std::dec << " w " << w
                                          << " alpha " << alpha << ": " << std::hex << packed << " != " << reference;
                            // One mismatch is enough; a broken rule could otherwise report up to
                            // 130680 combinations.
                            return;
                        }
                        ++checked;
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(PixelBlendTest, RuleEdgeCases) {
    struct Case {
        const char* label;
        uint32_t d, s, w;
        bool alpha;
        uint32_t expected;
    };
    // In the last case k is 128 * 128 / 256 = 64, so 255 becomes 63 (0x3F) and the alpha 128
    // becomes 32 (0x20).
    const Case cases[] = {
        {"opaque without source alpha takes the source", 0x11223344, 0xAABBCCDD, 256, false, 0xAABBCCDD},
        {"weight 0 keeps the destination", 0x11223344, 0xAABBCCDD, 0, false, 0x11223344},
        {"half of 255 over 0 floors to 127", 0x00000000, 0xFFFFFFFF, 128, false, 0x7F7F7F7F},
        {"half of 0 over 255 floors down to 127", 0xFFFFFFFF, 0x00000000, 128, false, 0x7F7F7F7F},
        {"source alpha 255 at full weight is k 255, not a copy", 0x00000000, 0xFFFFFFFF, 256, true, 0xFEFEFEFE},
        {"source alpha 0 keeps the destination", 0x12345678, 0x00FFFFFF, 256, true, 0x12345678},
        {"source alpha 128 at weight 128 is k 64", 0x00000000, 0x80FFFFFF, 128, true, 0x203F3F3F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombinePixel(c.d, c.s, c.w, c.alpha, nullptr), c.expected) << c.label;
        EXPECT_EQ(CombinePixelPerChannel(c.d, c.s, c.w, c.alpha, nullptr), c.expected) << c.label;
    }
    // The blend function sees (source, destination) and its result is weighed.
    EXPECT_EQ(CombinePixel(0x00000010, 0xFF000010, 256, false, PixelAdd), 0xFF000020u);
}

TEST(PixelBlendTest, WeightOfTransparency) {
    struct Case {
        float transparency;
        uint32_t w;
    };
    // The weight is 256 less the whole part of transparency * 256: 0.999 gives 256 - 255 = 1, so
    // almost clear still leaves a trace. Values out of range are clamped, and NaN counts as
    // opaque.
    const Case cases[] = {{0.0f, 256}, {0.5f, 128}, {0.999f, 1}, {1.0f, 0}, {0.25f, 192},
                          {-3.0f, 256}, {7.0f, 0}, {std::nanf(""), 256}};
    for (const Case& c : cases) EXPECT_EQ(WeightOfTransparency(c.transparency), c.w) << c.transparency;
}

}  // namespace
