// The 54 span selectors of the textured choosers, one per span group
// (three for the LitTex 32-bit plain affine point group, one per set), all
// made from the group list (SpanGroups.h). A selector picks the span of
// its group that matches the raster flags and the opacity:
// - colour cases 2, 6, 10, 14: the group's span of the set and case (the
//   Blend span for the Opaque set of the TexAlpha and Tex8 groups);
// - depth-only cases 8 and 12: the pair of the group's pair owner;
// - anything else: EmptySpanTextured.
// The selectors do not look at the target: each serves its own target.
//
// The set selectors SelectLitTexSpansTo32AffinePointScreenDoor, ...Blend
// and ...Opaque take the flags from their caller, which has chosen the set
// and cleared the screen-door bit (and the depth bits without a depth
// buffer); any value other than 2, 6, 8, 10, 12, 14 gives
// EmptySpanTextured.
#pragma once

#include <span>

#include "render/raster/SpanGroups.h"

#define VORIZ_DECLARE_SELECTOR_One(selector) SpanFunction selector(RasterContext* context);
#define VORIZ_DECLARE_SELECTOR_BySet(selector)                               \
    SpanFunction selector##ScreenDoor(RasterContext* context, uint32_t flags); \
    SpanFunction selector##Blend(RasterContext* context, uint32_t flags);      \
    SpanFunction selector##Opaque(RasterContext* context, uint32_t flags);
#define VORIZ_DECLARE_SELECTOR(family, target, path, stepping, filter, addressing, alpha, selectors) \
    VORIZ_DECLARE_SELECTOR_##selectors(Select##family##Spans##target##path##stepping##filter##addressing##alpha)
VORIZ_SPAN_GROUPS(VORIZ_DECLARE_SELECTOR)
#undef VORIZ_DECLARE_SELECTOR
#undef VORIZ_DECLARE_SELECTOR_BySet
#undef VORIZ_DECLARE_SELECTOR_One

// One row per selector, in the order of the group list: its name, its
// group, and either the selector or (for the set selectors) the set and
// the set selector.
struct SpanSelectorEntry {
    const char* name;
    SpanGroup group;
    SpanSelector select;           // null for a set selector
    FlagsSpanSelector selectInSet;  // null otherwise
    SpanSet set;
};
inline constexpr int32_t kSpanSelectorCount = 54;
std::span<const SpanSelectorEntry> SpanSelectorTable();
