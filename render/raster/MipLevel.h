// Mip level selection of a textured polygon: from the float texture
// gradients of the set-up (dcdxF, dcdyF entries 3 and 4), m = max(max(|dv/dy|,
// |dv/dx|) x v scale, max(|du/dy|, |du/dx|) x u scale) x polygon scale in
// single precision; e = the base-2 exponent of m (its exponent field - 127,
// so floor(log2 m) for normal values). The level is L + e clamped into 0 ..
// L, L the chain's level count: it becomes the chain's current level, the
// context's texture, and mipLevel; the masks are the full masks shifted
// right by it. A second chain (the bump map) takes its own L + e, and its
// level becomes secondTexture.
#pragma once

#include "render/raster/RasterContext.h"

// Nothing without a texture chain.
void SelectMipLevel(RasterContext& context);
