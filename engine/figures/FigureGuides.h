// The figure guides' drawing primitives: the guide colour and one guide
// line between two screen points, through the preview renderer's line
// rasteriser when there is one, else through the port's pen.
#pragma once

#include <cstdint>

// Guide colours: red, green, blue, 65535 full.
struct GuideColour {
    uint16_t rgb[3] = {0, 0, 0};
};

// The line colour of the renderer's rasteriser ((r >> 8) << 16 |
// (g & 0xFF00) | (b >> 8)) when there is a renderer, and in every case the
// port's foreground colour.
void SetGuideColour(const GuideColour& colour);
// With the renderer: the line (x1, y1)-(x2, y2), dashed (stipple mask 4)
// when patterned. Without: the pen moves to (x1, y1) and draws to (x2, y2),
// each truncated toward zero, in the port's pen pattern. A coordinate that
// is not a number or does not fit the target's integers (32 bits; 16 for
// the pen) leaves the line undrawn.
void DrawGuideLine2D(float x1, float y1, float x2, float y2, uint8_t patterned);
// DrawGuideLine2D of (x1, y1)-(x2, y2); z1 and z2 are not used.
void DrawGuideLine3D(float x1, float y1, float z1, float x2, float y2, float z2, uint8_t patterned);
