// The colour, depth and secondary targets and the clip rectangle.
#include "render/PixelFormat16.h"
#include "render/RenderContext.h"

namespace {

// v x factor truncated, held to the 32-bit range (NaN gives 0).
int32_t Scaled(int32_t v, float factor) {
    const double scaled = static_cast<double>(v) * static_cast<double>(factor);
    if (!(scaled > -2147483648.0)) return scaled < 0.0 ? INT32_MIN : 0;
    return scaled < 2147483647.0 ? static_cast<int32_t>(scaled) : INT32_MAX;
}

}  // namespace

void RenderContext::SetBackgroundColor(float red, float green, float blue) {
    background[0] = AtMostChannelMax(red);
    background[1] = AtMostChannelMax(green);
    background[2] = AtMostChannelMax(blue);
}

bool RenderContext::SetColorTarget(const ImageDescriptor* descriptor) {
    colorTarget = descriptor ? *descriptor : ImageDescriptor{};
    SetClipRect(0, 0, colorTarget.width, colorTarget.height);
    for (int32_t stage = 0; stage < 4; ++stage) UpdateStage(stage);
    if (colorTarget.depth == 16) {
        switch (colorTarget.pixelFormat) {
        case 10: Set16BitPixelFormat(6, 5, 5); break;
        case 11: Set16BitPixelFormat(5, 5, 6); break;
        case 12: Set16BitPixelFormat(5, 6, 5); break;
        default: Set16BitPixelFormat(5, 5, 5); break;
        }
    }
    const int64_t area = static_cast<int64_t>(clipRect.right - clipRect.left) * (clipRect.bottom - clipRect.top);
    depthBlockArea = area > 0 && area <= UINT32_MAX ? static_cast<uint32_t>(area) : 0;
    if (depthBlock && depthBlockCapacity < depthBlockArea && depthPixels) CreateDepthBuffer();
    return true;
}

bool RenderContext::SetDepthTarget(const ImageDescriptor* descriptor) {
    if (!descriptor) return SetDepthTargetOrNone(nullptr);
    depthTarget = *descriptor;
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
        left = Scaled(left, viewportZoom);
        top = Scaled(top, viewportZoom);
        right = Scaled(right, viewportZoom);
        bottom = Scaled(bottom, viewportZoom);
    }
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
    if (viewportZoom == 1.0f) return;
    const float inverse = 1.0f / viewportZoom;
    *out = PortRect{Scaled(clipRect.left, inverse), Scaled(clipRect.top, inverse), Scaled(clipRect.right, inverse),
                    Scaled(clipRect.bottom, inverse)};
}
