#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

bool Actor::Bends() const {
    if (!GetSceneState().BendBodies) return false;
    if (scene && (scene->flags & kSceneBonesMode) && (flags & kActorBoneMesh)) return false;
    if (!(flags & kActorBend)) return false;
    if (!figure || !figure->AllowsBending()) return false;
    return typeCode != kCameraCode;
}

void Actor::GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const {
    Channel* found[3] = {};
    int32_t position[3] = {};
    for (int32_t axis = 0; axis < 3; ++axis) {
        found[axis] = FindChannelByKind(kKindRotateX + axis);
        position[axis] = found[axis] && channels ? channels->IndexOf(found[axis]) : 0;
    }
    // z, y, x, then a stable sort by position.
    int32_t axes[3] = {2, 1, 0};
    for (int32_t i = 1; i < 3; ++i) {
        for (int32_t j = i; j > 0 && position[axes[j - 1]] > position[axes[j]]; --j) {
            const int32_t t = axes[j];
            axes[j] = axes[j - 1];
            axes[j - 1] = t;
        }
    }
    for (int32_t i = 0; i < 3; ++i) order[i] = axes[i];
    if (rotX) *rotX = found[0];
    if (rotY) *rotY = found[1];
    if (rotZ) *rotZ = found[2];
}
