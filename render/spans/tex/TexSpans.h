// The texture span family: the spans of TextureRasterizer, which draw a
// 32-bit texture's colour (or, for an 8-bit texture, its transparency over
// the flat colour) with no colour interpolation. Its 30 groups are the
// Tex32 and Tex8 lines of the group list (SpanGroups.h), 13 of them owning
// a depth-only pair that their partners hand out too.
//
// The members are made in instantiation units, one per kind of kernel:
// TexSpansDepthOnly.cpp (the 13 depth-only pairs, which read no texture)
// and TexSpansPoint.cpp (the point-sampled groups without texel alpha,
// affine and perspective, 48 colour members), TexSpansBilinear.cpp (the
// plain path's bilinear groups without texel alpha, clamped and wrapped,
// 72 colour members) and TexSpansBilinearMmx.cpp (the MMX path's, 96
// colour members with a portable and an SSE2 body each). The other
// groups' colour members stay EmptySpanTextured until their kernels join.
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
