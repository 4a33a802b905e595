// The render context's display modes. Each chooses a pipeline pair, and
// with it the polygon and line rasterisers; the model sets them through
// PreviewRenderer::SetDisplayMode, the renderer draws by them. The mode is
// kept as a plain int32_t: a value outside 0 to 13 draws as kDrawGouraud.
#pragma once

#include <cstdint>

enum DrawMode : int32_t {
    kDrawGouraud = 0,
    kDrawRamp = 1,
    kDrawToon = 2,
    kDrawFlat = 3,
    kDrawTexture = 4,         // texture spans, no lighting
    kDrawGouraudTexture = 5,  // Gouraud spans keep a bound colour texture
    kDrawLitTexture = 6,      // texture spans modulated by the lit colour
    kDrawOutlined = 7,        // lines only
    kDrawVertexPoints = 8,    // lines and points only
    kDrawPickHits = 9,        // span recorder: picking hits
    kDrawShadeTable = 10,
    kDrawShadeTexture = 11,
    kDrawShadeTint = 12,      // shade texture, texels tinted by the colour
    kDrawTwoLayerDepth = 13,  // span recorder: the two nearest depths a pixel
};

inline constexpr int32_t kDrawModeCount = 14;
