// The colour, depth and secondary targets and the clip rectangle.
#include "render/context/FrameRect.h"
#include "render/context/PixelFormat16.h"
#include "render/context/RenderContext.h"

// Stores the images the context draws into and keeps the clip rectangle and depth buffer in step
// with them. A new colour target resets the clip to its full size, renews the rasterisers and may
// enlarge the depth block. Depth targets and clip changes are passed on at once through
// UpdateDepthBuffer and UpdateClipRect. The clip rectangle is held in zoomed coordinates, while
// callers set and read it unzoomed.
void RenderContext::SetBackgroundColor(float red, float green, float blue) {
    buffers.background[0] = AtMostChannelMax(red);
    buffers.background[1] = AtMostChannelMax(green);
    buffers.background[2] = AtMostChannelMax(blue);
}

bool RenderContext::SetColorTarget(const ImageDescriptor* descriptor) {
    buffers.colorTarget = descriptor ? *descriptor : ImageDescriptor{};
    // The new target must already be stored, since SetClipRect limits the rectangle to its width
    // and height.
    SetClipRect(0, 0, buffers.colorTarget.width, buffers.colorTarget.height);
    UpdateRasterisers();
    if (buffers.colorTarget.depth == 16) Set16BitPixelFormatFromCode(buffers.colorTarget.pixelFormat);
    const int64_t area = static_cast<int64_t>(buffers.clipRect.right - buffers.clipRect.left) *
                         (buffers.clipRect.bottom - buffers.clipRect.top);
    buffers.depthBlockArea = area > 0 && area <= UINT32_MAX ? static_cast<uint32_t>(area) : 0;
    // The block only grows, and only if depth pixels are in use; a smaller area keeps the present
    // one.
    if (buffers.depthBlock && buffers.depthBlockCapacity < buffers.depthBlockArea && buffers.depthPixels)
        CreateDepthBuffer();
    return true;
}

bool RenderContext::SetDepthTarget(const ImageDescriptor* descriptor) {
    if (!descriptor) return SetDepthTargetOrNone(nullptr);
    buffers.depthTarget = *descriptor;
    // Depth rows are taken as tightly packed 32-bit values whatever pitch was given: a width of
    // 640 gives 2560 bytes. Derive follows so that it works from this pitch.
    buffers.depthTarget.pitch = buffers.depthTarget.width * 4;
    if (buffers.depthTarget.valid) buffers.depthTarget.Derive();
    buffers.depthPixels = reinterpret_cast<int32_t*>(buffers.depthTarget.pixels);
    UpdateDepthBuffer();
    return true;
}

// The two setters call each other, but each handles the case the other passes on, so the calls end
// after one step.
bool RenderContext::SetDepthTargetOrNone(const ImageDescriptor* descriptor) {
    if (descriptor) return SetDepthTarget(descriptor);
    buffers.depthTarget = ImageDescriptor{};
    buffers.depthPixels = nullptr;
    UpdateDepthBuffer();
    return true;
}

void RenderContext::SetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (transformState.viewportZoom != 1.0f) {
        left = ScaledCoordinate(left, transformState.viewportZoom);
        top = ScaledCoordinate(top, transformState.viewportZoom);
        right = ScaledCoordinate(right, transformState.viewportZoom);
        bottom = ScaledCoordinate(bottom, transformState.viewportZoom);
    }
    // Limits apply after zooming: on a target 640 wide, a left of -10 becomes 0 and a right of 700
    // becomes 640.
    buffers.clipRect.left = left < 0 ? 0 : left;
    buffers.clipRect.top = top < 0 ? 0 : top;
    buffers.clipRect.right = right > buffers.colorTarget.width ? buffers.colorTarget.width : right;
    buffers.clipRect.bottom = bottom > buffers.colorTarget.height ? buffers.colorTarget.height : bottom;
    UpdateClipRect();
}

void RenderContext::SetClipRectFrom(const PortRect* rect) {
    if (rect)
        SetClipRect(rect->left, rect->top, rect->right, rect->bottom);
    else
        SetClipRect(0, 0, buffers.colorTarget.width, buffers.colorTarget.height);
}

void RenderContext::GetClipRect(PortRect* out) const {
    if (!out) return;
    *out = buffers.clipRect;
    // At zoom 1 the stored rectangle is returned exactly, without a trip through scaling.
    if (transformState.viewportZoom == 1.0f) return;
    *out = ScaledRect(buffers.clipRect, 1.0f / transformState.viewportZoom);
}
