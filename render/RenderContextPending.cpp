// Operations of the render context whose subsystems are not built yet. Each
// answers as a context without the data: false, 0 or null, nothing drawn,
// nothing changed.
#include "render/RenderContext.h"

// FIXME: picking and the two-layer depth buffer.
void RenderContext::GetPickIds(uint32_t* first, uint32_t* second) const {
    if (first) *first = 0;
    if (second) *second = 0;
}
void RenderContext::SetPickIds(uint32_t, uint32_t) {}
void RenderContext::ClearHits() {}
int32_t RenderContext::GetHitCount() const { return 0; }
void RenderContext::SortHits() {}
void RenderContext::SetAllHits(uint8_t) {}
bool RenderContext::CreateTwoLayerDepth() { return false; }
void RenderContext::ClearTwoLayerDepth() {}
void RenderContext::FreeTwoLayerDepth() {}
