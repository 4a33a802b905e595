// The table of named spans of the shade-table rasteriser: its untextured
// shade spans, its shade-textured spans of the plain path and the
// depth-only pair of each target of its MMX point configurations. The
// chooser's groups name their members from it; the tests and the
// benchmark read it.
//
// The untextured spans come in four groups of names per target (the
// VORIZ_SHADE_SPAN_GROUPS list: ShadeSpanTo32MmxPoint, ShadeSpanTo32Point,
// ShadeSpanTo32Bilinear, ShadeSpanTo32MmxBilinear and their To16 twins),
// each with the twelve sets and cases. The four groups of a target draw the
// same pixels: an untextured pixel has no filter, and the MMX members
// compute with the same integer steps. So the table holds 24 functions, one
// per target, set and case, and the four rows of each hold the same one.
// Each pixel (ShadeFrame.h): the dithered entry of the shade table at s and
// t through the modulation tables on the material colour's rows (shadeRow32
// or shadeRow16), then the set and the case of the textured frame.
//
// The depth-only spans BumpShadeTexSpanTo32MmxAffinePointDepthOnlyWrite,
// ...DepthOnlyTestWrite and their To16 twins write the depth plane only
// (the test-and-write one where the stored depth is at most the new one);
// each name has a function of its own.
//
// The shade-textured spans (VORIZ_SHADE_TEX_SPAN_GROUPS: ShadeTexSpanTo32
// AffinePoint, ...AffineBilinear, ...PerspPoint, ...PerspBilinear and their
// To16 twins, each with the twelve sets and cases) take the texel's top
// five bits per channel as the rows in place of the material colour's; the
// texture always wraps. Each name has a function of its own.
//
// The shade-textured spans of the MMX path (VORIZ_SHADE_TEX_MMX_SPAN_GROUPS:
// ShadeTexSpanTo32MmxPerspPoint, ...MmxAffinePoint, ...MmxAffineBilinear,
// ...MmxPerspBilinear and their To16 twins) step in single precision and
// filter with 8-bit weights; the 32-bit ones put the texel through the
// packed shade combine (ShadeCombine.h) with a portable and an SSE2 body,
// the 16-bit ones take its top five bits as the rows, one body each.
//
// Rows: the groups in list order, each with its colour rows in the order
// of SpanTable.h (set Opaque, Blend, ScreenDoor; case NoDepth, ZTest,
// ZWrite, ZTestWrite); then the shade-textured groups likewise; then the
// MMX path's shade-textured groups likewise; then the four depth-only rows
// (32-bit write, test-and-write, 16-bit write, test-and-write); then
// EmptySpanShaded. Every row is EmptySpanShaded until
// RegisterShadeSpans (and, for the shade-textured rows, RegisterShadeTexSpans)
// fills it (the render context makes the calls through RegisterSpanFamilies).
//
// The bump-mapped shade-textured groups (VORIZ_BUMP_SHADE_TEX_SPAN_GROUPS:
// BumpShadeTexSpanTo32MmxPerspBilinear and the rest, each with the twelve
// sets and cases) stand after the shade-textured groups, their rows in the
// same order; RegisterBumpShadeTexSpans fills them (BumpShadeTexPixels.h),
// the MMX path's 32-bit members with an SSE2 body beside the portable one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

// X(target, path, filter) for each group of untextured names.
// clang-format off
#define VORIZ_SHADE_SPAN_GROUPS(X) \
    X(To32, Mmx, Point) \
    X(To16, Mmx, Point) \
    X(To32,    , Point) \
    X(To16,    , Point) \
    X(To32,    , Bilinear) \
    X(To16,    , Bilinear) \
    X(To32, Mmx, Bilinear) \
    X(To16, Mmx, Bilinear)
// clang-format on

// X(target, stepping, filter) for each group of shade-textured names
// (ShadeTexSpans.cpp).
// clang-format off
#define VORIZ_SHADE_TEX_SPAN_GROUPS(X) \
    X(To32, Affine, Point) \
    X(To16, Affine, Point) \
    X(To32, Affine, Bilinear) \
    X(To16, Affine, Bilinear) \
    X(To32, Persp, Point) \
    X(To16, Persp, Point) \
    X(To32, Persp, Bilinear) \
    X(To16, Persp, Bilinear)
