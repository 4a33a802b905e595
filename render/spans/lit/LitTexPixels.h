// The pixel policy of the lit-texture members of the plain path
// (TexturedSpanFrame.h): the texel at (u, v), each of its channels' top
// five bits k modulated by the interpolated colour through one table read,
// the result in the target's form. Stepping is AffineTexels or
// PerspectiveTexels (TexelStepping.h); Texels is the fetch: PointTexels
// (PointTexels.h) for the point members, BilinearTexels with its addressing
// (BilinearTexels.h) for the bilinear ones, whose blended word stands in
// for the texel.
//
// - 32-bit target: the shade of each channel is its interpolant >> 17 (128
//   neutral), the pixel (T[kr, sr] << 16) | (T[kg, sg] << 8) | T[kb, sb]
//   with a zero top byte (the texel's never reaches the target).
// - 16-bit target: the pixel's screen-door entry h dithers the shade, (c +
//   h) >> 19 (32 or 33 at the neutral 0.5), and the three pre-shifted
//   16-bit entries are ORed.
// Shades outside the rows are held inside them (ShadeColumn32/16).
#pragma once

#include <cstdint>

#include "render/raster/RasterContext.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"

template <SpanAxes A, class Stepping, class Texels = PointTexels>
class LitTexPixels {
public:
    explicit LitTexPixels(const RasterContext& c)
        : stepping_(c), texels_(c), c_(c) {
        const ShadeModulationSlots& tables = PublishedShadeModulation();
        table32_ = tables.blue32;
        red16_ = tables.red16;
        green16_ = tables.green16;
        blue16_ = tables.blue16;
        for (int32_t i = 0; i < 3; ++i) step_[i] = static_cast<uint32_t>(c.dcdx[i]);
    }
    void StartRow(int32_t x, int32_t y) {
        stepping_.StartRow(x, y);
        for (int32_t i = 0; i < 3; ++i) channel_[i] = ChannelAt(c_, i, x, y);
    }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t x, int32_t y) const {
        const uint32_t texel = texels_.Fetch(stepping_.t.u, stepping_.t.v);
        const uint32_t kr = (texel >> 19) & 31u, kg = (texel >> 11) & 31u, kb = (texel >> 3) & 31u;
        if constexpr (A.bits == 32) {
            constexpr uint32_t kRow = kShadeTexels32;
            return TablePixel32(table32_, kr * kRow + ShadeColumn32(channel_[0]),
                                kg * kRow + ShadeColumn32(channel_[1]), kb * kRow + ShadeColumn32(channel_[2]));
        } else {
            constexpr uint32_t kRow = kShadeTexels16;
            const uint32_t h = kScreenDoorThresholds[DitherIndex(x, y)];
            return TablePixel16(red16_, green16_, blue16_,
                                kr * kRow + ShadeColumn16(channel_[0] + h), kg * kRow + ShadeColumn16(channel_[1] + h),
                                kb * kRow + ShadeColumn16(channel_[2] + h));
        }
    }
    void Step() {
        stepping_.Step();
        for (int32_t i = 0; i < 3; ++i) channel_[i] += step_[i];
    }

private:
    Stepping stepping_;
    Texels texels_;
    const uint32_t* table32_ = nullptr;  // the unshifted 32-bit table
    const uint32_t* red16_ = nullptr;
    const uint32_t* green16_ = nullptr;
    const uint32_t* blue16_ = nullptr;
    const RasterContext& c_;
    uint32_t channel_[3] = {};
    uint32_t step_[3] = {};
};
