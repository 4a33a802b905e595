// The depth-only pairs of the texture family, instantiated here from
// the frame alone: each pair is registered with the group that owns it,
// whatever its colour members.
#include "render/spans/TexturedRegistration.h"
#include "render/spans/tex/TexSpans.h"

void RegisterTexSpansDepthOnly() { RegisterTexturedDepthPairs<&IsTexGroup>(); }
