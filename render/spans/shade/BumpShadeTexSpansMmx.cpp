// The bump-mapped shade-textured members of the MMX path with affine
// stepping, instantiated here (BumpShadeTexPixels.h): a portable body for
// every member and an SSE2 body beside it for the 32-bit ones. The
// registration of every bump-mapped row starts here.
#include "render/spans/shade/BumpShadeTexPixels.h"

void RegisterBumpShadeTexSpans() {
    RegisterBumpShadeTexRows<&IsBumpShadeTexMmxAffine>();
    RegisterBumpShadeTexSpansMmxPersp();
    RegisterBumpShadeTexSpansPlain();
}
