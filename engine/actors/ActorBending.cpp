/*
 * Combines global, scene, actor and figure state into one yes-or-no answer on bending.
 */
#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

// Without a figure the answer is false; a null scene only skips the bone-mesh veto.
bool Actor::Bends() const {
    if (!GetSceneState().BendBodies) return false;
    if (scene && (scene->flags & kSceneBonesMode) && (flags & kActorBoneMesh)) return false;
    if (!(flags & kActorBend)) return false;
    if (!figure || !figure->AllowsBending()) return false;
    return typeCode != kCameraCode;
}
