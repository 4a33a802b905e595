// The set-up shared by the line drawers: the major axis (x-major only when
// |dx| > |dy|: ties are y-major), the end points ordered along it, and the
// per-line values the walkers read (slope and positions in 16.16, half
// width and smooth start, line depth, interpolated attributes).
#pragma once

#include <cstdint>

#include "render/raster/LineRasterizer.h"
#include "render/raster/LineWalkers.h"

struct LineSetup {
    LineAxis axis = LineAxis::YMajor;
    bool swapped = false;  // the second point starts
    float startX = 0, startY = 0, endX = 0, endY = 0;
    float major = 0;  // end - start along the major axis, above 0
    float minor = 0;  // end - start along the minor axis

    float StartMajor() const { return axis == LineAxis::YMajor ? startY : startX; }
    float StartMinor() const { return axis == LineAxis::YMajor ? startX : startY; }
    float EndMajor() const { return axis == LineAxis::YMajor ? endY : endX; }
};

// False (nothing set up) when the major difference is 0.
bool OrderLine(float x1, float y1, float x2, float y2, LineSetup* line);
// Slope (minor / major), start point and end major coordinate in 16.16.
LineInputs ScreenInputs(const LineSetup& line);
// Half width max(|0.5 x length / major|, 0.5) and smooth start (the minor
// coordinate where the line leaves its first major step).
void SetSmoothWidth(LineRasterizer& r, const LineSetup& line);
// Line depth: start round(z x 2^27) + depth offset, step (end - start) /
// major x 2^27.
void SetLineDepth(LineRasterizer& r, const LineSetup& line, float zStart, float zEnd);
// Texture coordinates in 17 fractional bits of texels of the current
// texture: (offset + coordinate) x size x working scale x 2^25, and steps
// per major step. value and step receive u, then v.
void SetTextureSteps(const LineRasterizer& r, const LineSetup& line, const float* startUv, const float* endUv,
                     int32_t* value, int32_t* step);
// Three attributes x 2^25: start values clamped to [0, 2^25 - 1], steps
// per major step not clamped.
void SetChannelSteps(const LineSetup& line, const float* start, const float* end, LineRecord* record);
