// The groups of textured span functions that the textured choosers pick
// from, and the one routine that picks a span within a group.
//
// A group is named by its tokens: family (LitTex, Tex32, Tex8), "Span",
// target (To32, To16), path (Mmx or nothing), stepping (Persp, Affine),
// filter (Bilinear, Point; nothing for Tex8), addressing (Clamp, Wrap; only
// with Bilinear, not with TexAlpha), alpha (TexAlpha or nothing). A span's
// name is its group's name, then the set (Opaque, Blend, ScreenDoor) and
// the case (NoDepth, ZTest, ZWrite, ZTestWrite); a depth-only span's name
// is its group's name and DepthOnlyWrite or DepthOnlyTestWrite.
//
// Each group holds its twelve colour spans by set and case, except:
// - the TexAlpha and Tex8 groups have no Opaque spans: their Blend spans
//   handle opacity 256 as well and serve the Opaque set;
// - only the perspective groups own a depth-only pair; an Affine group uses
//   the pair of its Persp group, and the Tex32 point groups without
//   TexAlpha use the pair of the Tex32 PerspPointTexAlpha group of their
//   target.
//
// VORIZ_SPAN_GROUPS is the one list of the 52 groups. X(family, target,
// path, stepping, filter, addressing, alpha, selectors) is given empty
// arguments for absent tokens; selectors is One for a group with one
// selector (Select + family + "Spans" + the other tokens) and BySet for the
// LitTex 32-bit plain affine point group, which has one selector per set
// (the same name, then the set). From the list come the SpanGroup values,
// the selectors (SpanSelectors.h) and the rows of the table of named spans.
//
// The rows live in the renderer's state record. Every row is
// EmptySpanTextured until a span family registers its groups
// (RegisterSpanGroup); the render context makes the families' registration
// calls when it is built, and tests register their own spans.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

// clang-format off
#define VORIZ_SPAN_GROUPS(X) \
    X(LitTex, To32, Mmx, Persp,  Bilinear, Clamp, , One) \
    X(LitTex, To32, Mmx, Affine, Bilinear, Clamp, , One) \
    X(LitTex, To32, Mmx, Persp,  Bilinear, Wrap,  , One) \
    X(LitTex, To32, Mmx, Affine, Bilinear, Wrap,  , One) \
    X(LitTex, To32, Mmx, Persp,  Point,    ,      , One) \
    X(LitTex, To32, Mmx, Affine, Point,    ,      , One) \
    X(LitTex, To32,    , Persp,  Bilinear, Clamp, , One) \
    X(LitTex, To32,    , Affine, Bilinear, Clamp, , One) \
    X(LitTex, To32,    , Persp,  Bilinear, Wrap,  , One) \
    X(LitTex, To32,    , Affine, Bilinear, Wrap,  , One) \
    X(LitTex, To32,    , Persp,  Point,    ,      , One) \
    X(LitTex, To32,    , Affine, Point,    ,      , BySet) \
    X(LitTex, To16,    , Persp,  Bilinear, Clamp, , One) \
    X(LitTex, To16,    , Affine, Bilinear, Clamp, , One) \
    X(LitTex, To16, Mmx, Persp,  Bilinear, Wrap,  , One) \
    X(LitTex, To16, Mmx, Affine, Bilinear, Wrap,  , One) \
    X(LitTex, To16, Mmx, Persp,  Point,    ,      , One) \
    X(LitTex, To16, Mmx, Affine, Point,    ,      , One) \
    X(LitTex, To16,    , Persp,  Bilinear, Wrap,  , One) \
    X(LitTex, To16,    , Affine, Bilinear, Wrap,  , One) \
    X(LitTex, To16,    , Persp,  Point,    ,      , One) \
    X(LitTex, To16,    , Affine, Point,    ,      , One) \
    X(Tex32,  To32, Mmx, Persp,  Bilinear, Clamp, , One) \
    X(Tex32,  To32, Mmx, Affine, Bilinear, Clamp, , One) \
    X(Tex32,  To16,    , Persp,  Bilinear, Clamp, , One) \
    X(Tex32,  To16,    , Affine, Bilinear, Clamp, , One) \
    X(Tex32,  To32, Mmx, Persp,  Bilinear, Wrap,  , One) \
    X(Tex32,  To16, Mmx, Persp,  Bilinear, Wrap,  , One) \
    X(Tex32,  To32, Mmx, Affine, Bilinear, Wrap,  , One) \
    X(Tex32,  To16, Mmx, Affine, Bilinear, Wrap,  , One) \
    X(Tex32,  To32,    , Persp,  Bilinear, , TexAlpha, One) \
    X(Tex32,  To16,    , Persp,  Bilinear, , TexAlpha, One) \
    X(Tex32,  To32,    , Affine, Bilinear, , TexAlpha, One) \
    X(Tex32,  To16,    , Affine, Bilinear, , TexAlpha, One) \
    X(Tex32,  To32,    , Persp,  Bilinear, Clamp, , One) \
    X(Tex32,  To32,    , Affine, Bilinear, Clamp, , One) \
    X(Tex32,  To32,    , Persp,  Bilinear, Wrap,  , One) \
    X(Tex32,  To16,    , Persp,  Bilinear, Wrap,  , One) \
    X(Tex32,  To32,    , Affine, Bilinear, Wrap,  , One) \
    X(Tex32,  To16,    , Affine, Bilinear, Wrap,  , One) \
    X(Tex32,  To32,    , Persp,  Point,    , TexAlpha, One) \
    X(Tex32,  To16,    , Persp,  Point,    , TexAlpha, One) \
    X(Tex32,  To32,    , Affine, Point,    , TexAlpha, One) \
    X(Tex32,  To16,    , Affine, Point,    , TexAlpha, One) \
    X(Tex32,  To32,    , Persp,  Point,    ,      , One) \
    X(Tex32,  To16,    , Persp,  Point,    ,      , One) \
    X(Tex32,  To32,    , Affine, Point,    ,      , One) \
    X(Tex32,  To16,    , Affine, Point,    ,      , One) \
    X(Tex8,   To32,    , Persp,  ,         ,      , One) \
    X(Tex8,   To16,    , Persp,  ,         ,      , One) \
    X(Tex8,   To32,    , Affine, ,         ,      , One) \
    X(Tex8,   To16,    , Affine, ,         ,      , One)
