// The texture members whose texels weigh their own blend (TexAlphaPixels.h):
// the TexAlpha groups (point-sampled and bilinear) and the Tex8 mask
// groups, in three instantiation units: TexSpansAlphaPoint.cpp,
// TexSpansAlphaBilinear.cpp and TexSpansMask.cpp.
#pragma once

#include "render/raster/SpanGroups.h"

void RegisterTexSpansAlphaPoint();
void RegisterTexSpansAlphaBilinear();
void RegisterTexSpansMask();

constexpr bool IsTexAlphaPointGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::Tex32 && a.filter == SpanFilter::Point && a.texAlpha;
}
constexpr bool IsTexAlphaBilinearGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::Tex32 && a.filter == SpanFilter::Bilinear && a.texAlpha;
}
constexpr bool IsTexMaskGroup(const SpanGroupAxes& a) { return a.family == SpanFamily::Tex8; }
