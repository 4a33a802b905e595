// Registration of a textured span family: every named span of a group is
// one instantiation of the frame (TexturedSpanFrame.h) made from the group
// line (SpanGroups.h) that also gives its selector and its row, so names,
// rows and functions cannot drift.
//
// A family supplies, per body, a class template over the span's axes whose
// Type is the pixel policy of that member:
//   template <SpanAxes A> struct MyPixels { using Type = ...; };
// PendingPixels as the Type leaves the member EmptySpanTextured (its kernel
// comes later); a Type for the SSE2 body only where a member has one
// (PendingPixels elsewhere). Each family's instantiation unit then calls
//   RegisterTexturedGroups<&MyGroupFilter, MyPixels, MySimdPixels>();
// for the groups its filter takes: the colour members from the policies,
// the depth-only pair of each group that owns one from the frame alone.
// A family may also register only the depth-only pairs of its groups
// (RegisterTexturedDepthPairs), leaving their colour rows to later units.
// One or two such units per family and path keep the compile cost in few
// large units (they stay out of the unity batches).
#pragma once

#include <cstddef>
#include <type_traits>

#include "render/raster/SpanGroups.h"
#include "render/spans/ForEachIndex.h"
#include "render/spans/TexturedSpanFrame.h"

// The policy of a member whose kernel is not built yet.
struct PendingPixels {};
// The SSE2 body of a family that has none.
template <SpanAxes A>
struct NoSimdPixels {
    using Type = PendingPixels;
};

template <SpanAxes A, template <SpanAxes> class PixelsOf>
constexpr SpanFunction TexturedMember() {
    using Pixels = typename PixelsOf<A>::Type;
    if constexpr (std::is_same_v<Pixels, PendingPixels>) return nullptr;
    else return &TexturedSpan<A, Pixels>;
}

// The depth-only span of a group that owns its pair: the frame alone.
template <SpanGroup G, DepthCase Case>
constexpr SpanFunction TexturedDepthOnly() {
    return &TexturedSpan<SpanAxesOf(G, SpanSet::Opaque, Case), NoTexturedPixels>;
}

template <SpanGroup G, template <SpanAxes> class PixelsOf, template <SpanAxes> class SimdPixelsOf>
void RegisterTexturedGroup() {
    SpanGroupSpans spans;
    // Member K: set K / 4, case K % 4; no Opaque members in a group whose
    // Blend members serve the Opaque set.
    ForEachIndex<static_cast<size_t>(kSpanSetCount * kColorCaseCount)>(
        [&spans]<size_t K>(std::integral_constant<size_t, K>) {
            constexpr SpanSet set = static_cast<SpanSet>(K / kColorCaseCount);
            constexpr DepthCase depthCase = static_cast<DepthCase>(K % kColorCaseCount);
            if constexpr (!(set == SpanSet::Opaque && OpaqueDrawsWithBlend(G))) {
                constexpr SpanAxes axes = SpanAxesOf(G, set, depthCase);
                spans.color[K / kColorCaseCount][K % kColorCaseCount] = TexturedMember<axes, PixelsOf>();
                spans.colorSimd[K / kColorCaseCount][K % kColorCaseCount] = TexturedMember<axes, SimdPixelsOf>();
            }
        });
    if constexpr (OwnsDepthPair(G)) {
        spans.depthOnly[0] = TexturedDepthOnly<G, DepthCase::DepthOnlyWrite>();
        spans.depthOnly[1] = TexturedDepthOnly<G, DepthCase::DepthOnlyTestWrite>();
    }
    RegisterSpanGroup(G, spans);
}

// Calls one<G>() for every group of the list that Takes accepts.
template <bool (*Takes)(const SpanGroupAxes&), class One>
void ForTakenGroups(One&& one) {
    ForEachIndex<static_cast<size_t>(kSpanGroupCount)>([&one]<size_t K>(std::integral_constant<size_t, K>) {
        constexpr SpanGroup group = static_cast<SpanGroup>(K);
        if constexpr (Takes(SpanGroupAxesOf(group))) one.template operator()<group>();
    });
}

// Registers every group of the list that Takes accepts.
template <bool (*Takes)(const SpanGroupAxes&), template <SpanAxes> class PixelsOf,
          template <SpanAxes> class SimdPixelsOf = NoSimdPixels>
void RegisterTexturedGroups() {
    ForTakenGroups<Takes>([]<SpanGroup G>() { RegisterTexturedGroup<G, PixelsOf, SimdPixelsOf>(); });
}

// Registers the depth-only pair of every group of the list that Takes
// accepts and that owns one, and nothing else: for a family whose pairs
// are built before the colour members of every group that hands them out.
template <bool (*Takes)(const SpanGroupAxes&)>
void RegisterTexturedDepthPairs() {
    ForTakenGroups<Takes>([]<SpanGroup G>() {
        if constexpr (OwnsDepthPair(G))
            RegisterSpanGroupDepthPair(G, TexturedDepthOnly<G, DepthCase::DepthOnlyWrite>(),
                                       TexturedDepthOnly<G, DepthCase::DepthOnlyTestWrite>());
    });
}
