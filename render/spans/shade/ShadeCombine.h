// The packed shade combine of the shade-table spans on the MMX path: a
// texel word p and a shade entry h (bytes blue, green, red, top) and the
// colour multiplier m (colorMultiplier, four 16-bit lanes, lowest first),
// worked on four 16-bit lanes (lane i from byte i):
//   q = (p x m, low 16 bits) >> 8
//   q = (q x min(2h, 256), low 16 bits) >> 8,  min(2h, 256) = (2h +sat
//       0xFEFF) -sat 0xFEFF
//   q = q +sat (2h -sat 256)
//   byte = q read as signed 16-bit, saturated to 0 to 255.
// So in the colour lanes a shade byte of 128 or less scales the multiplied
// texel by 2h / 256 and a larger one adds 2h - 256 on top of it (up to
// 255); multiplier 256 and shade 128 give the texel byte back. The top lane
// has both constants 0: ((q x 2h, low 16 bits) >> 8) +sat 2h.
//
// The colour lanes are the lit modulation (LaneKernels.h) of the
// multiplied texel by the doubled shade, and so are the SSE2 body's four
// lanes (its modulation constants are 0 in the top lane). Both bodies give
// the same word; the SSE2 one keeps the multiplier and the constants in
// registers for the call.
#pragma once

#include <cstdint>

#include "render/raster/RasterContext.h"
#include "render/spans/LaneKernels.h"

// One word, on plain integers.
constexpr uint32_t ShadeCombine(uint32_t texel, uint32_t entry, const uint16_t multiplier[4]) {
    uint32_t out = 0;
    for (uint32_t lane = 0; lane < 3; ++lane) {
        const uint32_t q = lanes::MulLow(lanes::Byte(texel, lane), multiplier[lane]) >> 8;
        out |= ModulateLane(q, 2 * lanes::Byte(entry, lane)) << (8 * lane);
    }
    const uint32_t q = lanes::MulLow(lanes::Byte(texel, 3), multiplier[3]) >> 8;
    const uint32_t shade = 2 * lanes::Byte(entry, 3);
    return out | (lanes::PackByte(lanes::AddSat(lanes::MulLow(q, shade) >> 8, shade)) << 24);
}

// The portable body, the multiplier read once per call.
class PortableShadeCombine {
public:
    explicit PortableShadeCombine(const RasterContext& c) {
        for (int32_t i = 0; i < 4; ++i) multiplier_[i] = c.colorMultiplier[i];
    }
    uint32_t operator()(uint32_t texel, uint32_t entry) const { return ShadeCombine(texel, entry, multiplier_); }

private:
    uint16_t multiplier_[4] = {};
};

#if VORIZ_LANE_KERNELS_SSE2
// The SSE2 body.
class Sse2ShadeCombine {
public:
    explicit Sse2ShadeCombine(const RasterContext& c)
        : multiplier_(_mm_setr_epi16(static_cast<int16_t>(c.colorMultiplier[0]),
                                     static_cast<int16_t>(c.colorMultiplier[1]),
                                     static_cast<int16_t>(c.colorMultiplier[2]),
                                     static_cast<int16_t>(c.colorMultiplier[3]), 0, 0, 0, 0)) {}
    uint32_t operator()(uint32_t texel, uint32_t entry) const {
        const __m128i q = _mm_srli_epi16(_mm_mullo_epi16(lanes_sse2::TexelLanes(texel), multiplier_), 8);
        const __m128i shade = lanes_sse2::TexelLanes(entry);
        return lanes_sse2::LowWord(lanes_sse2::Modulate(q, _mm_add_epi16(shade, shade), vectors_));
    }

private:
    __m128i multiplier_;
    lanes_sse2::ModulationVectors vectors_;
};
#endif
