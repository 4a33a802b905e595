// The lane kernels of the MMX-path spans, for every family that modulates
// or filters texels on four 16-bit lanes (lane 0 blue, 1 green, 2 red, 3
// the texel's top byte). Each kernel has a portable body on plain integers
// (16-bit lanes, saturating add and subtract, the low half of a product,
// logical shift, signed-to-unsigned byte pack, byte-wise add modulo 256)
// and an SSE2 body that gives the same bytes.
//
// The SSE2 bodies use the 128-bit registers (the low four lanes where one
// texel is worked on), never the 64-bit MMX ones: the SSE registers are
// not the x87 stack, so no floating-point value is ever lost to a lane
// kernel and nothing needs an EMMS.
//
// Modulation of a texel by three shades s (a colour interpolant shifted
// right logically, low 16 bits; 256 the neutral shade), per lane:
//   excess = s -sat 256, limited = (s +sat 0xFEFF) -sat 0xFEFF (min(s, 256)),
//   sum = ((t x limited) low 16 bits >> 8) +sat excess,
//   the byte = sum read as signed 16-bit, packed with unsigned saturation.
// So s <= 256 gives (t s) >> 8, a larger s min(255, t + s - 256), and a sum
// of 32768 or more 0. The top-byte lane has shade 0: the result's top byte
// is 0.
//
// The 8-bit bilinear filter, per lane: top = t00 + floor((t01 - t00) fu /
// 256), bottom likewise from t10 and t11, then top + floor((bottom - top) fv
// / 256); the difference wraps in 16 bits, the product keeps its low 16
// bits, the shift is logical and the add byte-wise modulo 256, which makes
// each stage exact (a result between the two values it blends).
#pragma once

#include <cstdint>

#include "render/context/PixelFormat16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VORIZ_LANE_KERNELS_SSE2 1
#endif

inline constexpr uint32_t kNeutralShadeLane = 256;
inline constexpr uint32_t kShadeLimitLane = 0xFEFF;  // 65535 - 256

// The portable lane operations.
namespace lanes {
constexpr uint32_t AddSat(uint32_t a, uint32_t b) { return a + b > 0xFFFFu ? 0xFFFFu : a + b; }
constexpr uint32_t SubSat(uint32_t a, uint32_t b) { return a > b ? a - b : 0u; }
constexpr uint32_t MulLow(uint32_t a, uint32_t b) { return (a * b) & 0xFFFFu; }
// A lane read as signed 16-bit, to an unsigned byte with saturation.
constexpr uint32_t PackByte(uint32_t lane) {
    if (lane >= 0x8000u) return 0;
    return lane > 255u ? 255u : lane;
}
constexpr uint32_t Byte(uint32_t word, uint32_t lane) { return (word >> (8 * lane)) & 0xFFu; }
}  // namespace lanes

// One lane of the modulation.
constexpr uint32_t ModulateLane(uint32_t texel, uint32_t shade) {
    const uint32_t excess = lanes::SubSat(shade, kNeutralShadeLane);
    const uint32_t limited = lanes::SubSat(lanes::AddSat(shade, kShadeLimitLane), kShadeLimitLane);
    return lanes::PackByte(lanes::AddSat(lanes::MulLow(texel, limited) >> 8, excess));
}

// The modulated word 0x00RRGGBB of a texel word (bytes blue, green, red,
// top) by three 16-bit shades.
constexpr uint32_t ModulateTexel(uint32_t texel, uint32_t blueShade, uint32_t greenShade, uint32_t redShade) {
    return ModulateLane(lanes::Byte(texel, 0), blueShade) | (ModulateLane(lanes::Byte(texel, 1), greenShade) << 8) |
           (ModulateLane(lanes::Byte(texel, 2), redShade) << 16);
}

// One lane stage of the filter: a + floor((b - a) w / 256).
constexpr uint32_t FilterLane(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t difference = (b - a) & 0xFFFFu;
    return (a + (lanes::MulLow(difference, weight) >> 8)) & 0xFFu;
}

// The filtered word of four texel words with 8-bit weights fu, fv.
constexpr uint32_t FilterTexels(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    uint32_t out = 0;
    for (uint32_t lane = 0; lane < 4; ++lane) {
        const uint32_t top = FilterLane(lanes::Byte(t00, lane), lanes::Byte(t01, lane), fu);
        const uint32_t bottom = FilterLane(lanes::Byte(t10, lane), lanes::Byte(t11, lane), fu);
        out |= FilterLane(top, bottom, fv) << (8 * lane);
    }
    return out;
}

