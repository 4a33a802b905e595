// The pixel policy of the lit-texture members of the MMX path
// (TexturedSpanFrame.h): the texel at (u, v) (PointTexels, or the 8-bit
// filter's BilinearTexels) modulated on lanes by the interpolated colour
// (LaneKernels.h), with no table and no dither.
//
// The shade of a channel is its interpolant shifted right logically by 16
// on 32-bit targets (256 neutral) and by 19 on 16-bit targets (32
// neutral), low 16 bits. On 16-bit targets an interpolant that is negative
// as a signed number (one that has stepped just below 0) counts as 0: read
// as unsigned it would be shade 8191 and light the pixel to the fields'
// maximum, a speck where a 32-bit target draws black. The 16-bit pixel is
// the modulated word's channels saturated at 31 in the current layout.
//
// The modulator is the body: PortableLitModulator on plain integers,
// Sse2LitModulator on the SSE2 registers (the interpolants stepped there
// too); both give the same pixel.
#pragma once

#include <cstdint>
#include <type_traits>

#include "render/context/PixelFormat16.h"
#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"
#include "render/spans/BilinearTexels.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexelStepping.h"
#include "render/spans/TexturedRegistration.h"

inline constexpr int32_t LitTexShadeShift(int32_t bits) { return bits == 32 ? 16 : 19; }

// Interpolant to shade lane on a target of Bits.
template <int32_t Bits>
constexpr uint32_t LitTexShade(uint32_t interpolant) {
    if constexpr (Bits == 16) {
        if (static_cast<int32_t>(interpolant) < 0) return 0;
    }
    return (interpolant >> LitTexShadeShift(Bits)) & 0xFFFFu;
}

template <int32_t Bits>
class PortableLitModulator {
public:
    explicit PortableLitModulator(const RasterContext& c) : format_(Current16BitPixelFormat()) {
        for (int32_t i = 0; i < 3; ++i) step_[i] = static_cast<uint32_t>(c.dcdx[i]);
    }
    void StartRow(const RasterContext& c, int32_t x, int32_t y) {
        for (int32_t i = 0; i < 3; ++i) channel_[i] = ChannelAt(c, i, x, y);
    }
    void Step() {
        for (int32_t i = 0; i < 3; ++i) channel_[i] += step_[i];
    }
    uint32_t Pixel(uint32_t texel) const {
        const uint32_t modulated = ModulateTexel(texel, LitTexShade<Bits>(channel_[2]),
                                                 LitTexShade<Bits>(channel_[1]), LitTexShade<Bits>(channel_[0]));
        if constexpr (Bits == 32) return modulated;
        else return ModulatedPixel16(modulated, format_);
    }

private:
    PixelFormat16 format_;
    uint32_t channel_[3] = {};  // red, green, blue
    uint32_t step_[3] = {};
};

#if VORIZ_LANE_KERNELS_SSE2
template <int32_t Bits>
class Sse2LitModulator {
public:
    explicit Sse2LitModulator(const RasterContext& c)
        : format_(Current16BitPixelFormat()), steps_(_mm_setr_epi32(c.dcdx[2], c.dcdx[1], c.dcdx[0], 0)) {}
    void StartRow(const RasterContext& c, int32_t x, int32_t y) {
        channels_ = _mm_setr_epi32(static_cast<int32_t>(ChannelAt(c, 2, x, y)), static_cast<int32_t>(ChannelAt(c, 1, x, y)),
                                   static_cast<int32_t>(ChannelAt(c, 0, x, y)), 0);
    }
    void Step() { channels_ = _mm_add_epi32(channels_, steps_); }
    uint32_t Pixel(uint32_t texel) const {
        __m128i interpolants = channels_;
        if constexpr (Bits == 16) interpolants = _mm_andnot_si128(_mm_srai_epi32(interpolants, 31), interpolants);
        const __m128i modulated = lanes_sse2::Modulate(
            lanes_sse2::TexelLanes(texel), lanes_sse2::ShadeLanes(interpolants, LitTexShadeShift(Bits)), vectors_);
        if constexpr (Bits == 32) return lanes_sse2::LowWord(modulated);
        else return ModulatedPixel16(lanes_sse2::LowWord(modulated), format_);
    }

private:
    PixelFormat16 format_;
    lanes_sse2::ModulationVectors vectors_;
    __m128i steps_;
    __m128i channels_ = _mm_setzero_si128();  // blue, green, red, 0
};
#endif

template <SpanAxes A, class Stepping, class Texels, class Modulator>
class LitTexLanePixels {
public:
    explicit LitTexLanePixels(const RasterContext& c) : stepping_(c), texels_(c), modulator_(c), c_(c) {}
    void StartRow(int32_t x, int32_t y) {
        stepping_.StartRow(x, y);
        modulator_.StartRow(c_, x, y);
    }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t, int32_t) const { return modulator_.Pixel(texels_.Fetch(stepping_.t.u, stepping_.t.v)); }
    void Step() {
        stepping_.Step();
        modulator_.Step();
    }

private:
    Stepping stepping_;
    Texels texels_;
    Modulator modulator_;
    const RasterContext& c_;
};

// The members of the MMX path by their axes (TexturedRegistration.h), one
// body for every group: point members take the texel at the coordinates
// as stepped; bilinear members take the half-texel bias in the stepping
// and four texels blended by the 8-bit filter, clamped or wrapped by the
// group's addressing. Perspective members step in single precision
// (SinglePerspectivePrecision), affine ones from the fixed planes.
template <SpanAxes A, class Filter, template <int32_t> class Modulator>
struct LitTexMmxBody {
    using Axes = TexelAxes<A, SinglePerspectivePrecision>;
    using Texels =
        std::conditional_t<Axes::kBilinear, BilinearTexels<typename Axes::Addressing, Filter>, PointTexels>;
    using Type = LitTexLanePixels<A, typename Axes::Stepping, Texels, Modulator<A.bits>>;
};

// The portable body and the SSE2 body of a member.
template <SpanAxes A>
struct LitTexMmxPixels : LitTexMmxBody<A, EightBitFilter, PortableLitModulator> {};

#if VORIZ_LANE_KERNELS_SSE2
template <SpanAxes A>
struct LitTexMmxSimdPixels : LitTexMmxBody<A, lanes_sse2::EightBitFilter, Sse2LitModulator> {};
#else
template <SpanAxes A>
using LitTexMmxSimdPixels = NoSimdPixels<A>;
#endif
