// The point fetch of the textured spans from a 32-bit texture: the texel
// column (u >> 17) & uMask and row (v >> 17) & vMask (logical shifts), so a
// coordinate that leaves the level comes back in from the other side. The
// masks are the current level's width - 1 and height - 1 (SelectMipLevel);
// the binding scales every texture to sides that are powers of two, so the
// masks always wrap it cleanly and the fetch needs no check of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/raster/RasterContext.h"
#include "render/spans/TexelStepping.h"

class PointTexels {
public:
    explicit PointTexels(const RasterContext& c)
        : firstRow_(reinterpret_cast<const uint32_t*>(c.texture->firstRow)),
          rowWords_(c.texture->rowStep >> 2),
          uMask_(c.uMask),
          vMask_(c.vMask) {}
    uint32_t Fetch(uint32_t u, uint32_t v) const {
        const uint32_t column = (u >> kTexelFractionBits) & uMask_;
        const uint32_t row = (v >> kTexelFractionBits) & vMask_;
        return firstRow_[static_cast<ptrdiff_t>(rowWords_) * static_cast<ptrdiff_t>(row) + column];
    }

private:
    const uint32_t* firstRow_;
    int32_t rowWords_;
    uint32_t uMask_, vMask_;
};