// clang-format on

// X(target, path, stepping, filter) for each group of bump-mapped
// shade-textured names (BumpShadeTexSpans*.cpp, BumpShadeTexPixels.h).
// clang-format off
#define VORIZ_BUMP_SHADE_TEX_SPAN_GROUPS(X) \
    X(To32, Mmx, Persp,  Bilinear) \
    X(To16, Mmx, Persp,  Bilinear) \
    X(To32, Mmx, Affine, Bilinear) \
    X(To16, Mmx, Affine, Bilinear) \
    X(To32, Mmx, Persp,  Point) \
    X(To16, Mmx, Persp,  Point) \
    X(To32, Mmx, Affine, Point) \
    X(To16, Mmx, Affine, Point) \
    X(To32,    , Persp,  Bilinear) \
    X(To16,    , Persp,  Bilinear) \
    X(To32,    , Affine, Bilinear) \
    X(To16,    , Affine, Bilinear) \
    X(To32,    , Persp,  Point) \
    X(To16,    , Persp,  Point) \
    X(To32,    , Affine, Point) \
    X(To16,    , Affine, Point)
// clang-format on

// X(target, stepping, filter) for each group of shade-textured names of
// the MMX path (ShadeTexSpansMmx*.cpp), the path token leading the
// stepping's.
// clang-format off
#define VORIZ_SHADE_TEX_MMX_SPAN_GROUPS(X) \
    X(To32, MmxPersp, Point) \
    X(To16, MmxPersp, Point) \
    X(To32, MmxAffine, Point) \
    X(To16, MmxAffine, Point) \
    X(To32, MmxAffine, Bilinear) \
    X(To16, MmxAffine, Bilinear) \
    X(To32, MmxPersp, Bilinear) \
    X(To16, MmxPersp, Bilinear)
// clang-format on

// A row's name and axes.
struct ShadeSpanRowKey {
    const char* name = nullptr;
    SpanAxes axes;
};