// clang-format on

// The group's identifier and its name as a string.
#define VORIZ_SPAN_GROUP_ID(family, target, path, stepping, filter, addressing, alpha) \
    family##Span##target##path##stepping##filter##addressing##alpha
#define VORIZ_SPAN_GROUP_NAME(family, target, path, stepping, filter, addressing, alpha) \
    #family "Span" #target #path #stepping #filter #addressing #alpha

#define VORIZ_SPAN_GROUP_ENUMERATOR(family, target, path, stepping, filter, addressing, alpha, selectors) \
    VORIZ_SPAN_GROUP_ID(family, target, path, stepping, filter, addressing, alpha),
enum class SpanGroup : uint8_t { VORIZ_SPAN_GROUPS(VORIZ_SPAN_GROUP_ENUMERATOR) };
#undef VORIZ_SPAN_GROUP_ENUMERATOR

#define VORIZ_SPAN_GROUP_COUNT_ONE(family, target, path, stepping, filter, addressing, alpha, selectors) +1
inline constexpr int32_t kSpanGroupCount = 0 VORIZ_SPAN_GROUPS(VORIZ_SPAN_GROUP_COUNT_ONE);
#undef VORIZ_SPAN_GROUP_COUNT_ONE

struct SpanGroupAxes : SpanGroupKey {
    std::string_view name;
};

