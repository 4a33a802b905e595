// The shade-textured spans of the MMX path (their pixel policy in
// ShadeTexPixels.h) and their registration; two instantiation units make
// them, ShadeTexSpansMmx.cpp (affine) and ShadeTexSpansMmxPersp.cpp
// (perspective).
//
// Per pixel the texel at (u, v): the point fetch, or the four wrapped taps
// blended by the 8-bit filter (LaneKernels.h) after the half-texel bias.
// Perspective members step in single precision with fix() rounding by the
// addition (SinglePerspectivePrecision), affine ones from the fixed planes.
// Then the dithered shade entry (ShadeFrame.h) and the colour:
// - 32-bit: the packed shade combine of texel, entry and colorMultiplier
//   (ShadeCombine.h), all four bytes; a portable and an SSE2 body.
// - 16-bit: the texel's top five bits per channel as the rows of the
//   16-bit modulation tables, with the colour dither; no multiplier, one
//   body, whose filter is the SSE2 one where the compiler targets SSE2
//   (both filter bodies give the same word). The affine point ones draw
//   what the plain path's affine point members draw and share their
//   functions.
//
// The SSE2 bodies work in the 128-bit registers, which the x87 stack does
// not share: no floating-point work of the sub-span stepping can meet a
// live packed state, so there is no state to clear, neither per call nor
// per sub-span, and an early return has none either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/context/RenderState.h"
#include "render/spans/ForEachIndex.h"
#include "render/spans/LaneKernels.h"
#include "render/spans/TexturedSpanFrame.h"
#include "render/spans/shade/ShadeCombine.h"
#include "render/spans/shade/ShadeSpans.h"
#include "render/spans/shade/ShadeTexPixels.h"

// The filter of the 16-bit members' one body.
#if VORIZ_LANE_KERNELS_SSE2
using ShadeTexFilter16 = lanes_sse2::EightBitFilter;
#else
using ShadeTexFilter16 = EightBitFilter;
#endif

// The member of a row with the given filter body and 32-bit combine body.
template <SpanAxes A, class Filter, class Combine>
constexpr SpanFunction ShadeTexMmxMember() {
    return &TexturedSpan<A, ShadeTexPixels<A, Filter, Combine, false>>;
}

// The row of the plain path's member with the same axes as an MMX row.
constexpr int32_t ShadeTexPlainTwin(SpanAxes axes) {
    axes.mmx = false;
    for (int32_t row = 0; row < kShadeSpanRows; ++row) {
        const SpanAxes& a = ShadeSpanRowKeyOf(row).axes;
        if (a.family == axes.family && a.bits == axes.bits && a.mmx == axes.mmx && a.perspective == axes.perspective &&
            a.filter == axes.filter && a.addressing == axes.addressing && a.set == axes.set &&
            a.depthCase == axes.depthCase)
            return row;
    }
    return -1;
}

// Fills the MMX shade-textured rows whose stepping is Perspective: the
// 32-bit ones with both bodies, the 16-bit ones with their one body (the
// affine point ones with the plain twin's function, registered before).
template <bool Perspective>
void RegisterShadeTexMmxRows() {
    RenderState& state = CurrentRenderState();
    ShadeSpanTables& tables = state.shadeSpans;
    const bool portableOnly = state.portableSpanBodiesForTesting;
    ForEachIndex<static_cast<size_t>(kShadeEmptyRow)>([&]<size_t K>(std::integral_constant<size_t, K>) {
        constexpr int32_t row = static_cast<int32_t>(K);
        constexpr SpanAxes axes = ShadeSpanRowKeyOf(row).axes;
        if constexpr (IsShadeTexMmxRow(axes) && axes.perspective == Perspective) {
            if constexpr (axes.bits == 16 && !axes.perspective && axes.filter == SpanFilter::Point) {
                constexpr int32_t twin = ShadeTexPlainTwin(axes);
                static_assert(twin >= 0, "the plain path has the same member");
                tables.Set(row, tables.Rows()[static_cast<size_t>(twin)].portable, nullptr, portableOnly);
            } else if constexpr (axes.bits == 16) {
                tables.Set(row, ShadeTexMmxMember<axes, ShadeTexFilter16, PortableShadeCombine>(), nullptr,
                           portableOnly);
            } else {
                SpanFunction simd = nullptr;
#if VORIZ_LANE_KERNELS_SSE2
                simd = ShadeTexMmxMember<axes, lanes_sse2::EightBitFilter, Sse2ShadeCombine>();
#endif
                tables.Set(row, ShadeTexMmxMember<axes, EightBitFilter, PortableShadeCombine>(), simd, portableOnly);
            }
        }
    });
}

// The perspective half (ShadeTexSpansMmxPersp.cpp); RegisterShadeTexMmxSpans
// calls it.
void RegisterShadeTexMmxPerspSpans();