namespace shade_span_detail {

constexpr SpanAxes Axes(SpanFamily family, std::string_view target, std::string_view path, std::string_view filter,
                        SpanSet set, DepthCase depthCase) {
    SpanAxes a;
    a.family = family;
    a.bits = target == "To32" ? 32 : 16;
    a.mmx = path == "Mmx";
    a.filter = filter == "Bilinear" ? SpanFilter::Bilinear : SpanFilter::Point;
    a.set = set;
    a.depthCase = depthCase;
    return a;
}

#define VORIZ_SHADE_ROW(target, path, filter, set, depth)                                                      \
    ShadeSpanRowKey{"ShadeSpan" #target #path #filter #set #depth,                                           \
                    Axes(SpanFamily::Shade, #target, #path, #filter, SpanSet::set, DepthCase::depth)},
#define VORIZ_SHADE_ROW_CASES(target, path, filter, set)                                                       \
    VORIZ_SHADE_ROW(target, path, filter, set, NoDepth) VORIZ_SHADE_ROW(target, path, filter, set, ZTest)     \
    VORIZ_SHADE_ROW(target, path, filter, set, ZWrite) VORIZ_SHADE_ROW(target, path, filter, set, ZTestWrite)
#define VORIZ_SHADE_ROW_SETS(target, path, filter)                                                             \
    VORIZ_SHADE_ROW_CASES(target, path, filter, Opaque) VORIZ_SHADE_ROW_CASES(target, path, filter, Blend)   \
    VORIZ_SHADE_ROW_CASES(target, path, filter, ScreenDoor)
// A shade-textured row: the texel in place of the material colour, the
// texture always wrapped; a stepping token led by Mmx names the MMX path.
constexpr SpanAxes TexAxes(std::string_view target, std::string_view stepping, std::string_view filter, SpanSet set,
                           DepthCase depthCase) {
    SpanAxes a = Axes(SpanFamily::Shade, target, "", filter, set, depthCase);
    a.perspective = stepping.ends_with("Persp");
    a.mmx = stepping.starts_with("Mmx");
    a.addressing = SpanAddressing::Wrap;
    return a;
}
#define VORIZ_SHADE_TEX_ROW(target, stepping, filter, set, depth)                                              \
    ShadeSpanRowKey{"ShadeTexSpan" #target #stepping #filter #set #depth,                                    \
                    TexAxes(#target, #stepping, #filter, SpanSet::set, DepthCase::depth)},
#define VORIZ_SHADE_TEX_ROW_CASES(target, stepping, filter, set)                                               \
    VORIZ_SHADE_TEX_ROW(target, stepping, filter, set, NoDepth)                                                \
    VORIZ_SHADE_TEX_ROW(target, stepping, filter, set, ZTest)                                                  \
    VORIZ_SHADE_TEX_ROW(target, stepping, filter, set, ZWrite)                                                 \
    VORIZ_SHADE_TEX_ROW(target, stepping, filter, set, ZTestWrite)
#define VORIZ_SHADE_TEX_ROW_SETS(target, stepping, filter)                                                     \
    VORIZ_SHADE_TEX_ROW_CASES(target, stepping, filter, Opaque)                                                \
    VORIZ_SHADE_TEX_ROW_CASES(target, stepping, filter, Blend)                                                 \
    VORIZ_SHADE_TEX_ROW_CASES(target, stepping, filter, ScreenDoor)
// A bump-mapped shade-textured row: the path's own, the texture wrapped.
constexpr SpanAxes BumpTexAxes(std::string_view target, std::string_view path, std::string_view stepping,
                               std::string_view filter, SpanSet set, DepthCase depthCase) {
    SpanAxes a = Axes(SpanFamily::BumpShadeTex, target, path, filter, set, depthCase);
    a.perspective = stepping == "Persp";
    a.addressing = SpanAddressing::Wrap;
    return a;
}
#define VORIZ_BUMP_SHADE_TEX_ROW(target, path, stepping, filter, set, depth)                                   \
    ShadeSpanRowKey{"BumpShadeTexSpan" #target #path #stepping #filter #set #depth,                           \
                    BumpTexAxes(#target, #path, #stepping, #filter, SpanSet::set, DepthCase::depth)},
#define VORIZ_BUMP_SHADE_TEX_ROW_CASES(target, path, stepping, filter, set)                                    \
    VORIZ_BUMP_SHADE_TEX_ROW(target, path, stepping, filter, set, NoDepth)                                     \
    VORIZ_BUMP_SHADE_TEX_ROW(target, path, stepping, filter, set, ZTest)                                       \
    VORIZ_BUMP_SHADE_TEX_ROW(target, path, stepping, filter, set, ZWrite)                                      \
    VORIZ_BUMP_SHADE_TEX_ROW(target, path, stepping, filter, set, ZTestWrite)
#define VORIZ_BUMP_SHADE_TEX_ROW_SETS(target, path, stepping, filter)                                          \
    VORIZ_BUMP_SHADE_TEX_ROW_CASES(target, path, stepping, filter, Opaque)                                     \
    VORIZ_BUMP_SHADE_TEX_ROW_CASES(target, path, stepping, filter, Blend)                                      \
    VORIZ_BUMP_SHADE_TEX_ROW_CASES(target, path, stepping, filter, ScreenDoor)
#define VORIZ_SHADE_DEPTH_ONLY_ROW(target, depth)                                                              \
    ShadeSpanRowKey{"BumpShadeTexSpan" #target "MmxAffinePoint" #depth,                                      \
                    Axes(SpanFamily::BumpShadeTex, #target, "Mmx", "Point", SpanSet::Opaque, DepthCase::depth)},

inline constexpr ShadeSpanRowKey kRows[] = {
    VORIZ_SHADE_SPAN_GROUPS(VORIZ_SHADE_ROW_SETS)
    VORIZ_SHADE_TEX_SPAN_GROUPS(VORIZ_SHADE_TEX_ROW_SETS)
    VORIZ_BUMP_SHADE_TEX_SPAN_GROUPS(VORIZ_BUMP_SHADE_TEX_ROW_SETS)
    VORIZ_SHADE_TEX_MMX_SPAN_GROUPS(VORIZ_SHADE_TEX_ROW_SETS)
    VORIZ_SHADE_DEPTH_ONLY_ROW(To32, DepthOnlyWrite)
    VORIZ_SHADE_DEPTH_ONLY_ROW(To32, DepthOnlyTestWrite)
    VORIZ_SHADE_DEPTH_ONLY_ROW(To16, DepthOnlyWrite)
    VORIZ_SHADE_DEPTH_ONLY_ROW(To16, DepthOnlyTestWrite)
    ShadeSpanRowKey{"EmptySpanShaded", SpanAxes{}},
};

#undef VORIZ_SHADE_ROW
#undef VORIZ_SHADE_ROW_CASES
#undef VORIZ_SHADE_ROW_SETS
#undef VORIZ_SHADE_DEPTH_ONLY_ROW
#undef VORIZ_SHADE_TEX_ROW
#undef VORIZ_SHADE_TEX_ROW_CASES
#undef VORIZ_SHADE_TEX_ROW_SETS
#undef VORIZ_BUMP_SHADE_TEX_ROW
#undef VORIZ_BUMP_SHADE_TEX_ROW_CASES
#undef VORIZ_BUMP_SHADE_TEX_ROW_SETS

}  // namespace shade_span_detail

inline constexpr int32_t kShadeSpanRows = static_cast<int32_t>(std::size(shade_span_detail::kRows));
inline constexpr int32_t kShadeDepthOnlyRow = kShadeSpanRows - 5;
inline constexpr int32_t kShadeEmptyRow = kShadeSpanRows - 1;

constexpr const ShadeSpanRowKey& ShadeSpanRowKeyOf(int32_t row) {
    return shade_span_detail::kRows[static_cast<size_t>(row)];
}

// The rows as registered (in the renderer's state record).
class ShadeSpanTables {
public:
    ShadeSpanTables();
    std::span<const SpanEntry> Rows() const { return rows_; }
    void Set(int32_t row, SpanFunction span);
    // A row with a portable and an SSE2 body (simd may be null): the SSE2
    // one serves unless portableOnly.
    void Set(int32_t row, SpanFunction portable, SpanFunction simd, bool portableOnly);
    void ChooseBodies(bool portableOnly);

private:
    SpanEntry rows_[kShadeSpanRows];
};

// The table of the current registration.
std::span<const SpanEntry> ShadeSpanTable();
// Fills every row with its function (ShadeSpans.cpp).
void RegisterShadeSpans();
// True for a shade-textured row (the texel in place of the material
// colour), which RegisterShadeTexSpans fills.
constexpr bool IsShadeTexRow(const SpanAxes& axes) {
    return axes.family == SpanFamily::Shade && axes.addressing == SpanAddressing::Wrap;
}
// Fills the shade-textured rows (ShadeTexSpans.cpp); after
// RegisterShadeSpans.
void RegisterShadeTexSpans();
// True for a bump-mapped shade-textured colour row, which
// RegisterBumpShadeTexSpans fills.
constexpr bool IsBumpShadeTexRow(const SpanAxes& axes) {
    return axes.family == SpanFamily::BumpShadeTex && axes.addressing == SpanAddressing::Wrap;
}
// Fills the bump-mapped shade-textured rows (BumpShadeTexSpans*.cpp);
// after RegisterShadeSpans.
void RegisterBumpShadeTexSpans();
// True for a shade-textured row of the MMX path, which
// RegisterShadeTexMmxSpans fills.
constexpr bool IsShadeTexMmxRow(const SpanAxes& axes) { return IsShadeTexRow(axes) && axes.mmx; }
// Fills the shade-textured rows of the MMX path (ShadeTexSpansMmx*.cpp);
// after RegisterShadeTexSpans, whose 16-bit affine point functions it
// shares.
void RegisterShadeTexMmxSpans();
