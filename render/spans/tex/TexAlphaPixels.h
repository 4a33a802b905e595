// The pixel policies of the texture members whose texels weigh their own
// blend (TexturedSpanFrame.h, Mix): 32-bit texels with a transparency in
// their top byte (point-sampled or filtered by the 8-bit lane filter), and
// 8-bit mask textures that let the flat colour through onto a backdrop.
//
// Both weigh by the texel weight w = ((255 - a) x opacity) >> 8, a the
// texel's (or filtered texel's, or mask byte's) transparency, 0 to 255 for
// opacity 0 to 256; the blend is the frame's with w in place of the
// opacity. A w of 0 writes no colour (texture alpha) or the backdrop pixel
// (masks). An opaque texel at opacity 256 gets w = 255, so a 32-bit pixel
// keeps 1/256 of what lay below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/context/PixelFormat16.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/tex/TexPixels.h"

constexpr uint32_t TexelWeight(uint32_t transparency, uint32_t opacity) {
    return ((255u - transparency) * opacity) >> 8;
}

// s over d with texel weight w at pixel (x, y); s and d in the target's
// form (the low 16 bits of s on a 16-bit target).
template <int32_t Bits>
inline uint32_t WeightedBlend(uint32_t s, uint32_t d, uint32_t w, int32_t x, int32_t y, uint32_t redBlueMask) {
    if constexpr (Bits == 32)
        return Blend32(s, d, w);
    else
        return Blend16(s & 0xFFFFu, d, BlendWeight16(w, x, y), redBlueMask);
}

// The colour fields of a 16-bit layout: a flat colour's other bits (bit 15
// of 5-5-5, the high half) take no part in its blend.
inline uint32_t FieldsOf(const PixelFormat16& f) { return (f.redMask | f.greenMask | f.blueMask) & 0xFFFFu; }

template <SpanAxes A>
using TargetPixel = std::conditional_t<A.bits == 32, uint32_t, uint16_t>;

// Texels with a transparency: the texel from Texels (point or filtered)
// over the stored pixel.
template <SpanAxes A, class Stepping, class Texels = PointTexels>
class TexAlphaPixels : public TexelWalk<A, Stepping, Texels> {
public:
    using TexelWalk<A, Stepping, Texels>::TexelWalk;
    void Mix(int32_t x, int32_t y, TargetPixel<A>* p, uint32_t opacity) const {
        const uint32_t texel = this->Fetch();
        const uint32_t w = TexelWeight(texel >> 24, opacity);
        if (w == 0) return;
        *p = static_cast<TargetPixel<A>>(
            WeightedBlend<A.bits>(this->Texel(texel), *p, w, x, y, this->Format().redBlueMask));
    }
};

// 8-bit mask textures: flatColor over the backdrop pixel at the same row
// and column. The sample point moves by the dither offset (e >> 3) - 65536
// of the pixel's screen-door entry e (d / 256 texel, d its table value less
// 128) along both axes; texel (cu, cv) is the byte at cv x pitch + cu.
template <SpanAxes A, class Stepping>
class MaskPixels {
public:
    explicit MaskPixels(const RasterContext& c)
        : stepping_(c),
          firstRow_(c.texture->firstRow),
          pitch_(c.texture->rowStep),
          uMask_(c.uMask),
          vMask_(c.vMask),
          color_(A.bits == 32 ? c.flatColor : c.flatColor & FieldsOf(Current16BitPixelFormat())),
          backdrop_(c.auxImage),
          redBlueMask_(Current16BitPixelFormat().redBlueMask) {}
    void StartRow(int32_t x, int32_t y) { stepping_.StartRow(x, y); }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    void Mix(int32_t x, int32_t y, TargetPixel<A>* p, uint32_t opacity) const {
        const uint32_t offset = (kScreenDoorThresholds[DitherIndex(x, y)] >> 3) - 65536u;
        const uint32_t cu = ((stepping_.t.u + offset) >> kTexelFractionBits) & uMask_;
        const uint32_t cv = ((stepping_.t.v + offset) >> kTexelFractionBits) & vMask_;
        const uint32_t mask = firstRow_[static_cast<ptrdiff_t>(pitch_) * static_cast<ptrdiff_t>(cv) + cu];
        const uint32_t w = TexelWeight(mask, opacity);
        const uint32_t b = TargetRow<TargetPixel<A>>(backdrop_, y)[x];
        *p = static_cast<TargetPixel<A>>(w == 0 ? b : WeightedBlend<A.bits>(color_, b, w, x, y, redBlueMask_));
    }
    void Step() { stepping_.Step(); }

private:
    Stepping stepping_;
    const uint8_t* firstRow_;
    int32_t pitch_;
    uint32_t uMask_, vMask_;
    uint32_t color_;
    ImageDescriptor backdrop_;
    uint32_t redBlueMask_;
};
