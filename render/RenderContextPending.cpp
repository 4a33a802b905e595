// Operations of the render context whose subsystems are not built yet. Each
// answers as a context without the data: false, 0 or null, nothing drawn,
// nothing changed.
#include "render/RenderContext.h"

// FIXME: DirectDraw presentation.
bool RenderContext::LockSurface() { return false; }
void RenderContext::UnlockSurface() {}

// FIXME: the frame buffer, clears and GDI presentation.
HDC RenderContext::GetFrameDC() { return nullptr; }
void RenderContext::ReleaseFrameDC() {
    if (frameDCCount > 0) --frameDCCount;
}
void RenderContext::ClearColor(const PortRect*) { ++frameCounter; }
void RenderContext::ClearDepth(const PortRect*) {}
void RenderContext::Clear(const PortRect* rect) {
    ClearDepth(rect);
    ClearColor(rect);
}
bool RenderContext::SetFrameBuffer(int32_t, int32_t, int32_t, HWND, bool) { return false; }
bool RenderContext::CreateDepthBuffer() { return false; }
void RenderContext::ReleaseFrameBuffer() {}
void RenderContext::ReleaseDepthBuffer() {}
bool RenderContext::UsesDrawDib() const { return false; }
bool RenderContext::SetUseDrawDib(bool) { return false; }
void RenderContext::SetOutputOrigin(int32_t x, int32_t y) {
    outputOrigin[0] = x;
    outputOrigin[1] = y;
}
bool RenderContext::PresentToDC(HDC) { return false; }
bool RenderContext::PresentToWindow(HWND, bool) { return false; }
int32_t RenderContext::IsRectVisible(const PortRect*, float, int32_t, int32_t) { return 0; }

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

// FIXME: the zoom comes with the frame buffer.
void RenderContext::SetViewportZoom(float) {}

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

// FIXME: the accumulation buffer.
bool RenderContext::CreateAccumBuffer() { return false; }
void RenderContext::ClearAccumBuffer() {}
void RenderContext::FreeAccumBuffer() {}
bool RenderContext::AccumulateFrame(float) { return false; }
bool RenderContext::ResolveAccumBuffer() { return false; }
bool RenderContext::GetSampleOffset(int32_t, float* dx, float* dy) const {
    if (dx) *dx = 0.0f;
    if (dy) *dy = 0.0f;
    return false;
}
float RenderContext::GetSampleWeight(int32_t) const { return 0.0f; }
void RenderContext::SetSampleShift(const float*) {}
