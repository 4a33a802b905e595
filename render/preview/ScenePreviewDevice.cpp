// The renderers of the preview pass (ScenePreview.h), kept apart from the
// scene model's headers.
#include "engine/port/ImageDescriptor.h"
#include "render/context/RenderContext.h"
#include "render/context/SortedIdTable.h"
#include "render/preview/OffscreenWorld.h"
#include "render/preview/ScenePreview.h"

RenderDevice* MakeSquareRenderDevice(int32_t n, uint32_t* colour) {
    if (n < 1 || !colour) return nullptr;
    auto* context = new RenderContext();
    ImageDescriptor target;
    target.Init(reinterpret_cast<uint8_t*>(colour), n * 4, n, n, 32, 32, 4, 1, 0);
    if (context->GetRefCount() < 1 || !context->SetColorTarget(&target) || !context->CreateDepthBuffer()) {
        context->Release();
        return nullptr;
    }
    context->SetClipRect(0, 0, n, n);
    return context;
}

RenderDevice* RendererOf(OffscreenWorld& world) { return world.renderer; }

void ForgetCachedTextures(RenderDevice* renderer) {
    // A table of its own, empty, as a fresh renderer has: the old one's
    // records go with it.
    if (auto* context = dynamic_cast<RenderContext*>(renderer))
        if (context->GetTextureCache() && context->GetTextureCache()->Count() > 0)
            context->SetTextureCache(new SortedIdTable);
}
