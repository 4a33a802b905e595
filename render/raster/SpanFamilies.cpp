/*
 * Runs the registration calls of the lit, textured and shade span families one after another.
 */
#include "render/raster/SpanFamilies.h"

#include "render/spans/lit/LitTexSpans.h"
#include "render/spans/tex/TexSpans.h"
#include "render/spans/tex/TexAlphaSpans.h"
#include "render/spans/shade/ShadeSpans.h"

// Registration overwrites, so where two calls set the same row of the group tables, the later one
// stands.
void RegisterSpanFamilies() {
    RegisterLitTexSpansPlain();
    RegisterLitTexSpansMmx();
    RegisterLitTexSpansMmxPersp();
    RegisterTexSpansDepthOnly();
    RegisterTexSpansPoint();
    RegisterTexSpansBilinear();
    RegisterTexSpansBilinearMmx();
    RegisterTexSpansAlphaPoint();
    RegisterTexSpansAlphaBilinear();
    RegisterTexSpansMask();
    RegisterShadeSpans();
    RegisterShadeTexSpans();
    RegisterBumpShadeTexSpans();
    RegisterShadeTexMmxSpans();
}
