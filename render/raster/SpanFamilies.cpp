#include "render/raster/SpanFamilies.h"

// FIXME: no textured span family is built yet; the groups stay
// EmptySpanTextured (or what a test registered) until the families come.
void RegisterSpanFamilies() {}
