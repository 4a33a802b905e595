// Operations of the render context whose subsystems are not built yet. Each
// answers as a context without the data: false, 0 or null, nothing drawn,
// nothing changed.
#include "render/RenderContext.h"

// FIXME: texture binding and the shade table.
bool RenderContext::ValidateDisplayMode() { return false; }
bool RenderContext::BuildShadeTable() { return false; }
const ImageDescriptor* RenderContext::GetShadeTableImage() const { return nullptr; }
void RenderContext::FreeShadeTable() {}
bool RenderContext::SetTexture(const ImageDescriptor*, uint32_t, uint32_t, int32_t) { return false; }
bool RenderContext::IsTextureCached(uint32_t) { return false; }
bool RenderContext::ReleaseCachedTexture(uint32_t) { return false; }
bool RenderContext::ReleaseAllCachedTextures() { return false; }
int32_t RenderContext::PurgeTextures(uint32_t) { return 0; }

// FIXME: the light transform.
void RenderContext::SetLightTransform(const float*) {}
void RenderContext::SetLightTransform34(const float*) {}
void RenderContext::SetViewDirectionFromMatrix(const float*) {}
void RenderContext::SetViewDirectionFromTransform34(const float*) {}
void RenderContext::SetViewDirection(const float*) {}

// FIXME: shade coordinates.
bool RenderContext::ComputeShadeCoords(const float*) { return false; }
bool RenderContext::ComputeShadeCoords34(const float*) { return false; }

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

// FIXME: face culling.
bool RenderContext::BeginFaces(int32_t) { return false; }
int32_t RenderContext::ClassifyTriangleFacing(const uint32_t*, int32_t) { return 0; }
