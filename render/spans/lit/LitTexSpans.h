// The lit-texture span family: the spans of TrueColorTextureRasterizer,
// which modulate a 32-bit texture by interpolated colour. Its groups are
// the LitTex lines of the group list (SpanGroups.h); each perspective group
// owns a depth-only pair that its affine partner hands out too.
//
// The members are made in three instantiation units: LitTexSpansPlain.cpp
// (the groups without the Mmx token, among them the 16-bit bilinear clamp
// groups that serve both paths), LitTexSpansMmx.cpp (the affine Mmx
// groups) and LitTexSpansMmxPersp.cpp (the perspective Mmx groups, with
// the depth-only pairs they own). The Mmx members have a portable and an
// SSE2 body each, from one template (LitTexLanePixels.h).
#pragma once

#include "render/raster/SpanGroups.h"

// The units' registration calls (SpanFamilies.cpp makes them).
void RegisterLitTexSpansPlain();
void RegisterLitTexSpansMmx();
void RegisterLitTexSpansMmxPersp();

constexpr bool IsLitTexPlainGroup(const SpanGroupAxes& a) { return a.family == SpanFamily::LitTex && !a.mmx; }
constexpr bool IsLitTexMmxAffineGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::LitTex && a.mmx && !a.perspective;
}
constexpr bool IsLitTexMmxPerspGroup(const SpanGroupAxes& a) {
    return a.family == SpanFamily::LitTex && a.mmx && a.perspective;
}
