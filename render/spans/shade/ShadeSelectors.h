// The 31 span selectors of the shade-table rasteriser. Each picks, for the
// raster flags, the opacity and the depth buffer at the time of choosing,
// the span of its group:
// - a selector without a target token serves both targets: 16 or 32 bits
//   pick the half of the group, any other depth gives EmptySpanShaded; a
//   selector with a target token does not look at the target;
// - the set and case come from ChooseSetAndCase (ScreenDoor, Blend or
//   Opaque; cases 2, 6, 10, 14 draw colour);
// - depth-only cases 8 and 12 take a pair that depends on the path and
//   filter only: Mmx Bilinear the Tex32 MmxPerspBilinearWrap pair, Mmx
//   Point the BumpShadeTex MmxAffinePoint pair, plain Bilinear the Tex32
//   PerspBilinearWrap pair, plain Point the Tex32 PerspPointTexAlpha pair,
//   each of the target's depth;
// - any other flags give EmptySpanShaded.
// The colour spans are rows of the shade span table found by the
// selector's axes: a Shade group takes the untextured rows of its target,
// path and filter; a ShadeTex group the shade-textured rows (IsShadeTexRow)
// and a BumpShadeTex group its family's colour rows, both also by
// stepping. A group whose rows the table lacks answers EmptySpanShaded.
#pragma once

#include <cstdint>
#include <span>

#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

// X(family, target, path, projection, filter); target empty for the
// two-target selectors.
// clang-format off
#define VORIZ_SHADE_SELECTORS(X) \
    X(BumpShadeTex,     , Mmx, Affine, Bilinear) \
    X(BumpShadeTex,     , Mmx, Affine, Point) \
    X(ShadeTex,         , Mmx, Affine, Point) \
    X(BumpShadeTex,     ,    , Affine, Bilinear) \
    X(BumpShadeTex,     ,    , Affine, Point) \
    X(ShadeTex,         ,    , Persp,  Point) \
    X(ShadeTex,         ,    , Affine, Point) \
    X(ShadeTex,         , Mmx, Affine, Bilinear) \
    X(ShadeTex,         ,    , Affine, Bilinear) \
    X(BumpShadeTex, To32, Mmx, Persp,  Bilinear) \
    X(BumpShadeTex, To16, Mmx, Persp,  Bilinear) \
    X(BumpShadeTex, To32, Mmx, Persp,  Point) \
    X(BumpShadeTex, To16, Mmx, Persp,  Point) \
    X(Shade,        To32, Mmx,       , Point) \
    X(Shade,        To16, Mmx,       , Point) \
    X(ShadeTex,     To32, Mmx, Persp,  Point) \
    X(ShadeTex,     To16, Mmx, Persp,  Point) \
    X(BumpShadeTex, To32,    , Persp,  Bilinear) \
    X(BumpShadeTex, To16,    , Persp,  Bilinear) \
    X(BumpShadeTex, To32,    , Persp,  Point) \
    X(BumpShadeTex, To16,    , Persp,  Point) \
    X(Shade,        To32,    ,       , Point) \
    X(Shade,        To16,    ,       , Point) \
    X(Shade,        To32, Mmx,       , Bilinear) \
    X(Shade,        To16, Mmx,       , Bilinear) \
    X(ShadeTex,     To32, Mmx, Persp,  Bilinear) \
    X(ShadeTex,     To16, Mmx, Persp,  Bilinear) \
    X(Shade,        To32,    ,       , Bilinear) \
    X(Shade,        To16,    ,       , Bilinear) \
    X(ShadeTex,     To32,    , Persp,  Bilinear) \
    X(ShadeTex,     To16,    , Persp,  Bilinear)
// clang-format on

#define VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter) \
    Select##family##Spans##target##path##projection##filter
#define VORIZ_DECLARE_SHADE_SELECTOR(family, target, path, projection, filter) \
    SpanFunction VORIZ_SHADE_SELECTOR_NAME(family, target, path, projection, filter)(RasterContext * context);
VORIZ_SHADE_SELECTORS(VORIZ_DECLARE_SHADE_SELECTOR)
#undef VORIZ_DECLARE_SHADE_SELECTOR

// The axes of a selector: bits 0 for a two-target one.
enum class ShadeSelectorFamily : uint8_t { Shade, ShadeTex, BumpShadeTex };
struct ShadeSelectorKey {
    ShadeSelectorFamily family = ShadeSelectorFamily::Shade;
    int32_t bits = 0;
    bool mmx = false;
    bool perspective = false;  // Persp token; the Shade groups have none
    SpanFilter filter = SpanFilter::Point;
};

// The selection routine that every selector runs with its key.
SpanFunction SelectShadeSpan(const RasterContext& context, const ShadeSelectorKey& key);

struct ShadeSelectorEntry {
    const char* name;
    SpanSelector select;
    ShadeSelectorKey key;
};
// The 31 selectors in list order.
std::span<const ShadeSelectorEntry> ShadeSelectorTable();
