// The pixel policy of the texture members whose texels carry no
// transparency (TexturedSpanFrame.h): the source colour is the texel
// itself. A 32-bit target takes all four bytes of it; a 16-bit target the
// top five bits of each channel placed by the layout (TexelPixel16).
// Stepping is AffineTexels or PerspectiveTexels (TexelStepping.h); Texels
// the fetch (PointTexels.h for the point members).
#pragma once

#include <cstdint>

#include "render/PixelFormat16.h"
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

template <SpanAxes A, class Stepping, class Texels = PointTexels>
class TexPixels {
public:
    explicit TexPixels(const RasterContext& c) : stepping_(c), texels_(c), format_(Current16BitPixelFormat()) {}
    void StartRow(int32_t x, int32_t y) { stepping_.StartRow(x, y); }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t, int32_t) const {
        const uint32_t texel = texels_.Fetch(stepping_.t.u, stepping_.t.v);
        if constexpr (A.bits == 32) return texel;
        else return TexelPixel16(texel, format_);
    }
    void Step() { stepping_.Step(); }

private:
    Stepping stepping_;
    Texels texels_;
    PixelFormat16 format_;  // read once per call
};
