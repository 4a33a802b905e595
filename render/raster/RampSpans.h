// The ramp span family: the spans of the ramp and toon rasterisers. Both
// round both span ends at + 2048; the depth test is stored < new. The
// spans read the ramp and toon fields through their class, so the context
// they are given must be a RampSpanRasterizer (a ToonSpanRasterizer for the
// toon spans).
//
// RampSpanTable lists the four chooser spans: RampSpanTo32ZTestWrite,
// RampSpanTo16ZTestWrite, RampSpanTo32NoDepth, RampSpanTo16NoDepth.
#pragma once

#include <cstdint>
#include <span>

#include "render/raster/SpanContract.h"
#include "render/raster/SpanTable.h"

std::span<const SpanEntry> RampSpanTable();
// The ramp span for a target depth and the presence of a depth buffer;
// EmptySpanFlat for depths other than 32 and 16.
SpanFunction RampSpanFor(int32_t bits, bool depthBuffer);
// The toon span (with its depth test and write) for a target depth;
// EmptySpanFlat for other depths and without a depth buffer.
SpanFunction ToonSpanFor(int32_t bits, bool depthBuffer);

// The ramp index of an intensity (2^-25): intensity >> 16, held to 0..511.
inline uint32_t RampIndex(uint32_t intensity) {
    const int32_t i = static_cast<int32_t>(intensity) >> 16;
    return static_cast<uint32_t>(i < 0 ? 0 : i > 511 ? 511 : i);
}
// The toon pick: 0 toneA, 1 toneB, 2 toneC, 3 white.
inline int32_t ToonToneOf(uint32_t intensity) {
    constexpr int32_t kToneCLimit = 25 << 20;  // 0.78125
    const int32_t k = static_cast<int32_t>(intensity) >> 22;
    if (k == 0 || k == 1) return 0;
    if (k == 2 || k == 3) return 1;
    return static_cast<int32_t>(intensity & ~0xFFFFu) < kToneCLimit ? 2 : 3;
}
