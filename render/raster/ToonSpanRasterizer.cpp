#include "render/raster/ToonSpanRasterizer.h"

#include "render/raster/RampSpans.h"

void ToonSpanRasterizer::ChooseSpans() {
    // The hook is asked again when it declined the first time.
    if (chooseHook && (chooseHook(this) != 0 || chooseHook(this) != 0)) return;
    currentSpan = RampSpanFor(target.depth, depthBuffer != nullptr);
}

int32_t ToonSpanRasterizer::DrawSpans(uint32_t edgeA, uint32_t edgeB, int32_t firstRow, int32_t endRow) {
    return ToonSpanFor(target.depth, depthBuffer != nullptr)(this, edgeA, edgeB, firstRow, endRow);
}
