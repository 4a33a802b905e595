// The shade-textured spans of the MMX path with perspective stepping,
// instantiated here (ShadeTexMmxPixels.h): a unit of their own keeps each
// unit's compile time moderate.
#include "render/spans/shade/ShadeTexMmxPixels.h"

void RegisterShadeTexMmxPerspSpans() { RegisterShadeTexMmxRows<true>(); }
