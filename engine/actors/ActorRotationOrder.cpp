/*
 * Derives an actor's rotation axis order from where its three rotate channels sit in the channel
 * list.
 */
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"

void Actor::GetRotationOrder(int32_t order[3], Channel** rotX, Channel** rotY, Channel** rotZ) const {
    Channel* rot[3] = {};
    int32_t position[3] = {};
    for (int32_t axis = 0; axis < 3; ++axis) {
        rot[axis] = FindChannelByKind(kKindRotateX + axis);
        position[axis] = rot[axis] && channels ? channels->IndexOf(rot[axis]) : 0;
    }
    // Candidates in tie order (z, y, x), then a stable sort by position.
    int32_t axes[3] = {2, 1, 0};
    // The strict less-than keeps ties in starting order: x at 5, y at 3, z at 4 gives {1, 2, 0},
    // while three absent channels, all at 0, give {2, 1, 0}.
    for (int32_t i = 1; i < 3; ++i) {
        for (int32_t j = i; j > 0 && position[axes[j]] < position[axes[j - 1]]; --j) {
            const int32_t swap = axes[j];
            axes[j] = axes[j - 1];
            axes[j - 1] = swap;
        }
    }
    if (order) {
        for (int32_t i = 0; i < 3; ++i) order[i] = axes[i];
    }
    if (rotX) *rotX = rot[0];
    if (rotY) *rotY = rot[1];
    if (rotZ) *rotZ = rot[2];
}
