/*
 * Picks one mip level for a whole textured line and rescales the line's texture state to it. Both
 * public selectors share SelectLineLevel and differ only in where the coordinates and steps are
 * kept, so the steps must be set before the call.
 */
#include "render/raster/LineMipLevel.h"

#include <algorithm>
#include <bit>

#include "render/image/MipChain.h"
#include "render/raster/LineRasterizer.h"
#include "render/raster/SmoothLineRasterizer.h"

namespace {

constexpr int32_t kLineMipExponentBias = 127;

// value and step: u then v.
void SelectLineLevel(MipChain& chain, LineRasterizer& line, int32_t* value, int32_t* step) {
    const float product = static_cast<float>(step[0]) * static_cast<float>(step[1]) * chain.lineScaleCopy;
    chain.SelectLevel(LineMipLevelFor(product, static_cast<int32_t>(chain.LevelCount())));
    const ImageDescriptor* level = chain.currentDescriptor;
    // An unusable level leaves the line's texture, masks and coordinates as they were, still
    // matching each other.
    if (level == nullptr || level->depth != 32 || level->firstRow == nullptr || level->width <= 0 ||
        level->height <= 0)
        return;
    const int32_t k = chain.currentLevel;
    line.texture = level;
    line.uMask = std::min(line.uMask >> k, static_cast<uint32_t>(level->width - 1));
    line.vMask = std::min(line.vMask >> k, static_cast<uint32_t>(level->height - 1));
    for (int32_t i = 0; i < 2; ++i) {
        value[i] >>= k;
        step[i] >>= k;
    }
}

}  // namespace

int32_t LineMipExponent(float product) {
    // Reads the exponent bits directly: 8.0 has exponent 3 and gives 1, 0.25 has -2 and gives -1.
    const int32_t exponent = static_cast<int32_t>((std::bit_cast<uint32_t>(product) >> 23) & 0xFFu) - kLineMipExponentBias;
    return exponent >> 1;
}

int32_t LineMipLevelFor(float product, int32_t levelCount) {
    // With levelCount 8, a product of 0.01 has exponent -7, halved to -4, so level 4.
    return std::clamp(levelCount + LineMipExponent(product), 0, levelCount);
}

void SelectLineMipLevel(MipChain& chain, LineRasterizer& line) {
    SelectLineLevel(chain, line, line.lineRecord.value, line.lineRecord.step);
}

void SelectSmoothLineMipLevel(MipChain& chain, SmoothLineRasterizer& line) {
    SelectLineLevel(chain, line, line.textureValue, line.textureStep);
}
