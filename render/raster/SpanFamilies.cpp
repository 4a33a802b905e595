#include "render/raster/SpanFamilies.h"

#include "render/spans/lit/LitTexSpans.h"
#include "render/spans/tex/TexSpans.h"
#include "render/spans/tex/TexAlphaSpans.h"
#include "render/spans/shade/ShadeSpans.h"

// The fuzz build draws nothing and leaves the families' instantiation
// units out (render/CMakeLists.txt): every group stays EmptySpanTextured.
void RegisterSpanFamilies() {
#ifndef VORIZ_NO_SPAN_FAMILIES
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
#endif
}
