/*
 * Blends 32-bit pixels one channel at a time in signed arithmetic, and turns a transparency into
 * the weight the blend takes.
 */
#include "render/image/PixelBlend.h"

#include <cmath>

uint32_t LerpPixelPerChannel(uint32_t d, uint32_t t, uint32_t k) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF);
        const int32_t tc = static_cast<int32_t>((t >> shift) & 0xFF);
        // With dc = 10, tc = 7 and k = 128 this is -384; the next step makes it -(639 / 256) = -2,
        // so the channel becomes 8.
        const int32_t difference = (tc - dc) * static_cast<int32_t>(k);
        // Floor division by 256, also for negative differences.
        const int32_t moved = difference >= 0 ? difference / 256 : -((-difference + 255) / 256);
        out |= static_cast<uint32_t>(dc + moved) << shift;
    }
    return out;
}

uint32_t CombinePixelPerChannel(uint32_t d, uint32_t s, uint32_t w, bool useSourceAlpha, BlendFunction blend) {
    const uint32_t t = blend ? blend(s, d) : s;
    if (!useSourceAlpha && w == kOpaqueWeight) return t;
    uint32_t k = w;
    if (useSourceAlpha) k = w == kOpaqueWeight ? t >> 24 : ((t >> 24) * w) / 256;
    return LerpPixelPerChannel(d, t, k);
}

uint32_t WeightOfTransparency(float transparency) {
    // The negated test also catches NaN, which fails the comparison and so counts as opaque.
    if (!(transparency > 0.0f)) return kOpaqueWeight;
    if (transparency >= 1.0f) return 0;
    return kOpaqueWeight - static_cast<uint32_t>(transparency * 256.0f);
}
