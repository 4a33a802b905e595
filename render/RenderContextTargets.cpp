// The colour, depth and secondary targets and the clip rectangle.
#include "render/FrameRect.h"
#include "render/PixelFormat16.h"
#include "render/RenderContext.h"

void RenderContext::SetBackgroundColor(float red, float green, float blue) {
    background[0] = AtMostChannelMax(red);
    background[1] = AtMostChannelMax(green);
    background[2] = AtMostChannelMax(blue);
}

bool RenderContext::SetColorTarget(const ImageDescriptor* descriptor) {
    colorTarget = descriptor ? *descriptor : ImageDescriptor{};
    // SetClipRect clamps to colorTarget, so the new target has to be stored before this call.
    SetClipRect(0, 0, colorTarget.width, colorTarget.height);
    for (int32_t stage = 0; stage < 4; ++stage) UpdateStage(stage);
    if (colorTarget.depth == 16) Set16BitPixelFormatFromCode(colorTarget.pixelFormat);
    const int64_t area = static_cast<int64_t>(clipRect.right - clipRect.left) * (clipRect.bottom - clipRect.top);
    // An empty area, or one beyond 32 bits, is recorded as 0, which can never exceed the capacity
    // tested below. A full clip of 640 by 480 gives 307200.
    depthBlockArea = area > 0 && area <= UINT32_MAX ? static_cast<uint32_t>(area) : 0;
    if (depthBlock && depthBlockCapacity < depthBlockArea && depthPixels) CreateDepthBuffer();
    return true;
}

bool RenderContext::SetDepthTarget(const ImageDescriptor* descriptor) {
    // The two depth setters pass the case they do not handle to each other, null one way and a
    // descriptor the other, so a call ends after at most one hop.
    if (!descriptor) return SetDepthTargetOrNone(nullptr);
    depthTarget = *descriptor;
    // Depth values take 4 bytes and rows are packed, so the caller's pitch is replaced: width 640
    // gives 2560. This precedes Derive so that it works from the new pitch.
    depthTarget.pitch = depthTarget.width * 4;
    if (depthTarget.valid) depthTarget.Derive();
    depthPixels = reinterpret_cast<int32_t*>(depthTarget.pixels);
    UpdateStage(1);
    return true;
}

bool RenderContext::SetDepthTargetOrNone(const ImageDescriptor* descriptor) {
    if (descriptor) return SetDepthTarget(descriptor);
    depthTarget = ImageDescriptor{};
    depthPixels = nullptr;
    UpdateStage(1);
    return true;
}

void RenderContext::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (viewportZoom != 1.0f) {
        left = ScaledCoordinate(left, viewportZoom);
        top = ScaledCoordinate(top, viewportZoom);
        right = ScaledCoordinate(right, viewportZoom);
        bottom = ScaledCoordinate(bottom, viewportZoom);
    }
    // Left and top are only raised to 0, right and bottom only lowered to the target size. A
    // rectangle beyond the right edge therefore ends with right below left: 150 to 200 on a width
    // of 100 becomes 150 to 100.
    clipRect.left = left < 0 ? 0 : left;
    clipRect.top = top < 0 ? 0 : top;
    clipRect.right = right > colorTarget.width ? colorTarget.width : right;
    clipRect.bottom = bottom > colorTarget.height ? colorTarget.height : bottom;
    UpdateStage(2);
}

void RenderContext::SetClipRectFrom(const PortRect* rect) {
    if (rect) SetClipRect(rect->left, rect->top, rect->right, rect->bottom);
    else SetClipRect(0, 0, colorTarget.width, colorTarget.height);
}

void RenderContext::GetClipRect(PortRect* out) const {
    if (!out) return;
    *out = clipRect;
    // clipRect is held in target pixels, so the zoom applied by SetClipRect is divided out again
    // for the caller.
    if (viewportZoom == 1.0f) return;
    *out = ScaledRect(clipRect, 1.0f / viewportZoom);
}
