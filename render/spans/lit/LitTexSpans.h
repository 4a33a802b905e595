// The lit-texture span family: the spans of TrueColorTextureRasterizer,
// which modulate a 32-bit texture by interpolated colour. Its 22 groups
// are the LitTex lines of the group list (SpanGroups.h): 264 colour
// members and 11 depth-only pairs, each perspective group owning a pair
// that its affine partner hands out too.
//
// The members are made in two instantiation units, one per path:
// LitTexSpansPlain.cpp (the groups without the Mmx token, among them the
// 16-bit bilinear clamp groups that serve both paths) and
// LitTexSpansMmx.cpp (the Mmx groups, a portable and an SSE2 body each).
// Each unit names its pixel policies in LitTexPixels (portable) and
// LitTexSimdPixels (SSE2); PendingPixels marks a member whose kernel is not
// built yet, which stays EmptySpanTextured.
#pragma once

#include "render/raster/SpanGroups.h"

// The two units' registration calls (SpanFamilies.cpp makes them).
void RegisterLitTexSpansPlain();
void RegisterLitTexSpansMmx();

constexpr bool IsLitTexPlainGroup(const SpanGroupAxes& a) { return a.family == SpanFamily::LitTex && !a.mmx; }
constexpr bool IsLitTexMmxGroup(const SpanGroupAxes& a) { return a.family == SpanFamily::LitTex && a.mmx; }
