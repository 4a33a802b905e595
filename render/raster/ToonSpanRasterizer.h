// ToonSpanRasterizer: cartoon shading. The interpolated intensity of the
// ramp rasteriser picks one of three flat tones or white: below 0.25
// toneA, below 0.5 toneB, below 0.78125 toneC (negative intensities too),
// else white (all three fields full in the target's format). Only with a
// depth buffer, on 32- and 16-bit targets: a pixel whose stored depth is
// less than the new one is drawn and its depth stored; without a depth
// buffer nothing is drawn. The tones are packed in the target's format
// (16-bit targets use the low halves).
//
// The polygon operations are the ramp rasteriser's; the chooser is too,
// except that it asks the hook a second time when the hook declined.
#pragma once

#include <cstdint>

#include "render/raster/RampSpanRasterizer.h"

class ToonSpanRasterizer : public RampSpanRasterizer {
public:
    ToonSpanRasterizer() = default;

    void ChooseSpans() override;
    int32_t DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) override;

    uint32_t toneA = 0, toneB = 0, toneC = 0;
};
