// The scene's collision pass: the two collision scenes (over the actors'
// meshes and over their tracking boxes) and the one in use.
#include <cstring>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/figures/Figure.h"
#include "engine/scene/CollisionScene.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "engine/scene/TypeCode.h"

namespace {

// Runs the collision pass on one of two collision scenes, one filled from the actors' meshes and
// one from their tracking boxes. CollideActors picks the slot from the options and the playback
// state, builds and fills that scene the first time it is wanted, and records it as the one in use
// before colliding. CollisionContactCount reads through the in-use slot, which is an alias of one
// of the other two and owns nothing. A filled scene is kept from pass to pass, so later changes to
// actors reach it through a refill only after FreeCollisionScenes.
enum CollisionSceneSlot { kSceneInUse = 0, kBoxScene = 1, kMeshScene = 2 };

void FillCollisionScene(CollisionScene& manager, const Scene& scene) {
    const bool boxes = manager.useTrackingBoxes != 0;
    if (const ObjList* actors = scene.actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            auto* actor = static_cast<Actor*>(actors->GetAt(i));
            if (!actor || (actor->flags & (kActorOff | kActorHidden)) ||
                std::strcmp(actor->internalName, "UNIVERSE") == 0 || actor->GetTypeCode() != kPropCode)
                continue;
            if (!(boxes ? actor->trackingBox : actor->geometry)) continue;
            manager.AddActor(actor);
        }
    }
    if (const ObjList* figures = scene.figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure) continue;
            manager.AddFigure(figure, !boxes);
            manager.ExcludeNeighbours(figure);
        }
    }
}

}  // namespace

int32_t Scene::CollideActors() {
    if (!collisionOn) return 0;
    const SceneState& state = GetSceneState();
    const bool boxes = state.options.boxesAlways || (state.PlaybackRunning && state.options.fastTracking);
    CollisionScene*& chosen = collisionScenes[boxes ? kBoxScene : kMeshScene];
    if (!chosen) {
        chosen = new (std::nothrow) CollisionScene;
        if (!chosen) {
            collisionScenes[kSceneInUse] = nullptr;
            return 0;
        }
        // The flag has to be set before the fill, because FillCollisionScene reads it to choose
        // between trackingBox and geometry.
        chosen->useTrackingBoxes = boxes ? 1 : 0;
        FillCollisionScene(*chosen, *this);
    }
    collisionScenes[kSceneInUse] = chosen;
    chosen->Collide();
    return 0;
}

void Scene::FreeCollisionScenes() {
    delete collisionScenes[kBoxScene];
    delete collisionScenes[kMeshScene];
    // The in-use slot is cleared too, since it points at one of the two scenes just deleted.
    collisionScenes[kSceneInUse] = collisionScenes[kBoxScene] = collisionScenes[kMeshScene] = nullptr;
}

int32_t Scene::CollisionContactCount() const {
    const CollisionScene* inUse = collisionScenes[kSceneInUse];
    return inUse && inUse->report ? inUse->report->count : 0;
}
