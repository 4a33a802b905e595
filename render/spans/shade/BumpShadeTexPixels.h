// The pixel policy of the bump-mapped shade-textured spans (TexturedSpanFrame.h),
// one template for both paths. Per pixel, from u and v as stepped:
// - the texel: point (PointTexels), or bilinear with wrapped taps through
//   the path's filter (the MMX path's 8-bit filter, the plain path's
//   two-bit one; BilinearTexels.h), the bilinear members stepping with the
//   half-texel bias;
// - the bump step (BumpStep.h) at the same u and v, which moves the
//   dithered shade lookup's column and row (ShadeFrame.h);
// - the colour of texel and entry: on the MMX path at 32 bits the packed
//   shade combine with the colour multiplier (ShadeCombine.h; a portable
//   and an SSE2 body), elsewhere the output stage of the target with the
//   texel's top five bits per channel as the modulation tables' rows.
// Perspective members step in sub-spans, in single precision on the MMX
// path and in the plain precision rounding by the addition on the plain
// path (TexelStepping.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "render/RenderState.h"
#include "render/spans/BilinearTexels.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/PointTexels.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/BumpStep.h"
#include "render/spans/shade/ShadeCombine.h"
#include "render/spans/shade/ShadeFrame.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadeTexMmxPixels.h"

// A texel's top five bits per channel as the rows of the target's
// modulation tables (level x 256 at 32 bits, x 128 at 16), then the output
// stage. The MMX path's 32-bit colour is ShadeTexOutput32
// (ShadeTexMmxPixels.h).
template <int32_t Bits>
class TexelRowsColour {
public:
    explicit TexelRowsColour(const RasterContext&) {}
    uint32_t operator()(uint32_t texel, uint32_t entry, int32_t x, int32_t y) const {
        constexpr uint32_t kRowShift = Bits == 32 ? 8 : 7;
        const ShadeRows rows{((texel >> 19) & 31u) << kRowShift, ((texel >> 11) & 31u) << kRowShift,
                             ((texel >> 3) & 31u) << kRowShift};
        if constexpr (Bits == 32) return output_.Pixel32(rows, entry);
        else return output_.Pixel16(rows, entry, x, y);
    }

private:
    ShadeOutput output_;
};

template <SpanAxes A, class Stepping, class Texels, class Colour>
class BumpShadeTexPixels {
public:
    explicit BumpShadeTexPixels(const RasterContext& c)
        : planes_(c), stepping_(c), texels_(c), bump_(c), colour_(c), c_(c) {}
    void StartRow(int32_t x, int32_t y) {
        planes_.StartRow(c_, x, y);
        stepping_.StartRow(x, y);
    }
    int32_t Run(int32_t x, int32_t x1) { return stepping_.Run(x, x1); }
    uint32_t Source(int32_t x, int32_t y) const {
        const uint32_t u = stepping_.t.u, v = stepping_.t.v;
        const BumpShift shift = bump_.At(u, v);
        return colour_(texels_.Fetch(u, v), planes_.Entry(x, y, shift.column, shift.row), x, y);
    }
    void Step() {
        planes_.Step();
        stepping_.Step();
    }

private:
    // The plain path's point members read one bump byte.
    static constexpr bool kInterpolatedBump = A.mmx || A.filter == SpanFilter::Bilinear;

    ShadePlanes planes_;
    Stepping stepping_;
    Texels texels_;
    BumpStep<kInterpolatedBump> bump_;
    Colour colour_;
    const RasterContext& c_;
};

// A member's policy from its axes, the bilinear filter and the 32-bit
// combine of its body.
template <SpanAxes A, class Filter, class Combine>
struct BumpShadeTexBody {
    using Axes = TexelAxes<A, std::conditional_t<A.mmx, SinglePerspectivePrecision, PlainBySumPerspectivePrecision>>;
    using Texels = std::conditional_t<Axes::kBilinear, BilinearTexels<WrapTexels, Filter>, PointTexels>;
    using Colour = std::conditional_t<A.mmx && A.bits == 32, ShadeTexOutput32<Combine>, TexelRowsColour<A.bits>>;
    using Type = BumpShadeTexPixels<A, typename Axes::Stepping, Texels, Colour>;
};

// The portable body of a member (on the MMX path the 8-bit filter), and
// the SSE2 body of an MMX-path 32-bit member (null for any other).
template <SpanAxes A>
SpanFunction BumpShadeTexPortableSpan() {
    using Filter = std::conditional_t<A.mmx, EightBitFilter, TwoBitFilter>;
    return &TexturedSpan<A, typename BumpShadeTexBody<A, Filter, PortableShadeCombine>::Type>;
}
template <SpanAxes A>
SpanFunction BumpShadeTexSimdSpan() {
#if VORIZ_LANE_KERNELS_SSE2
    if constexpr (A.mmx && A.bits == 32)
        return &TexturedSpan<A, typename BumpShadeTexBody<A, lanes_sse2::EightBitFilter, Sse2ShadeCombine>::Type>;
#endif
    return nullptr;
}

// Fills the bump-mapped rows that Takes accepts with their bodies.
template <bool (*Takes)(const SpanAxes&)>
void RegisterBumpShadeTexRows() {
    ShadeSpanTables& tables = CurrentRenderState().shadeSpans;
    const bool portableOnly = CurrentRenderState().portableSpanBodiesForTesting;
    [&tables, portableOnly]<size_t... I>(std::index_sequence<I...>) {
        const auto one = [&tables, portableOnly]<size_t K>(std::integral_constant<size_t, K>) {
            constexpr SpanAxes axes = ShadeSpanRowKeyOf(static_cast<int32_t>(K)).axes;
            if constexpr (IsBumpShadeTexRow(axes) && Takes(axes))
                tables.Set(static_cast<int32_t>(K), BumpShadeTexPortableSpan<axes>(), BumpShadeTexSimdSpan<axes>(),
                           portableOnly);
        };
        (one(std::integral_constant<size_t, I>{}), ...);
    }(std::make_index_sequence<static_cast<size_t>(kShadeEmptyRow)>());
}

// The instantiation units' shares: the MMX path's affine members
// (BumpShadeTexSpansMmx.cpp, which also defines RegisterBumpShadeTexSpans),
// its perspective members (BumpShadeTexSpansMmxPersp.cpp) and the plain
// path's members (BumpShadeTexSpansPlain.cpp).
constexpr bool IsBumpShadeTexMmxAffine(const SpanAxes& axes) { return axes.mmx && !axes.perspective; }
constexpr bool IsBumpShadeTexMmxPersp(const SpanAxes& axes) { return axes.mmx && axes.perspective; }
constexpr bool IsBumpShadeTexPlain(const SpanAxes& axes) { return !axes.mmx; }
void RegisterBumpShadeTexSpansMmxPersp();
void RegisterBumpShadeTexSpansPlain();
