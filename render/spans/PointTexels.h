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

// The current level as the fetches read it: its first row, texels per row
// (signed: a bottom-up level steps back) and the two masks.
struct TexelLevel {
    const uint32_t* firstRow;
    int32_t rowWords;
    uint32_t uMask, vMask;

    explicit TexelLevel(const RasterContext& c)
        : firstRow(reinterpret_cast<const uint32_t*>(c.texture->firstRow)),
          rowWords(c.texture->rowStep >> 2),
          uMask(c.uMask),
          vMask(c.vMask) {}
    const uint32_t* Row(uint32_t row) const {
        return firstRow + static_cast<ptrdiff_t>(rowWords) * static_cast<ptrdiff_t>(row);
    }
};

class PointTexels {
public:
    explicit PointTexels(const RasterContext& c) : level_(c) {}
    uint32_t Fetch(uint32_t u, uint32_t v) const {
        return level_.Row((v >> kTexelFractionBits) & level_.vMask)[(u >> kTexelFractionBits) & level_.uMask];
    }

private:
    TexelLevel level_;
};
