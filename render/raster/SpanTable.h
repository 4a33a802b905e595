// The rows of a span family's table: every named span of a family is one
// instantiation of its frame template, listed once in the family's table,
// which feeds its chooser, the tests and the benchmarks. A row is a record
// so that families may give it more columns; there is one table per family.
#pragma once

#include <cstdint>
#include <span>

#include "render/raster/RasterContext.h"
#include "render/raster/SpanContract.h"

enum class SpanFamily : uint8_t { LitTex, Tex32, Tex8, Shade, BumpShadeTex };
enum class SpanFilter : uint8_t { None, Bilinear, Point };
enum class SpanAddressing : uint8_t { None, Clamp, Wrap };

// The axes of a textured span group: family, target bits, path, stepping,
// filter, addressing, texel alpha.
struct SpanGroupKey {
    SpanFamily family = SpanFamily::LitTex;
    int32_t bits = 32;
    bool mmx = false;
    bool perspective = false;
    SpanFilter filter = SpanFilter::None;
    SpanAddressing addressing = SpanAddressing::None;
    bool texAlpha = false;
};
// The axes of a textured span: its group's, then its set and case (a
// depth-only span is Opaque). The frame templates take the record as a
// template argument, so every named span is one instantiation.
struct SpanAxes : SpanGroupKey {
    SpanSet set = SpanSet::Opaque;
    DepthCase depthCase = DepthCase::NoDepth;
};

// A row: the span's name and the function a chooser hands out. The
// textured rows add the span's axes and its bodies: the portable one, and
// beside it an SSE2 one on the MMX path; span is the body registration
// chose (SpanGroups.h). The flat and Gouraud rows leave those columns out.
struct SpanEntry {
    const char* name;
    SpanFunction span;
    SpanAxes axes = {};
    SpanFunction portable = nullptr;
    SpanFunction simd = nullptr;
};

// The row of a table holding span, or null (for tests and tools; choosers
// index their tables directly).
const SpanEntry* FindSpanEntry(std::span<const SpanEntry> table, SpanFunction span);
// The row with that name, or null.
const SpanEntry* FindSpanEntry(std::span<const SpanEntry> table, const char* name);

// The colour rows of a family come in the order target, set (Opaque,
// Blend, ScreenDoor), case (NoDepth, ZTest, ZWrite, ZTestWrite); one line
// of a family's list names the axes of one span, and the same line makes
// its function and its row.
#define VORIZ_SPAN_CASES(X, family, bits, set) \
    X(family, bits, set, NoDepth) X(family, bits, set, ZTest) X(family, bits, set, ZWrite) X(family, bits, set, ZTestWrite)
#define VORIZ_SPAN_SETS(X, family, bits) \
    VORIZ_SPAN_CASES(X, family, bits, Opaque) VORIZ_SPAN_CASES(X, family, bits, Blend) VORIZ_SPAN_CASES(X, family, bits, ScreenDoor)
// A row from its axes: the name is the family, "To", the target bits, the
// set and the case; the function the family's template for those axes.
#define VORIZ_SPAN_ROW(family, bits, set, depth) \
    {#family "To" #bits #set #depth, &family<Target##bits, SpanSet::set, DepthCase::depth>},
// A depth-only row: its name leaves the set out (it is always Opaque).
#define VORIZ_DEPTH_ONLY_ROW(family, bits, depth) \
    {#family "To" #bits #depth, &family<Target##bits, SpanSet::Opaque, DepthCase::depth>},
