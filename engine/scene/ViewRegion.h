// ViewRegion: one port of a scene's document window: a rectangle in
// normalised window coordinates (0 = left and top edges, 1 = right and
// bottom) and the camera it shows.
//
// A region is linked to its camera (the region stands in the camera's
// reference list), so a camera that goes clears the region through
// RemoveDependant. A region is no engine object: walks over link lists skip
// it.
#pragma once

#include <cstdint>

#include "engine/port/ShortRect.h"
#include "engine/scene/SceneObject.h"

class Camera;
class OffscreenBuffer;

class ViewRegion : public ListOwnerBase {
public:
    ViewRegion() = default;
    // The base unlinks the camera.
    ~ViewRegion() override = default;

    // Note the argument order.
    void SetRect(float newLeft, float newTop, float newRight, float newBottom);
    // Stores the camera (none allowed) and links the region to it; a camera
    // gets the region's rectangle (Camera::SetViewRect (left, right, bottom,
    // top)). A camera that cannot be linked is not stored.
    void SetCamera(Camera* newCamera);
    // Stores the flag. Turning on a region with a camera turns the camera
    // on and re-attaches it when it stands in one of its scene's attached
    // camera slots (face, left hand, right hand, posing). Turning a region
    // off leaves its camera alone.
    void SetActive(bool flag);
    // left <= x <= right and top <= y <= bottom.
    bool Contains(float x, float y) const;
    // Clears the camera when it is the object that goes.
    void RemoveDependant(ListOwnerBase* object) override;

    float left = 0.0f;
    float right = 1.0f;
    float top = 0.0f;
    float bottom = 1.0f;
    uint8_t active = 0;
    Camera* camera = nullptr;
};

// Render-window sizing over the render settings of the scene state
// (RenderWindowWidth, RenderWindowHeight, RenderBaseWidth) and its
// reference aspect.
//
// From a window rectangle (top, left, bottom, right): aspect = width /
// height; width = base width x aspect / reference (truncated) when the
// aspect is above the reference, else the base width; height = width /
// aspect + 0.49 (truncated). A rectangle of zero width or height changes
// nothing.
void FitRenderSizeToAspect(const ShortRect& rect);
// The largest rectangle of the reference aspect centred in rect, stored in
// the scene state's FittedRect. A rectangle of zero width or height changes
// nothing.
void FitRectToReferenceAspect(const ShortRect& rect);
// Sets the top byte of every 32-bit pixel of the buffer to 0xFF, row by row,
// while its pixels are locked. Nothing when they cannot be locked.
void SetOpaqueAlpha(OffscreenBuffer* buffer);
