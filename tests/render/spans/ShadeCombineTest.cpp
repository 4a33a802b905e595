// The packed shade combine by hand, one lane at a time, and its two bodies
// against each other.
#include "render/spans/shade/ShadeCombine.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct Combined {
    uint32_t portable = 0, simd = 0;
};
Combined CombineBoth(uint32_t texel, uint32_t entry, const uint16_t (&multiplier)[4]) {
    RasterContext c;
    for (int32_t i = 0; i < 4; ++i) c.colorMultiplier[i] = multiplier[i];
    Combined out;
    out.portable = out.simd = PortableShadeCombine(c)(texel, entry);
#if VORIZ_LANE_KERNELS_SSE2
    out.simd = Sse2ShadeCombine(c)(texel, entry);
#endif
    return out;
}

TEST(ShadeCombineTest, Lanes) {
    struct Case {
        const char* what;
        uint32_t texel, entry;
        uint16_t multiplier[4];
        uint32_t expected;
    };
    const Case cases[] = {
        {"multiplier 256, shade 128: the texel bytes; top lane 64 + 2 x 128 saturates", 0x40C86432u, 0x80808080u,
         {256, 256, 256, 256}, 0xFFC86432u},
        {"shade 0: black, top byte 0", 0xFFFFFFFFu, 0x00000000u, {256, 256, 256, 256}, 0x00000000u},
        {"shade 255: min(255, texel + 254)", 0x00000001u, 0x00FFFFFFu, {256, 256, 256, 256}, 0x00FEFEFFu},
        {"shade 255 on texel 0: 254", 0x00000000u, 0x00FFFFFFu, {256, 256, 256, 256}, 0x00FEFEFEu},
        // Texel 200 in blue, green and red at shades 64, 127 and 128.
        {"texel 200 at shades 64, 127, 128", 0x00C8C8C8u, 0x00807F40u, {256, 256, 256, 256}, 0x00C8C664u},
        {"texel 200 at shades 129, 200", 0x00C8C8C8u, 0x0000C881u, {256, 256, 256, 256}, 0x0000FFCAu},
        {"multiplier 129 halves before the shade", 0x00C8C8C8u, 0x00808080u, {129, 129, 129, 256}, 0x00646464u},
        {"multiplier 1: every colour lane 0 at shade 128, the excess still added", 0x00FFFFFFu, 0x00C08080u,
         {1, 1, 1, 0}, 0x00800000u},
        // The top lane: ((q x 2h) >> 8) + 2h, saturated; q = (p x m) >> 8.
        {"top lane, multiplier 0: 2h", 0xFF000000u, 0x64000000u, {256, 256, 256, 0}, 0xC8000000u},
        {"top lane, multiplier 0, h 200: 255", 0xFF000000u, 0xC8000000u, {256, 256, 256, 0}, 0xFF000000u},
        {"top lane 64 at h 32: 16 + 64", 0x40000000u, 0x20000000u, {256, 256, 256, 256}, 0x50000000u},
        {"top lane 10 at h 3: 0 + 6", 0x0A000000u, 0x03000000u, {256, 256, 256, 256}, 0x06000000u},
    };
    for (const Case& k : cases) {
        const Combined out = CombineBoth(k.texel, k.entry, k.multiplier);
        EXPECT_EQ(out.portable, k.expected) << k.what << std::hex << ": " << out.portable;
        EXPECT_EQ(out.simd, k.expected) << k.what << " (SSE2)" << std::hex << ": " << out.simd;
    }
    // The same in the constant form a kernel test can evaluate at compile
    // time.
    constexpr uint16_t kUnit[4] = {256, 256, 256, 256};
    static_assert(ShadeCombine(0x00C8C8C8u, 0x00808080u, kUnit) == 0x00C8C8C8u);
}

TEST(ShadeCombineTest, BodiesAgreeOverRandomWords) {
    std::mt19937 rng(115);
    for (int32_t i = 0; i < 200000; ++i) {
        uint16_t multiplier[4];
        for (uint16_t& lane : multiplier) {
            const auto r = static_cast<uint32_t>(rng());
            // Mostly the multipliers the rasteriser sets (1 to 256, and 0
            // in the top lane), sometimes any 16 bits.
            lane = static_cast<uint16_t>((r & 3) == 0 ? r >> 16 : 1 + (r >> 16) % 256);
        }
        const auto texel = static_cast<uint32_t>(rng()), entry = static_cast<uint32_t>(rng());
        const Combined out = CombineBoth(texel, entry, multiplier);
        ASSERT_EQ(out.portable, out.simd) << std::hex << texel << " " << entry;
    }
}

}  // namespace
