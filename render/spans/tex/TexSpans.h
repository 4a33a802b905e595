// The texture span family: the spans of TextureRasterizer, which draw a
// 32-bit texture's colour (or, for an 8-bit texture, its transparency over
// the flat colour) with no colour interpolation. Its groups are the Tex32
// and Tex8 lines of the group list (SpanGroups.h).
//
// The members are made in instantiation units, one per kind of kernel:
// TexSpansDepthOnly.cpp (the depth-only pairs, which read no texture),
// TexSpansPoint.cpp (the point-sampled groups without texel alpha),
// TexSpansBilinear.cpp (the plain path's bilinear groups without texel
// alpha) and TexSpansBilinearMmx.cpp (the MMX path's, with a portable and
// an SSE2 body each); the TexAlpha and mask groups are in TexAlphaSpans.h.
#pragma once

#include "render/raster/SpanGroups.h"

// The units' registration calls (SpanFamilies.cpp makes them).
void RegisterTexSpansDepthOnly();
void RegisterTexSpansPoint();
void RegisterTexSpansBilinear();
void RegisterTexSpansBilinearMmx();

constexpr bool IsTexGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::Tex32 || a.family == SpanFamily::Tex8;
}
constexpr bool IsTexPointGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::Tex32 && a.filter == SpanFilter::Point && !a.texAlpha;
}
constexpr bool IsTexBilinearGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::Tex32 && a.filter == SpanFilter::Bilinear && !a.texAlpha;
}
constexpr bool IsTexBilinearPlainGroup(const SpanGroupAxes& a) { return IsTexBilinearGroup(a) && !a.mmx; }
constexpr bool IsTexBilinearMmxGroup(const SpanGroupAxes& a) { return IsTexBilinearGroup(a) && a.mmx; }
