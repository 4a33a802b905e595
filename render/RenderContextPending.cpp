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

// FIXME: vertex transform, projection and the light transform.
void RenderContext::SetDepthScale(float) {}
bool RenderContext::ProjectPoint(const float*, float*) { return false; }
bool RenderContext::ProjectPointOffset(const float*, float*, float, float) { return false; }
void RenderContext::SetObjectTransform(const float*) {}
void RenderContext::SetObjectTransform34(const float*) {}
void RenderContext::SetLightTransform(const float*) {}
void RenderContext::SetLightTransform34(const float*) {}
void RenderContext::SetViewDirectionFromMatrix(const float*) {}
void RenderContext::SetViewDirectionFromTransform34(const float*) {}
void RenderContext::SetViewDirection(const float*) {}
void RenderContext::SetViewportScale(const float*) {}
void RenderContext::SetViewportOffset(const float*) {}
float RenderContext::ReciprocalScaledDepth(float) const { return 0.0f; }
bool RenderContext::ProjectBox34(const float*, const float*, PortRect*) { return false; }
bool RenderContext::ProjectBox(const float*, const float*, PortRect*) { return false; }

// FIXME: vertex arrays, state snapshots and shade coordinates.
float* RenderContext::GetEyeVertices() { return nullptr; }
float* RenderContext::GetScreenVertices() { return nullptr; }
void RenderContext::LoadTexCoords() {}
bool RenderContext::ComputeShadeCoords(const float*) { return false; }
bool RenderContext::ComputeShadeCoords34(const float*) { return false; }
bool RenderContext::ReserveVertices(int32_t) { return false; }
void* RenderContext::SaveState() { return nullptr; }
bool RenderContext::RestoreState(const void*) { return false; }
void RenderContext::FreeState(void*) {}
void RenderContext::ResetVertexFloats() {}
void RenderContext::SetVertexSource(int32_t, int32_t, const float*) {}
void RenderContext::SetNormalSource(int32_t, int32_t, const float*) {}
void RenderContext::SetColorSource(int32_t, int32_t, const float*) {}
void RenderContext::SetTexCoordSource(int32_t, int32_t, const float*) {}
int32_t RenderContext::GetVertexCount() const { return 0; }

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
