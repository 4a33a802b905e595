#include "engine/figures/Camera.h"

#include "engine/figures/Light.h"

void Camera::RemoveDependant(ListOwnerBase* object) {
    Actor::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(attachActor)) attachActor = nullptr;
}

void Camera::SetViewRect(float left, float right, float bottom, float top) {
    viewRect[0] = left;
    viewRect[1] = right;
    viewRect[2] = bottom;
    viewRect[3] = top;
}

bool Camera::IsLightDepthCamera() const {
    if (model != kCameraModelDepth || !parent || parent->typeCode != kLightCode) return false;
    return static_cast<const Light*>(parent)->lightType == 0;
}
