/*
 * Picks the mip level of a textured polygon from how fast its texture coordinates change per
 * pixel. The larger scaled gradient is reduced to a power-of-two exponent, which moves down from
 * the chain's level count, and the context then takes that level's descriptor and masks. A second
 * chain reuses the same exponent.
 */
#include "render/raster/MipLevel.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/image/MipChain.h"

namespace {

constexpr int32_t kFloatExponentBias = 127;
constexpr int32_t kFloatMantissaBits = 23;

// The exponent field of m minus the bias (the sign ignored).
int32_t Exponent(float m) {
    return static_cast<int32_t>((std::bit_cast<uint32_t>(m) >> kFloatMantissaBits) & 0xFFu) - kFloatExponentBias;
}

// L + e clamped into 0 .. L, made current in the chain; the chain's level.
int32_t SelectIn(MipChain& chain, int32_t e) {
    const int32_t levels = chain.valid ? static_cast<int32_t>(chain.LevelCount()) : 0;
    // With 5 levels, m = 0.25 gives e = -2 and level 3; m = 0 gives e = -127, which clamps to 0.
    chain.SelectLevel(std::clamp(levels + e, 0, levels));
    return chain.currentLevel;
}

}  // namespace

void SelectMipLevel(RasterContext& c) {
    MipChain* chain = c.textureChain;
    if (!chain) return;
    const float du = std::max(std::fabs(c.dcdyF[3]), std::fabs(c.dcdxF[3])) * chain->uScale;
    const float dv = std::max(std::fabs(c.dcdyF[4]), std::fabs(c.dcdxF[4])) * chain->vScale;
    const int32_t e = Exponent(std::max(dv, du) * chain->polygonScale);
    const int32_t level = SelectIn(*chain, e);
    c.texture = chain->currentDescriptor;
    c.mipLevel = static_cast<uint32_t>(level);
    // The shift starts from the full masks, so repeated calls don't accumulate: 255 at level 3
    // becomes 31.
    c.uMask = c.uMaskFull >> level;
    c.vMask = c.vMaskFull >> level;
    if (MipChain* second = c.secondChain) {
        SelectIn(*second, e);
        c.secondTexture = second->currentDescriptor;
    }
}
