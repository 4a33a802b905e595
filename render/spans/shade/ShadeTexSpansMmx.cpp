// The shade-textured spans of the MMX path with affine stepping,
// instantiated here (ShadeTexMmxPixels.h); the perspective ones are made
// in ShadeTexSpansMmxPersp.cpp.
#include "render/spans/shade/ShadeTexMmxPixels.h"

void RegisterShadeTexMmxSpans() {
    RegisterShadeTexMmxRows<false>();
    RegisterShadeTexMmxPerspSpans();
}
