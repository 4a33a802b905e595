// The lane kernels by hand: the modulation and the 16-bit pixel, the 8-bit
// filter with its taps and weights, both bodies alike; the conversion by
// addition against ToFixed; and the MMX point members beside the plain
// ones.
#include "render/spans/LaneKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "render/raster/FixedPoint.h"
#include "render/spans/BilinearTexels.h"
#include "render/spans/lit/LitTexLanePixels.h"
#include "tests/render/spans/LitTexReference.h"
#include "tests/render/spans/LitTexRig.h"

namespace {

// The modulated word of a texel by one interpolant for all three
// channels, from the portable body and (where built) the SSE2 body.
struct Modulated {
    // Where the SSE2 body is not built, simd repeats the portable word, so the checks on it still
    // hold.
    uint32_t portable = 0, simd = 0;
};
// Each modulator is built from the context and started on row 0 before its one pixel is taken;
// both get the same context, so a difference can only come from the bodies.
template <int32_t Bits>
Modulated ModulateOn(const RasterContext& c, uint32_t texel) {
    Modulated m;
    PortableLitModulator<Bits> p(c);
    p.StartRow(c, 0, 0);
    m.portable = m.simd = p.Pixel(texel);
#if VORIZ_LANE_KERNELS_SSE2
    Sse2LitModulator<Bits> s(c);
    s.StartRow(c, 0, 0);
    m.simd = s.Pixel(texel);
#endif
    return m;
}
// With all steps zero the interpolant is the same at every pixel, so the result depends on the
// texel and the interpolant alone. Any bits value other than 32 takes the 16-bit path.
Modulated ModulateBoth(int32_t bits, uint32_t texel, uint32_t interpolant) {
    RasterContext c;
    for (int32_t i = 0; i < 3; ++i) {
        c.originC[i] = static_cast<int32_t>(interpolant);
        c.dcdx[i] = c.dcdy[i] = 0;
    }
    return bits == 32 ? ModulateOn<32>(c, texel) : ModulateOn<16>(c, texel);
}

using LaneKernelsTest = LitTexSpansFixture;

TEST_F(LaneKernelsTest, Modulation) {
    struct Case {
        const char* what;
        int32_t bits;
        uint32_t texel, interpolant, expected;
    };
    // The shade is the interpolant shifted down by 16 on 32 bits and by 19 on 16 bits, so 1 << 24
    // is 256 or 32, the neutral value of each. Below neutral the product counts: 255 x 255 / 256
    // gives 254. Above it on 32 bits, 200 at shade 300 is expected as 200 + 44 = 244, not the 234
    // a product would give. On 16 bits 100 x 40 / 256 gives 15, and 255 x 64 / 256 = 63 is held at
    // 31.
    const Case cases[] = {
        {"neutral shade: the texel, top byte 0", 32, 0xAB123456u, 1u << 24, 0x00123456u},
        {"interpolant 0: black", 32, 0xFFFFFFFFu, 0, 0},
        {"interpolant 2^25 (shade 512): white", 32, 0x00000000u, 1u << 25, 0x00FFFFFFu},
        {"255 at shade 255", 32, 0x00FFFFFFu, 255u << 16, 0x00FEFEFEu},
        {"200 at shade 300", 32, 0x00C8C8C8u, 300u << 16, 0x00F4F4F4u},
        {"just below zero on 32 bits", 32, 0x00FFFFFFu, 0xFFFFFFFFu, 0},
        {"just below zero on 16 bits (no speck)", 16, 0x00FFFFFFu, 0xFFFFFFFFu, 0},
        {"16-bit neutral: channel >> 3", 16, 0x00F8F8F8u, 1u << 24, 0x7FFFu},
        {"16-bit neutral, 100", 16, 0x00646464u, 1u << 24, (12u << 10) | (12u << 5) | 12u},
        {"16-bit 255 at shade 64 saturates", 16, 0x00FFFFFFu, 64u << 19, 0x7FFFu},
        {"16-bit 100 at shade 40", 16, 0x00646464u, 40u << 19, (15u << 10) | (15u << 5) | 15u},
    };
    // The 16-bit words expected here are 5-5-5, so these cases must run before the format is
    // changed below.
    for (const Case& k : cases) {
        const Modulated m = ModulateBoth(k.bits, k.texel, k.interpolant);
        EXPECT_EQ(m.portable, k.expected) << k.what;
        EXPECT_EQ(m.simd, k.expected) << k.what << " (SSE2)";
    }
    // The plain path reads five bits and half the shade: 246.
    EXPECT_EQ(PublishedShadeModulation().blue32[31 * kShadeTexels32 + 127], 246u);
    // 5-6-5: the green value at the top of its six bits.
    ASSERT_TRUE(Set16BitPixelFormat(5, 6, 5));
    // Each channel comes out as 31: red at bit 11, green at bit 6 and blue at bit 0 add up to
    // 0xFFDF. Green has only five bits of value, so bit 5, the lowest of its six, stays clear.
    const Modulated m = ModulateBoth(16, 0x00FFFFFFu, 1u << 24);
    EXPECT_EQ(m.portable, 0xFFDFu);
    EXPECT_EQ(m.simd, 0xFFDFu);
    EXPECT_EQ(m.portable & (1u << 5), 0u);
}

TEST_F(LaneKernelsTest, ModulationBodiesAgreeWithTheOracle) {
    std::mt19937 engine(7);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    for (int32_t i = 0; i < 20000; ++i) {
        const uint32_t texel = rng();
        // Every third interpolant covers all 32 bits, negative values included. The others stay
        // below 2^26, a shade under 1024 on 32 bits, so that many results are not saturated.
        const uint32_t interpolant = i % 3 == 0 ? rng() : rng() % (1u << 26);
        for (int32_t bits : {32, 16}) {
            const Modulated m = ModulateBoth(bits, texel, interpolant);
            EXPECT_EQ(m.simd, m.portable) << bits << " " << texel << " " << interpolant;
            uint32_t expected = 0;
            const PixelFormat16& f = Current16BitPixelFormat();
            for (uint32_t lane = 0; lane < 3; ++lane) {
                const uint32_t t = (texel >> (8 * lane)) & 0xFF;
                if (bits == 32) {
                    expected |= ReferenceLaneModulation(t, interpolant >> 16) << (8 * lane);
                } else {
                    // A negative interpolant has to become 0 before the unsigned shift, which
                    // would otherwise turn it into a large shade and a white pixel.
                    const uint32_t s = static_cast<int32_t>(interpolant) < 0 ? 0 : interpolant >> 19;
                    const uint32_t v = std::min(ReferenceLaneModulation(t, s), 31u);
                    // The shifts come from the current format, so the oracle does not assume one
                    // 16-bit layout; lane 0 is blue, 1 green and 2 red.
                    expected |= v << (lane == 0 ? f.blueShift : lane == 1 ? f.greenShift : f.redShift);
                }
            }
            ASSERT_EQ(m.portable, expected) << bits << " " << texel << " " << interpolant;
        }
    }
}

// Without SSE2 this is the portable filter again, so the callers need no conditional code of their
// own.
uint32_t FilterSimd(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
#if VORIZ_LANE_KERNELS_SSE2
    return lanes_sse2::EightBitFilter::Blend(t00, t01, t10, t11, fu, fv);
#else
    return FilterTexels(t00, t01, t10, t11, fu, fv);
#endif
}

TEST_F(LaneKernelsTest, Filter) {
    struct Case {
        const char* what;
        uint32_t t00, t01, t10, t11, fu, fv, expected;
    };
    // Each step rounds down, in both directions. At weight 64 red falls from 255 by 63.75, rounded
    // to 64, and leaves 191 (0xBF), while blue rises by 63 (0x3F). For the same reason 1 toward 0
    // at 128 gives 0, and so does 0 toward 1.
    const Case cases[] = {
        {"weights 0: t00 exactly", 0xFFFE0103u, 0, 0, 0, 0, 0, 0xFFFE0103u},
        {"0 to 255 at 255", 0, 0xFF, 0, 0xFF, 255, 0, 254},
        {"255 to 0 at 255", 0xFF, 0, 0xFF, 0, 255, 0, 0},
        {"1 to 0 at 128", 1, 0, 1, 0, 128, 0, 0},
        {"0 to 1 at 128", 0, 1, 0, 1, 128, 0, 0},
        {"red beside blue at 64", 0x00FF0000u, 0x000000FFu, 0x00FF0000u, 0x000000FFu, 64, 0, 0x00BF003Fu},
        {"down by fv", 0x10, 0x10, 0x90, 0x90, 0, 64, 0x30},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(FilterTexels(k.t00, k.t01, k.t10, k.t11, k.fu, k.fv), k.expected) << k.what;
        EXPECT_EQ(FilterSimd(k.t00, k.t01, k.t10, k.t11, k.fu, k.fv), k.expected) << k.what << " (SSE2)";
    }
    // The taps and weights of the coordinate -0x8000: clamped to column 0,
    // wrapped to the last column of a 256-wide level; weight 192 either way.
    const uint32_t u = 0xFFFF8000u;
    EXPECT_EQ(ClampTexels::Taps(u, 255).first, 0u);
    EXPECT_EQ(WrapTexels::Taps(u, 255).first, 255u);
    EXPECT_EQ(WrapTexels::Taps(u, 255).second, 0u);
    // The low 17 bits of u are 0x18000, three quarters of a texel, and 98304 / 512 = 192.
    EXPECT_EQ((u >> EightBitFilter::kWeightShift) & EightBitFilter::kWeightMask, 192u);
    // At level 1 a level texel's centre (base texel 2i + 1) weighs 64.
    const uint32_t levelOne = ShiftToLevel((5u << 17) - 0x10000u, 1);  // texel 2's centre
    // The half texel is taken off before the shift, so it counts as a quarter texel at level 1:
    // 4.5 base texels become 2.25, which is column 2 with weight 64. Taken off after the shift it
    // would leave 2.0 and weight 0.
    EXPECT_EQ(levelOne >> 17, 2u);
    EXPECT_EQ((levelOne >> 9) & 255u, 64u);
    // Random words: both bodies and the per-byte oracle.
    std::mt19937 engine(11);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    for (int32_t i = 0; i < 20000; ++i) {
        const uint32_t t[4] = {rng(), rng(), rng(), rng()};
        const uint32_t fu = rng() & 255, fv = rng() & 255;
        // The oracle is checked against each body separately, so a fault shared by both bodies
        // still shows.
        const uint32_t expected = ReferenceLaneFilter(t[0], t[1], t[2], t[3], fu, fv);
        ASSERT_EQ(FilterTexels(t[0], t[1], t[2], t[3], fu, fv), expected);
        ASSERT_EQ(FilterSimd(t[0], t[1], t[2], t[3], fu, fv), expected);
    }
}

TEST(FixedPointBySum, AgreesWithToFixedBelowTwoToTheTwentySix) {
    // 33554432 is 2^25, the scale of 25 fraction bits. The values at 0.5, 1.5 and -2.5 units are
    // ties, where two conversions that round differently would part; the pair at 67108863 lies
    // just inside the 2^26 limit.
    const double values[] = {0.0, 0.5 / 33554432.0, 1.5 / 33554432.0, -2.5 / 33554432.0, 1.0, -1.0, 3.1415926,
                             -12345.678, 67108863.0, -67108863.0, 1e-12};
    for (double w : values) EXPECT_EQ(ToFixedBySum(w, 25), ToFixed(w * 33554432.0)) << w;
    // Beyond 2^26 the sum's last bit is worth more: the two part.
    const double far = 67108864.0 + 1.0;
    // The 1.0 above 2^26 is 2^25 units. With the sum's last bit worth two units it reads as 2^24,
    // half of what ToFixed gives.
    EXPECT_EQ(static_cast<uint32_t>(ToFixedBySum(far, 25)), 0x01000000u);
    EXPECT_EQ(static_cast<uint32_t>(ToFixed(far * 33554432.0)), 0x02000000u);
    EXPECT_EQ(ToFixedBySum(std::numeric_limits<double>::infinity(), 25), 0);
    EXPECT_EQ(ToFixedBySum(-std::numeric_limits<double>::infinity(), 25), 0);
    EXPECT_EQ(ToFixedBySum(std::numeric_limits<double>::quiet_NaN(), 25), 0);
    // Other scales: 20.12 edges.
    EXPECT_EQ(ToFixedBySum(2.5 / 4096.0, 12), 2);
    // -3.25 x 4096 is exactly -13312, so no rounding enters; the 2.5 units before it are a tie
    // that goes to the even 2.
    EXPECT_EQ(ToFixedBySum(-3.25, 12), -13312);
}

TEST_F(LaneKernelsTest, MmxPointMembersNeverBelowThePlainOnesAndAtMostEightAbove) {
    std::mt19937 engine(3);
    const auto rng = [&engine] { return static_cast<uint32_t>(engine()); };
    for (int32_t round = 0; round < 50; ++round) {
        LitTexRig plain(32, 64, 1, 64, 1), mmx(32, 64, 1, 64, 1);
        for (int32_t x = 0; x < 64; ++x) plain.Texel(x, 0) = mmx.Texel(x, 0) = rng();
        for (LitTexRig* rig : {&plain, &mmx}) {
            // Starting half a texel in and stepping one texel a pixel puts pixel x at the centre
            // of texel x, so both paths read the same texel.
            rig->c.originC[3] = 0x10000;
            rig->c.dcdx[3] = 1 << 17;
            rig->c.dcdy[3] = rig->c.originC[4] = rig->c.dcdx[4] = rig->c.dcdy[4] = 0;
        }
        uint32_t start[3], step[3];
        for (int32_t i = 0; i < 3; ++i) {
            step[i] = rng() % (1u << 18);
            // Keeps start + 64 x step below 2^25, so the shade stays under 512 and never turns
            // negative along the row. The step is below 2^18, so 64 steps take less than 2^24 and
            // the modulus cannot reach zero.
            start[i] = rng() % ((1u << 25) - 64 * step[i]);
        }
        for (LitTexRig* rig : {&plain, &mmx})
            for (int32_t i = 0; i < 3; ++i) {
                rig->c.originC[i] = static_cast<int32_t>(start[i]);
                rig->c.dcdx[i] = static_cast<int32_t>(step[i]);
            }
        plain.Draw("LitTexSpanTo32AffinePointOpaqueNoDepth", 0, 64, 0, 1);
        mmx.Draw("LitTexSpanTo32MmxAffinePointOpaqueNoDepth", 0, 64, 0, 1);
        for (int32_t x = 0; x < 64; ++x)
            for (uint32_t b = 0; b < 24; b += 8) {
                const int32_t p = static_cast<int32_t>((plain.target.Pixel(x, 0) >> b) & 0xFF);
                const int32_t m = static_cast<int32_t>((mmx.target.Pixel(x, 0) >> b) & 0xFF);
                ASSERT_GE(m, p) << round << " " << x << " " << b;
                // The bound is reached: 255 at shade 255 gives 254 on the MMX path, against 246
                // from five bits and half the shade.
                ASSERT_LE(m, p + 8) << round << " " << x << " " << b;
            }
    }
}

}  // namespace
