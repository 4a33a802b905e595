/*
 * Turns one clipped line into the fixed-point values that the walkers step through. OrderLine
 * comes first and must return true, because the other functions divide by the major difference it
 * stores. ScreenInputs returns its values, while the rest write into the rasteriser or the
 * caller's arrays.
 */
#include "render/raster/LineSetup.h"

#include <algorithm>
#include <cmath>

#include "render/raster/FixedPoint.h"
#include "render/raster/RasterContext.h"

namespace {

constexpr float kMinHalfWidth = 0.5f;
// Beyond this a start coordinate's floor is taken by truncation.
constexpr float kFloorRange = 24000.0f;

int32_t Fixed16(float v) { return ToFixed(static_cast<double>(v) * kLineOne); }

}  // namespace

bool OrderLine(float x1, float y1, float x2, float y2, LineSetup* line) {
    const float dx = x1 - x2, dy = y1 - y2;
    // Dividing by the larger difference keeps the slope within -1 to 1, which CoverRow relies on.
    line->axis = std::fabs(dx) <= std::fabs(dy) ? LineAxis::YMajor : LineAxis::XMajor;
    const float difference = line->axis == LineAxis::YMajor ? dy : dx;
    if (difference == 0.0f) return false;
    // From y = 10 to y = 4 the difference is 6, so the ends swap and major is 6. Depths and
    // attributes must then be passed in swapped order too.
    line->swapped = difference > 0.0f;
    line->startX = line->swapped ? x2 : x1;
    line->startY = line->swapped ? y2 : y1;
    line->endX = line->swapped ? x1 : x2;
    line->endY = line->swapped ? y1 : y2;
    const float ex = line->endX - line->startX, ey = line->endY - line->startY;
    line->major = line->axis == LineAxis::YMajor ? ey : ex;
    line->minor = line->axis == LineAxis::YMajor ? ex : ey;
    return true;
}

LineInputs ScreenInputs(const LineSetup& line) {
    LineInputs in;
    in.slope = Fixed16(line.minor / line.major);
    in.startX = Fixed16(line.startX);
    in.startY = Fixed16(line.startY);
    in.end = Fixed16(line.EndMajor());
    return in;
}

void SetSmoothWidth(LineRasterizer& r, const LineSetup& line) {
    const float length = std::sqrt(line.major * line.major + line.minor * line.minor);
    r.halfWidth = Fixed16(std::max(std::fabs(0.5f * length / line.major), kMinHalfWidth));
    const float s = line.StartMajor();
    // The shift floors negatives (-2.5 gives -3) and picks the same first row as the walker.
    const float whole = std::fabs(s) < kFloorRange ? static_cast<float>(Fixed16(s) >> 16) : std::trunc(s);
    // Start major 2.25, minor 10 and slope 0.5 give 0.75 x 0.5 + 10 = 10.375.
    r.smoothStart = Fixed16((whole + 1.0f - s) * (line.minor / line.major) + line.StartMinor());
}

void SetLineDepth(LineRasterizer& r, const LineSetup& line, float zStart, float zEnd) {
    const float reciprocal = 1.0f / line.major;
    // Unsigned addition lets the sum wrap instead of overflowing a signed integer.
    r.lineDepth.start = static_cast<int32_t>(static_cast<uint32_t>(ToFixed(static_cast<double>(zStart) * kDepthOne)) +
                                             static_cast<uint32_t>(r.depthOffset));
    r.lineDepth.step = ToFixed(static_cast<double>((zEnd - zStart) * reciprocal) * kDepthOne);
}

void SetTextureSteps(const LineRasterizer& r, const LineSetup& line, const float* startUv, const float* endUv,
                     int32_t* value, int32_t* step) {
    const float reciprocal = 1.0f / line.major;
    const float size[2] = {static_cast<float>(r.texture->width), static_cast<float>(r.texture->height)};
    const float working[2] = {r.uWorkingScale, r.vWorkingScale};
    const float offset[2] = {r.uOffset, r.vOffset};
    for (int32_t i = 0; i < 2; ++i) {
        // The working scale holds 1/256, so 2^25 leaves 17 fractional bits: 0.5 of 64 texels
        // becomes 32 x 2^17.
        value[i] = ToFixed(static_cast<double>((offset[i] + startUv[i]) * size[i] * working[i]) * kChannelOne);
        step[i] = ToFixed(static_cast<double>((endUv[i] - startUv[i]) * size[i] * working[i] * reciprocal) * kChannelOne);
    }
}

void SetChannelSteps(const LineSetup& line, const float* start, const float* end, LineRecord* record) {
    const float reciprocal = 1.0f / line.major;
    constexpr double kChannelMax = kChannelOne - 1.0;
    for (int32_t i = 0; i < 3; ++i) {
        const double v = static_cast<double>(start[i]) * kChannelOne;
        // NaN is replaced first because clamp would let it through.
        record->value[i] = ToFixed(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, kChannelMax));
        // Uses the unclamped ends, so ColourSource clamps again per pixel.
        record->step[i] = ToFixed(static_cast<double>((end[i] - start[i]) * reciprocal) * kChannelOne);
    }
}
