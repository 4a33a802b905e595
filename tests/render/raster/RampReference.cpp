// The evaluator of the ramp and toon spans: every pixel's depth and
// intensity straight from the planes.
#include <cstring>

#include "render/context/PixelFormat16.h"
#include "render/raster/ToonSpanRasterizer.h"
#include "tests/render/raster/RasterTestSupport.h"

namespace {

// The sum is taken in 64 bits and cut to its low 32, so a plane that runs out of range wraps to
// the value repeated 32-bit additions would reach.
int32_t RampPlaneAt(int32_t origin, int32_t perX, int32_t perY, int32_t x, int32_t y, int32_t ox, int32_t oy) {
    return static_cast<int32_t>(
        static_cast<uint32_t>(int64_t{origin} + (int64_t{x} - ox) * perX + (int64_t{y} - oy) * perY));
}

// The toon colour of an intensity, from the thresholds 0.25, 0.5, 0.78125.
uint32_t ToonColour(const ToonSpanRasterizer& t, int32_t intensity, int32_t bits) {
    // Full scale is 1 << 25 (512 ramp entries of 1 << 16 each), so 1 << 23 is a quarter. A
    // negative intensity misses both of the first tests and takes toneC.
    if (intensity >= 0 && intensity < (1 << 23)) return t.toneA;
    if (intensity >= (1 << 23) && intensity < (1 << 24)) return t.toneB;
    if ((intensity & ~0xFFFF) < 25 * (1 << 20)) return t.toneC;
    const PixelFormat16& f = Current16BitPixelFormat();
    return bits == 32 ? 0xFFFFFFu : (f.redMask | f.greenMask | f.blueMask);
}

}  // namespace

ReferenceResult ReferenceRampDraw(const RampSpanRasterizer& r, const ReferenceSpan& span, uint32_t edgeA,
                                  uint32_t edgeB, int32_t firstRow, int32_t endRow, uint8_t* colourFirstRow,
                                  int32_t* depth) {
    ReferenceResult result;
    // Both ends round at 2048, where ReferenceDraw uses 2047 on the left: a left edge at 1.5
    // pixels (6144) starts at pixel 2, not 1. This comes before the early returns so that result
    // has its return value and edges even when nothing is drawn.
    const std::vector<ReferenceRun> runs = ReferenceRuns(r, edgeA, edgeB, firstRow, endRow, 2048, &result);
    const bool usesDepth = span.toon || span.testsDepth;
    if (span.toon && !r.depthBuffer) return result;
    if (span.ramp && !(span.bits == 32 ? static_cast<const void*>(r.ramp32) : r.ramp16)) return result;
    const int64_t step = span.bits == 32 ? (r.target.rowStep >> 2) * 4 : (r.target.rowStep >> 1) * 2;
    for (const ReferenceRun& run : runs)
        for (int32_t x = run.first; x < run.end; ++x) {
            const int32_t y = run.y;
            if (usesDepth) {
                int32_t* stored = depth + int64_t{y} * r.target.width + x;
                const int32_t z = static_cast<int32_t>(
                    static_cast<uint32_t>(RampPlaneAt(r.originZ, r.dzdx, r.dzdy, x, y, r.originX, r.originY)) +
                    static_cast<uint32_t>(r.depthBias));
                // The greater depth wins; on a tie the pixel keeps both its old depth and its old
                // colour.
                if (!(*stored < z)) continue;
                *stored = z;
            }
            const int32_t intensity = RampPlaneAt(r.originI, r.dIdx, r.dIdy, x, y, r.originX, r.originY);
            int32_t index = intensity >> 16;
            // An intensity of 1 << 25 gives 512 and is held to 511, the last entry. ToonColour
            // takes the intensity as it is, not this index.
            index = index < 0 ? 0 : index > 511 ? 511 : index;
            uint32_t colour;
            if (span.toon) colour = ToonColour(static_cast<const ToonSpanRasterizer&>(r), intensity, span.bits);
            else colour = span.bits == 32 ? r.ramp32[index] : r.ramp16[index];
            uint8_t* p = colourFirstRow + y * step + x * (span.bits / 8);
            std::memcpy(p, &colour, static_cast<size_t>(span.bits / 8));  // little-endian low bytes
        }
    return result;
}
