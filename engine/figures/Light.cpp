#include "engine/figures/Light.h"

#include "engine/figures/Camera.h"

void Light::RemoveDependant(ListOwnerBase* object) {
    Actor::RemoveDependant(object);
    if (object && object == static_cast<ListOwnerBase*>(depthCamera)) depthCamera = nullptr;
}

void Light::InitDefaults() {
    color[0] = color[1] = color[2] = 1.0f;
    depthMapSize = kDefaultDepthMapSize;
}
