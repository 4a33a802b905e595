// SmoothLineRasterizer: the line rasteriser of the shade-table display
// modes. Points, DrawLine and DrawLine2D lines are the base class's, in the
// packed colour. Its attributed lines are coloured through the shade
// texture: the first two attributes are shade coordinates (0 to 1 across
// the 256 x 256 shade image, taken modulo 256 texels), and the shade value
// found there, with the level of the line colour (or of a texel of the
// current 32-bit texture for DrawLineColorTexture), gives each channel
// through the shade modulation tables.
//
// The shade image is read in displayed row order on both target depths.
// Without a shade texture (SetTexture slot 2: 256 x 256 of 32 bits only)
// no attributed line is drawn. The depth test adds no bias; the smooth form
// writes no depth.
#pragma once

#include <cstdint>

#include "render/raster/LineRasterizer.h"

class SmoothLineRasterizer : public LineRasterizer {
public:
    // Modulate flag clear, colour 0.5 in each channel, texture scale 1, and
    // the shade modulation tables brought up to date.
    SmoothLineRasterizer();

    // Shade coordinates and texture coordinates (u, v) per end; drawn only
    // when, after the clip, a 32-bit texture is current.
    void DrawLineColorTexture(const float* p1, const float* a1, const float* t1, const float* p2, const float* a2,
                              const float* t2) override;
    // Shade coordinates per end; the levels come from the line colour.
    void DrawLineAttr(const float* p1, const float* a1, const float* p2, const float* a2) override;
    // Levels and multipliers from the colour; the packed colour of the base
    // class is left as it is. Null changes nothing.
    void SetColor(const float* rgb) override;

    uint8_t modulateFlag = 0;
    // Level (c8 >> 3) of each channel as a row offset of the 32-bit (x 256)
    // and 16-bit (x 128) modulation tables.
    uint32_t colourLevels32[3] = {};
    uint32_t colourLevels16[3] = {};
    // u and v (17 fractional bits of texels) and their steps per major step.
    int32_t textureValue[2] = {};
    int32_t textureStep[2] = {};
    // c8 + 1 with the modulate flag, else 256: (texel x multiplier) >> 11
    // is a texel channel's level.
    uint32_t colourMultipliers[3] = {256, 256, 256};

private:
    // The shared set-up; t1 and t2 are null for DrawLineAttr.
    void DrawShaded(const float* p1, const float* a1, const float* t1, const float* p2, const float* a2,
                    const float* t2);
};
