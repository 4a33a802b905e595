// The lit-texture members of the MMX path with perspective stepping, and
// the depth-only pairs of the MMX groups, instantiated here: a portable and
// an SSE2 body for each colour member, as in LitTexSpansMmx.cpp (a unit of
// its own keeps each unit's compile time moderate).
#include "render/spans/TexturedRegistration.h"
#include "render/spans/lit/LitTexLanePixels.h"
#include "render/spans/lit/LitTexSpans.h"

void RegisterLitTexSpansMmxPersp() {
    RegisterTexturedGroups<&IsLitTexMmxPerspGroup, LitTexMmxPixels, LitTexMmxSimdPixels>();
}