namespace span_group_detail {

constexpr int32_t BitsOf(std::string_view target) { return target == "To32" ? 32 : 16; }
constexpr SpanFilter FilterOf(std::string_view filter) {
    return filter == "Bilinear" ? SpanFilter::Bilinear : filter == "Point" ? SpanFilter::Point : SpanFilter::None;
}
constexpr SpanAddressing AddressingOf(std::string_view addressing) {
    return addressing == "Clamp" ? SpanAddressing::Clamp
           : addressing == "Wrap" ? SpanAddressing::Wrap
                                  : SpanAddressing::None;
}

#define VORIZ_SPAN_GROUP_AXES(family, target, path, stepping, filter, addressing, alpha, selectors)            \
    SpanGroupAxes{{SpanFamily::family, BitsOf(#target), std::string_view(#path) == "Mmx",                     \
                   std::string_view(#stepping) == "Persp", FilterOf(#filter), AddressingOf(#addressing),     \
                   std::string_view(#alpha) == "TexAlpha"},                                                   \
                  VORIZ_SPAN_GROUP_NAME(family, target, path, stepping, filter, addressing, alpha)},
inline constexpr SpanGroupAxes kAxes[kSpanGroupCount] = {VORIZ_SPAN_GROUPS(VORIZ_SPAN_GROUP_AXES)};
#undef VORIZ_SPAN_GROUP_AXES

}  // namespace span_group_detail

constexpr const SpanGroupAxes& SpanGroupAxesOf(SpanGroup group) {
    return span_group_detail::kAxes[static_cast<int32_t>(group)];
}

// The TexAlpha and Tex8 groups draw the Opaque set with their Blend spans.
constexpr bool OpaqueDrawsWithBlend(SpanGroup group) {
    const SpanGroupAxes& a = SpanGroupAxesOf(group);
    return a.texAlpha || a.family == SpanFamily::Tex8;
}

// The group whose depth-only pair serves group: the group itself when it
// is a perspective group with its own pair, else the perspective group of
// the same axes (for Tex32 point groups without TexAlpha, the
// PerspPointTexAlpha group of the same target). kSpanGroupCount when there
// is none (no group of the list).
constexpr int32_t DepthPairGroupIndex(SpanGroup group) {
    const SpanGroupAxes& a = SpanGroupAxesOf(group);
    const bool borrowsAlpha = a.family == SpanFamily::Tex32 && a.filter == SpanFilter::Point && !a.texAlpha;
    if (a.perspective && !borrowsAlpha) return static_cast<int32_t>(group);
    for (int32_t i = 0; i < kSpanGroupCount; ++i) {
        const SpanGroupAxes& b = span_group_detail::kAxes[i];
        if (b.family == a.family && b.bits == a.bits && b.mmx == a.mmx && b.perspective && b.filter == a.filter &&
            b.addressing == a.addressing && b.texAlpha == (a.texAlpha || borrowsAlpha))
            return i;
    }
    return kSpanGroupCount;
}
constexpr SpanGroup DepthPairGroup(SpanGroup group) { return static_cast<SpanGroup>(DepthPairGroupIndex(group)); }
constexpr bool OwnsDepthPair(SpanGroup group) { return DepthPairGroupIndex(group) == static_cast<int32_t>(group); }

// The axes of the span of a group in a set and case; a depth-only case
// gives the axes of the pair owner's span (set Opaque).
constexpr SpanAxes SpanAxesOf(SpanGroup group, SpanSet set, DepthCase depthCase) {
    const bool depthOnly = !WritesColor(depthCase);
    const SpanGroupKey& key = SpanGroupAxesOf(depthOnly ? DepthPairGroup(group) : group);
    return SpanAxes{key, depthOnly ? SpanSet::Opaque : set, depthCase};
}

// The number of named spans of a group: twelve colour spans (eight
// without Opaque ones), and two depth-only spans when it owns the pair.
constexpr int32_t SpanGroupColorRows(SpanGroup group) {
    return (OpaqueDrawsWithBlend(group) ? kSpanSetCount - 1 : kSpanSetCount) * kColorCaseCount;
}
constexpr int32_t SpanGroupRows(SpanGroup group) { return SpanGroupColorRows(group) + (OwnsDepthPair(group) ? 2 : 0); }

namespace span_group_detail {

struct Layout {
    int32_t first[kSpanGroupCount + 1] = {};
};
constexpr Layout MakeLayout() {
    Layout layout;
    for (int32_t i = 0; i < kSpanGroupCount; ++i)
        layout.first[i + 1] = layout.first[i] + SpanGroupRows(static_cast<SpanGroup>(i));
    return layout;
}
inline constexpr Layout kLayout = MakeLayout();

constexpr bool EveryGroupHasItsPair() {
    for (int32_t i = 0; i < kSpanGroupCount; ++i)
        if (DepthPairGroupIndex(static_cast<SpanGroup>(i)) >= kSpanGroupCount) return false;
    return true;
}
static_assert(EveryGroupHasItsPair(), "every group finds the perspective group whose depth-only pair it uses");

}  // namespace span_group_detail

// The rows of all groups, then EmptySpanTextured and EmptySpanBadTexture.
inline constexpr int32_t kGroupSpanRows = span_group_detail::kLayout.first[kSpanGroupCount];
inline constexpr int32_t kTexturedSpanRows = kGroupSpanRows + 2;
constexpr int32_t SpanGroupFirstRow(SpanGroup group) {
    return span_group_detail::kLayout.first[static_cast<int32_t>(group)];
}

// Returns endRow and touches nothing: no span applies (an unlisted flag
// combination, a target the class does not draw, or a group not yet
// registered).
int32_t EmptySpanTextured(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow);
// Returns endRow and touches nothing: the texture's depth is one the class
// does not draw.
int32_t EmptySpanBadTexture(RasterContext* context, uint32_t edgeA, uint32_t edgeB, int32_t firstRow,
                            int32_t endRow);

// The named spans of the groups with the spans now registered: each row
// holds its axes, its bodies and the body in use.
class SpanGroupTables {
public:
    SpanGroupTables();
    std::span<const SpanEntry> Rows() const { return rows_; }
    // Registers a row's bodies (a null portable body is EmptySpanTextured)
    // and takes the SSE2 one when there is one, unless portableOnly.
    void Set(int32_t row, SpanFunction portable, SpanFunction simd, bool portableOnly);
    SpanFunction At(int32_t row) const { return rows_[static_cast<size_t>(row)].span; }
    // Every row takes its SSE2 body where it has one, or its portable body
    // throughout.
    void ChooseBodies(bool portableOnly);

private:
    SpanEntry rows_[kTexturedSpanRows];
};

// A family's spans of one group. color is indexed by set and case; its
// Opaque row is not read for a group whose Opaque set draws with the Blend
// spans, and depthOnly (DepthOnlyWrite, DepthOnlyTestWrite) only for a
// group that owns its pair. colorSimd holds the SSE2 bodies of an MMX-path
// group beside the portable ones (null where a member has none). A null
// portable span registers EmptySpanTextured.
struct SpanGroupSpans {
    SpanFunction color[kSpanSetCount][kColorCaseCount] = {};
    SpanFunction colorSimd[kSpanSetCount][kColorCaseCount] = {};
    SpanFunction depthOnly[2] = {};
};
void RegisterSpanGroup(SpanGroup group, const SpanGroupSpans& spans);
// Registers only the depth-only pair of a group that owns one (its colour
// rows are left as they are): for a family whose pairs come before the
// colour members of every group that hands them out. Nothing for a group
// without a pair of its own.
void RegisterSpanGroupDepthPair(SpanGroup group, SpanFunction depthOnlyWrite, SpanFunction depthOnlyTestWrite);

// The table of named spans of the textured groups (the current
// registration), ending with EmptySpanTextured and EmptySpanBadTexture.
std::span<const SpanEntry> TexturedSpanTable();

// The row for a group, set and case: the Blend row for the Opaque set of a
// group that has no Opaque spans; the depth-only pair of the group's pair
// owner for the depth-only cases.
int32_t SpanGroupRow(SpanGroup group, SpanSet set, DepthCase depthCase);

// The choosing steps of the raster context for a group: the set from the
// opacity and the flags (depth bits dropped without a depth buffer), the
// case from the flags; EmptySpanTextured for any other flags.
SpanFunction SelectGroupSpan(SpanGroup group, const RasterContext& context);
// The same in one given set, the flags already reduced by the caller (no
// screen-door bit; no depth bits without a depth buffer).
SpanFunction SelectGroupSpanInSet(SpanGroup group, SpanSet set, uint32_t flags);
