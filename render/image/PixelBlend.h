// The combination rule of the image operations: how a 32-bit pixel
// 0xAARRGGBB is written over a destination pixel.
//
// For destination d and source s: t = blend (s, d) when a blend function is
// set, else s. The weight k is w without source alpha; with it, t's alpha
// when w = 256, else (t's alpha x w) >> 8. With k = w = 256 and no source
// alpha the result is t; otherwise each channel c becomes
// d_c + floor((t_c - d_c) x k / 256).
//
// w = 256 - the integer part of transparency x 256 (256 is opaque).
#pragma once

#include <cstdint>

// f (source pixel, destination pixel) -> pixel, applied before weighting.
using BlendFunction = uint32_t (*)(uint32_t source, uint32_t destination);

inline constexpr uint32_t kOpaqueWeight = 256;
inline constexpr uint32_t kLaneMask = 0x00FF00FFu;

// u + floor((v - u) x f / 256) in both 8-bit lanes (bits 0-7 and 16-23) of
// two values already masked with kLaneMask, f in 0..256.
//
// Why two lanes in one word are exact: (v - u) x f is, as a signed number,
// D_hi x f x 65536 + D_lo x f, and shifting it right by 8 gives
// floor(D_hi x f / 256) x 65536 + r x 256 + floor(D_lo x f / 256) with
// 0 <= r < 256. Adding u, the low lane ends in [0, 255] and the r x 256
// term stays in bits 8-15, so no borrow or carry crosses into the high
// lane. Unsigned wrap-around changes only bits above 23 of the shifted
// value, which the mask drops.
inline uint32_t LerpLanes(uint32_t u, uint32_t v, uint32_t f) { return (u + (((v - u) * f) >> 8)) & kLaneMask; }

// Every channel of d moved toward t by k / 256 (k in 0..256), two channels
// per word: red with blue, then alpha with green shifted down by 8.
inline uint32_t LerpPixel(uint32_t d, uint32_t t, uint32_t k) {
    return LerpLanes(d & kLaneMask, t & kLaneMask, k) | (LerpLanes((d >> 8) & kLaneMask, (t >> 8) & kLaneMask, k) << 8);
}

// The weight of a source pixel t under the rule (see above).
inline uint32_t CombineWeight(uint32_t t, uint32_t w, bool useSourceAlpha) {
    if (!useSourceAlpha) return w;
    const uint32_t alpha = t >> 24;
    return w == kOpaqueWeight ? alpha : (alpha * w) >> 8;
}

// The combination rule, w in 0..256.
inline uint32_t CombinePixel(uint32_t d, uint32_t s, uint32_t w, bool useSourceAlpha, BlendFunction blend) {
    const uint32_t t = blend ? blend(s, d) : s;
    if (!useSourceAlpha && w == kOpaqueWeight) return t;
    return LerpPixel(d, t, CombineWeight(t, w, useSourceAlpha));
}

// The rule with its flags fixed at compile time, for per-pixel loops.
template <bool kSourceAlpha, bool kBlend>
struct PixelCombiner {
    uint32_t w = kOpaqueWeight;
    BlendFunction blend = nullptr;

    uint32_t operator()(uint32_t d, uint32_t s) const {
        const uint32_t t = kBlend ? blend(s, d) : s;
        return LerpPixel(d, t, CombineWeight(t, w, kSourceAlpha));
    }
};

// Calls body (combiner) with the PixelCombiner that matches the flags.
template <typename Body>
void WithCombiner(uint32_t w, bool useSourceAlpha, BlendFunction blend, Body&& body) {
    if (blend) {
        if (useSourceAlpha)
            body(PixelCombiner<true, true>{w, blend});
        else
            body(PixelCombiner<false, true>{w, blend});
    } else if (useSourceAlpha) {
        body(PixelCombiner<true, false>{w, nullptr});
    } else {
        body(PixelCombiner<false, false>{w, nullptr});
    }
}

// The same rule one channel at a time (the reference the packed form is
// checked against).
uint32_t LerpPixelPerChannel(uint32_t d, uint32_t t, uint32_t k);
uint32_t CombinePixelPerChannel(uint32_t d, uint32_t s, uint32_t w, bool useSourceAlpha, BlendFunction blend);

// w for a transparency: 256 - trunc(transparency x 256), transparency taken
// into [0, 1] (NaN as 0).
uint32_t WeightOfTransparency(float transparency);