// The 8-bit filter as a fetch's filter policy (BilinearTexels.h): the
// weights are bits 9 to 16 of the coordinate.
struct EightBitFilter {
    static constexpr int32_t kWeightShift = 9;
    static constexpr uint32_t kWeightMask = 255;
    static uint32_t Blend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
        return FilterTexels(t00, t01, t10, t11, fu, fv);
    }
};

// The 16-bit pixel of a modulated word: each channel saturated at 31 and
// placed by the layout's three shifts.
inline uint16_t ModulatedPixel16(uint32_t modulated, const PixelFormat16& format) {
    const auto five = [modulated](uint32_t lane) {
        const uint32_t v = lanes::Byte(modulated, lane);
        return v < 31u ? v : 31u;
    };
    return format.Pack(five(2), five(1), five(0));
}

#if VORIZ_LANE_KERNELS_SSE2
// The SSE2 bodies.
namespace lanes_sse2 {

// The modulation's constant vectors, made once and kept in registers.
struct ModulationVectors {
    static constexpr int16_t kNeutral = static_cast<int16_t>(kNeutralShadeLane);
    static constexpr int16_t kLimit = static_cast<int16_t>(kShadeLimitLane);
    __m128i neutral = _mm_setr_epi16(kNeutral, kNeutral, kNeutral, 0, 0, 0, 0, 0);
    __m128i limit = _mm_setr_epi16(kLimit, kLimit, kLimit, 0, 0, 0, 0, 0);
};

// A texel word's four bytes in the low four 16-bit lanes.
inline __m128i TexelLanes(uint32_t texel) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(texel)), _mm_setzero_si128());
}

// The shade lanes of three 32-bit interpolants (blue, green, red, 0 in the
// 32-bit lanes), each shifted right logically by shift: their low 16 bits
// in 16-bit lanes 0 to 3.
inline __m128i ShadeLanes(__m128i interpolants, int shift) {
    const __m128i shifted = _mm_srl_epi32(interpolants, _mm_cvtsi32_si128(shift));
    // Sign-extend the low halves so that the signed pack keeps them.
    const __m128i low = _mm_srai_epi32(_mm_slli_epi32(shifted, 16), 16);
    return _mm_packs_epi32(low, _mm_setzero_si128());
}

// The modulated word 0x00RRGGBB in the low 32 bits.
inline __m128i Modulate(__m128i texelLanes, __m128i shadeLanes, const ModulationVectors& k) {
    const __m128i excess = _mm_subs_epu16(shadeLanes, k.neutral);
    const __m128i limited = _mm_subs_epu16(_mm_adds_epu16(shadeLanes, k.limit), k.limit);
    const __m128i product = _mm_srli_epi16(_mm_mullo_epi16(texelLanes, limited), 8);
    return _mm_packus_epi16(_mm_adds_epu16(product, excess), _mm_setzero_si128());
}

// The filter; the result in the low four 16-bit lanes.
inline __m128i Filter(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
    const __m128i zero = _mm_setzero_si128();
    // Both horizontal stages at once: the upper taps in lanes 0 to 3, the
    // lower ones in lanes 4 to 7.
    const __m128i left = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(t00)), _mm_cvtsi32_si128(static_cast<int32_t>(t10))),
        zero);
    const __m128i right = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int32_t>(t01)), _mm_cvtsi32_si128(static_cast<int32_t>(t11))),
        zero);
    const __m128i weightU = _mm_set1_epi16(static_cast<int16_t>(fu));
    const __m128i across =
        _mm_add_epi8(left, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, left), weightU), 8));
    const __m128i bottom = _mm_srli_si128(across, 8);
    const __m128i weightV = _mm_set1_epi16(static_cast<int16_t>(fv));
    return _mm_add_epi8(across, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, across), weightV), 8));
}

inline uint32_t LowWord(__m128i v) { return static_cast<uint32_t>(_mm_cvtsi128_si32(v)); }

// The 8-bit filter's SSE2 body as a filter policy.
struct EightBitFilter {
    static constexpr int32_t kWeightShift = 9;
    static constexpr uint32_t kWeightMask = 255;
    static uint32_t Blend(uint32_t t00, uint32_t t01, uint32_t t10, uint32_t t11, uint32_t fu, uint32_t fv) {
        return LowWord(_mm_packus_epi16(Filter(t00, t01, t10, t11, fu, fv), _mm_setzero_si128()));
    }
};

}  // namespace lanes_sse2
#endif
