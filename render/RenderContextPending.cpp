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
