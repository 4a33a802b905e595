// The bump-mapped shade-textured members of the plain path, instantiated
// here (BumpShadeTexPixels.h): one body each, the texel's levels as the
// modulation tables' rows at both depths.
#include "render/spans/shade/BumpShadeTexPixels.h"

void RegisterBumpShadeTexSpansPlain() { RegisterBumpShadeTexRows<&IsBumpShadeTexPlain>(); }
