// The lit-texture members of the MMX path with affine stepping,
// instantiated here: a portable body and an SSE2 body for each colour
// member (the SSE2 bodies only where the compiler targets SSE2).
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexLanePixels.h"
#include "render/spans/lit/LitTexSpans.h"

void RegisterLitTexSpansMmx() {
    RegisterTexturedGroups<&IsLitTexMmxAffineGroup, LitTexMmxPixels, LitTexMmxSimdPixels>();
}
