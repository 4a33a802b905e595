// Editing of the scene document: deleting the current actor and the state
// of the figure set-up. These are the first forms the single-mesh set-up
// needs; the scene's editing work completes them here.
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"

void Scene::DeleteCurrentActor() {
    Actor* actor = CurrentActor();
    if (!actor) return;
    if (actor->figure) {
        actor->figure->RemoveActor(actor);
    } else if (actors && actorNames.Holds(actors, actor)) {
        if (const int32_t at = actors->IndexOf(actor)) {
            actors->RemoveAt(at);
            actorNames.NoteRemoved(actors, actor);
        }
    }
    UnregisterLight(actor);
    if (setupActor == actor) setupActor = nullptr;
    delete actor;  // clears the current actor
}

void Scene::ResetFigurePose(Figure* figure) {
    setupFigure = figure;
    if (!figure || !figure->actors) return;
    // The tracks turn static first, so that the reset touches no key.
    for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
        Actor* actor = ActorInList(figure->actors, i);
        if (!actor) continue;
        actor->SetKeyTracksStatic(true);
        actor->ResetTransformChannels(false);
    }
}
