// The pixel policy of the texture members whose texels carry no
// transparency (TexturedSpanFrame.h): the source colour is the texel
// itself. A 32-bit target takes all four bytes of it; a 16-bit target the
// top five bits of each channel placed by the layout (TexelPixel16).
// Stepping is AffineTexels or PerspectiveTexels (TexelStepping.h); Texels
// the fetch (PointTexels.h for the point members). TexelWalk is the part
// the members with texel transparency (TexAlphaPixels.h) share.
#pragma once

#include <cstdint>
#include <type_traits>

#include "render/context/PixelFormat16.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanTable.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"

// A texel word (blue in bits 0-7, green 8-15, red 16-23) as a 16-bit pixel:
// the top five bits of each channel at the layout's shifts. Packing through
// the layout also places blue by its shift, which is 0 in every layout but
// 5-5-6, where the five bits fill the top of the six-bit blue field (a full
// channel gives 62 of 63, as a six-bit green field gets in 5-6-5).
inline uint16_t TexelPixel16(uint32_t texel, const PixelFormat16& format) {
    return format.Pack((texel >> 19) & 31u, (texel >> 11) & 31u, (texel >> 3) & 31u);
}

// The stepping of the point-sampled members: affine, or the perspective
// sub-spans at the plain precision rounding by addition.
template <SpanAxes A>
using PointMemberStepping =
    std::conditional_t<A.perspective, PerspectiveTexels<PlainBySumPerspectivePrecision>, AffineTexels<>>;

// The walk over a row's texels that the texture members share: Stepping
// moves the coordinates, Texels fetches the texel under them and Texel
// gives it in the target's form (a 16-bit layout read once per call).
template <SpanAxes A, class Stepping, class Texels>
class TexelWalk {
public:
    explicit TexelWalk(const RasterContext& c) : stepping_(c), texels_(c), format_(Current16BitPixelFormat()) {}
    void StartRow(int32_t x, int32_t y) { stepping_.StartRow(x, y); }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    void Step() { stepping_.Step(); }

protected:
    uint32_t Fetch() const { return texels_.Fetch(stepping_.t.u, stepping_.t.v); }
    uint32_t Texel(uint32_t texel) const {
        if constexpr (A.bits == 32) return texel;
        else return TexelPixel16(texel, format_);
    }
    const PixelFormat16& Format() const { return format_; }

private:
    Stepping stepping_;
    Texels texels_;
    PixelFormat16 format_;
};

template <SpanAxes A, class Stepping, class Texels = PointTexels>
class TexPixels : public TexelWalk<A, Stepping, Texels> {
public:
    using TexelWalk<A, Stepping, Texels>::TexelWalk;
    uint32_t Source(int32_t, int32_t) const { return this->Texel(this->Fetch()); }
};
