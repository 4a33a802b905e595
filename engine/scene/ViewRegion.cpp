/*
 * Ties a rectangle of the window to the camera shown in it, and works out render sizes from window
 * rectangles. SetCamera keeps the region and its camera linked, and RemoveDependant drops the
 * pointer when the camera goes. The two fitting functions share the scene state: they read its
 * reference aspect and write their results back there. SetOpaqueAlpha works on a pixel buffer
 * alone.
 */
#include "engine/scene/ViewRegion.h"

#include <cstring>

#include "engine/figures/Props.h"
#include "engine/scene/OffscreenBuffer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kRoundUp = 0.49f;
constexpr uint32_t kOpaqueAlpha = 0xFF000000u;

}  // namespace

void ViewRegion::SetRect(float newLeft, float newTop, float newRight, float newBottom) {
    // Only stores the edges. The camera receives them in SetCamera, so the rectangle has to be set
    // before the camera.
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
}

void ViewRegion::SetCamera(Camera* newCamera) {
    if (camera && camera != newCamera) camera->UnlinkReference(this);
    camera = nullptr;
    // Linked, the region hears when the camera goes; unlinked it would keep
    // a pointer to a freed camera.
    if (newCamera && !newCamera->AddReference(this)) return;
    camera = newCamera;
    if (camera) camera->SetViewRect(left, right, bottom, top);
}

void ViewRegion::SetActive(bool flag) {
    active = flag ? 1 : 0;
    if (!flag || !camera) return;
    camera->SetOn(true);
    Scene* scene = camera->scene;
    if (!scene) return;
    if (camera == scene->cameras[kFaceCamera])
        scene->AttachFaceCamera();
    else if (camera == scene->cameras[kLeftHandCamera])
        scene->AttachLeftHandCamera();
    else if (camera == scene->cameras[kRightHandCamera])
        scene->AttachRightHandCamera();
    else if (camera == scene->cameras[kPosingCamera])
        scene->AttachPosingCamera();
}

bool ViewRegion::Contains(float x, float y) const { return left <= x && x <= right && top <= y && y <= bottom; }

void ViewRegion::RemoveDependant(ListOwnerBase* object) {
    if (object && object == static_cast<ListOwnerBase*>(camera)) camera = nullptr;
    ListOwnerBase::RemoveDependant(object);
}

void FitRenderSizeToAspect(const ShortRect& rect) {
    // With base width 800, reference 4/3 and a 1600 x 900 rectangle, the aspect is 1.778, the
    // width 1066 and the height 599.6 + 0.49, cut to 600.
    const int32_t width = rect.v[3] - rect.v[1];
    const int32_t height = rect.v[2] - rect.v[0];
    if (width == 0 || height == 0) return;
    SceneState& state = GetSceneState();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    int32_t fitted = state.RenderBaseWidth;
    if (aspect > state.ReferenceAspect)
        fitted = static_cast<int32_t>(static_cast<float>(state.RenderBaseWidth) * aspect / state.ReferenceAspect);
    state.RenderWindowWidth = fitted;
    state.RenderWindowHeight = static_cast<int32_t>(static_cast<float>(fitted) / aspect + kRoundUp);
}

void FitRectToReferenceAspect(const ShortRect& rect) {
    const int32_t width = rect.v[3] - rect.v[1];
    const int32_t height = rect.v[2] - rect.v[0];
    if (width == 0 || height == 0) return;
    SceneState& state = GetSceneState();
    const float reference = state.ReferenceAspect;
    ShortRect fitted = rect;
    // Too wide, so the height stays and the sides move in. With reference 4/3, left 100 and size
    // 1600 x 900, the new width is 1200, half of the spare 400 goes on the left, and the edges
    // become 300 and 1500.
    if (static_cast<float>(width) / static_cast<float>(height) > reference) {
        const auto newWidth = static_cast<int32_t>(static_cast<float>(height) * reference + kRoundUp);
        const int32_t newLeft = rect.v[1] + static_cast<int32_t>(static_cast<float>(width - newWidth) * 0.5f);
        fitted.v[1] = static_cast<int16_t>(newLeft);
        fitted.v[3] = static_cast<int16_t>(newLeft + newWidth);
    } else {
        const auto newHeight = static_cast<int32_t>(static_cast<float>(width) / reference + kRoundUp);
        const int32_t newTop = rect.v[0] + static_cast<int32_t>(static_cast<float>(height - newHeight) * 0.5f);
        fitted.v[0] = static_cast<int16_t>(newTop);
        fitted.v[2] = static_cast<int16_t>(newTop + newHeight);
    }
    state.FittedRect = fitted;
}

void SetOpaqueAlpha(OffscreenBuffer* buffer) {
    if (!buffer) return;
    buffer->LockPixels();
    const ImageDescriptor* pixels = buffer->LockedPixels();
    if (!pixels) return;
    if (pixels->depth == 32 && pixels->valid) {
        for (int32_t y = 0; y < pixels->height; ++y) {
            uint8_t* row = pixels->PixelAddress(0, y);
            for (int32_t x = 0; x < pixels->width; ++x) {
                uint32_t value = 0;
                // Copied through memcpy, so the row address needs no particular alignment.
                std::memcpy(&value, row + int64_t{x} * 4, 4);
                value |= kOpaqueAlpha;
                std::memcpy(row + int64_t{x} * 4, &value, 4);
            }
        }
    }
    buffer->UnlockPixels();
}
