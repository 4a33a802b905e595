// The bump-mapped shade-textured members of the MMX path with perspective
// stepping, instantiated here as in BumpShadeTexSpansMmx.cpp (a unit of
// its own keeps each unit's compile time moderate).
#include "render/spans/shade/BumpShadeTexPixels.h"

void RegisterBumpShadeTexSpansMmxPersp() { RegisterBumpShadeTexRows<&IsBumpShadeTexMmxPersp>(); }
