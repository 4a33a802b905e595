// The bump-mapped shade-textured spans of both paths (their pixel policy,
// with the bump step, in ShadeTexPixels.h) and their registration: on the
// MMX path a portable body for every member (the 8-bit filter) and an SSE2
// body beside it for the 32-bit ones, on the plain path one body (the
// two-bit filter).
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

// The portable body of a member (on the MMX path the 8-bit filter), and
// the SSE2 body of an MMX-path 32-bit member (null for any other).
template <SpanAxes A>
SpanFunction BumpShadeTexPortableSpan() {
    using Filter = std::conditional_t<A.mmx, EightBitFilter, TwoBitFilter>;
    return &TexturedSpan<A, ShadeTexPixels<A, Filter, PortableShadeCombine, true>>;
}
template <SpanAxes A>
SpanFunction BumpShadeTexSimdSpan() {
#if VORIZ_LANE_KERNELS_SSE2
    if constexpr (A.mmx && A.bits == 32)
        return &TexturedSpan<A, ShadeTexPixels<A, lanes_sse2::EightBitFilter, Sse2ShadeCombine, true>>;
#endif
    return nullptr;
}

// Fills the bump-mapped rows that Takes accepts with their bodies.
template <bool (*Takes)(const SpanAxes&)>
void RegisterBumpShadeTexRows() {
    ShadeSpanTables& tables = CurrentRenderState().shadeSpans;
    const bool portableOnly = CurrentRenderState().portableSpanBodiesForTesting;
    ForEachIndex<static_cast<size_t>(kShadeEmptyRow)>(
        [&tables, portableOnly]<size_t K>(std::integral_constant<size_t, K>) {
            constexpr SpanAxes axes = ShadeSpanRowKeyOf(static_cast<int32_t>(K)).axes;
            if constexpr (IsBumpShadeTexRow(axes) && Takes(axes))
                tables.Set(static_cast<int32_t>(K), BumpShadeTexPortableSpan<axes>(), BumpShadeTexSimdSpan<axes>(),
                           portableOnly);
        });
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
