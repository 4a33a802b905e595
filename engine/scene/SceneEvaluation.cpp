// Scene evaluation passes: preparing every visible actor for a view, handing
// posed meshes to the mesh sink, depth range and bounds, the update passes
// and the chain-dynamics step.
#include <algorithm>
#include <cfloat>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Seed for ComputeDepthRange, which starts nearest at +100000 and farthest at -100000. If no actor
// reports a depth, the result stays inverted, with nearest greater than farthest.
constexpr float kDepthStart = 100000.0f;

bool IsLight(const Actor* actor) { return actor->IsKind(kLightCode); }

// List positions are one-based, so callers loop from 1 through Count() and test the result for
// null. The cast is unchecked, so the list must hold only actors.
Actor* ActorAt(const ObjList* list, int32_t position) { return static_cast<Actor*>(list->GetAt(position)); }

// Widens the shared scene range and never narrows it, so the caller must seed both ends first.
// Folding 5..20 and then 12..40 leaves 5..40.
void FoldDepth(float nearest, float farthest) {
    SceneState& state = GetSceneState();
    if (nearest < state.SceneDepthNearest) state.SceneDepthNearest = nearest;
    if (farthest > state.SceneDepthFarthest) state.SceneDepthFarthest = farthest;
}

// Prepares the non-light actors of one list and stops at the first non-zero status, which it hands
// back unchanged. A null list counts as success, but the out-of-memory flag is tested first and
// wins even then.
int32_t ActorListPass(const ObjList* list, const Matrix4* view, bool depthOnly) {
    if (OutOfMemoryFlag()) return kSceneOutOfMemory;
    if (!list) return 0;
    float nearest = FLT_MAX;
    float farthest = -FLT_MAX;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        Actor* actor = ActorAt(list, i);
        if (!actor || IsLight(actor)) continue;
        int32_t status;
        if (depthOnly) {
            status = actor->PrepareDraw(view, true, false, &nearest, &farthest);
            // The locals are not reset between actors. Repeating an earlier actor's range is
            // harmless because the fold only takes minima and maxima. It runs before the status
            // test, so a failing actor's depths are folded too.
            FoldDepth(nearest, farthest);
        } else {
            status = actor->PrepareDraw(view, false, false, nullptr, nullptr);
        }
        if (status != 0) return status;
    }
    return 0;
}

// Installs a figure's type for the scope and restores the previous one on
// every exit.
class FigureTypeScope {
public:
    FigureTypeScope() : saved_(GetSceneState().CurrentFigureType) {}
    ~FigureTypeScope() { GetSceneState().CurrentFigureType = saved_; }
    // Leaves saved_ alone, so however many figures are installed in turn, Restore and the
    // destructor go back to the type that was current when the scope was built.
    void Install(const Figure* figure) { GetSceneState().CurrentFigureType = figure->figureType; }
    void Restore() { GetSceneState().CurrentFigureType = saved_; }

private:
    int32_t saved_;
};

// Draws each displayed figure's actors and then its guides, with that figure's type current
// throughout. The early returns skip Restore() and rely on the scope's destructor to put the
// previous type back.
int32_t FigurePass(const ObjList* figures, const Matrix4* view, bool depthOnly) {
    FigureTypeScope type;
    if (!figures) return 0;
    for (int32_t i = 1; i <= figures->Count(); ++i) {
        if (OutOfMemoryFlag()) return kSceneOutOfMemory;
        auto* figure = static_cast<Figure*>(figures->GetAt(i));
        if (!figure || !figure->IsDisplayOn()) continue;
        type.Install(figure);
        const int32_t status = ActorListPass(figure->actors, view, depthOnly);
        if (status != 0) return status;
        // The flag is polled again around DrawGuides because that call's result is not examined
        // here; the flag is how running out of memory gets noticed.
        if (OutOfMemoryFlag()) return kSceneOutOfMemory;
        figure->DrawGuides();
        if (OutOfMemoryFlag()) return kSceneOutOfMemory;
        type.Restore();
    }
    return 0;
}

int32_t LightPass(const ObjList* lights, const Matrix4* view) {
    if (OutOfMemoryFlag()) return kSceneOutOfMemory;
    if (!lights) return 0;
    for (int32_t i = 1; i <= lights->Count(); ++i) {
        Actor* light = ActorAt(lights, i);
        if (!light) continue;
        if (const int32_t status = light->PrepareDraw(view, false, false, nullptr, nullptr)) return status;
    }
    return 0;
}

// Emits one actor, keeping the first non-zero status.
void Emit(Actor* actor, int32_t& first) {
    // The null view and the third argument set to true distinguish emission from the preparing
    // calls in the passes above.
    const int32_t status = actor->PrepareDraw(nullptr, false, true, nullptr, nullptr);
    if (first == 0) first = status;
}

// Applies one actor method to the scene's own actors first, then to those of the current figure
// only. Other figures are not visited.
void ForBothSets(const Scene& scene, void (Actor::*op)()) {
    if (scene.actors) {
        for (int32_t i = 1; i <= scene.actors->Count(); ++i)
            if (Actor* a = ActorAt(scene.actors, i)) (a->*op)();
    }
    if (scene.currentFigure && scene.currentFigure->actors) {
        const ObjList* list = scene.currentFigure->actors;
        for (int32_t i = 1; i <= list->Count(); ++i)
            if (Actor* a = ActorAt(list, i)) (a->*op)();
    }
}

}  // namespace

// Runs the actor, figure and light passes once, or twice when collision contacts force a
// correction. An actor or figure failure returns at once, whereas a light status is held in
// result, so the hook and collision steps still run. If a second cycle happens, its light status
// replaces the first.
int32_t Scene::Evaluate(const Matrix4* view, bool depthOnly, bool withLights, bool collisionPass) {
    int32_t result = 0;
    for (int32_t cycle = 0; cycle < 2; ++cycle) {
        // Reseeded on each cycle, so depths from poses before the correction do not linger in the
        // final range.
        if (depthOnly) {
            GetSceneState().SceneDepthNearest = FLT_MAX;
            GetSceneState().SceneDepthFarthest = -FLT_MAX;
        }
        if (const int32_t status = ActorListPass(actors, view, depthOnly)) return status;
        if (const int32_t status = FigurePass(figures, view, depthOnly)) return status;
        result = withLights ? LightPass(lights, view) : 0;
        EvaluateHook();
        // The collision correction runs a second cycle only when the
        // collision pass found contacts.
        if (cycle == 0 && collisionPass && collisionOn) {
            // Must come before the contact count is read below. It runs only in the first cycle,
            // so the corrected pose is not collided again and the loop ends after two cycles at
            // most.
            CollideActors();
            if (!collisionStop && collisionScenes[0] && CollisionContactCount() > 0) {
                ForEachActor(
                    [](Actor* actor, void*) {
                        if (actor->channels) {
                            for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
                                auto* channel = static_cast<Channel*>(actor->channels->GetAt(i));
                                if (!channel) continue;
                                // The static value has to be applied before it is cleared. The
                                // actor is then marked pending so that UpdateAll picks up the
                                // change.
                                channel->ApplyStaticValue();
                                channel->ClearStaticValue();
                            }
                        }
                        actor->SetUpdatePending(1);
                    },
                    nullptr);
                // Brings the scene up to date with the changed channels before the next cycle
                // prepares the actors again.
                UpdateAll();
                continue;
            }
        }
        break;
    }
    // Clears static values on every channel once the cycles are done, whether or not a correction
    // took place, so none carries over into the next evaluation.
    if (collisionScenes[0] && collisionOn) {
        ForEachActor(
            [](Actor* actor, void*) {
                if (!actor->channels) return;
                for (int32_t i = 1; i <= actor->channels->Count(); ++i)
                    if (auto* channel = static_cast<Channel*>(actor->channels->GetAt(i))) channel->ClearStaticValue();
            },
            nullptr);
    }
    return result;
}

// Unlike Evaluate, a failure does not stop the walk: every eligible actor is still emitted and the
// first non-zero status is returned. With statuses 0, 3, 5 the result is 3. Lights found in the
// actor lists are skipped; the separate light list goes last, and only on request.
int32_t Scene::EmitPosedMeshes(bool withLights) {
    int32_t first = 0;
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i) {
            Actor* actor = ActorAt(actors, i);
            if (actor && !IsLight(actor)) Emit(actor, first);
        }
    }
    if (figures) {
        FigureTypeScope type;
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure) continue;
            type.Install(figure);
            if (figure->IsDisplayOn()) {
                if (figure->actors) {
                    for (int32_t j = 1; j <= figure->actors->Count(); ++j) {
                        Actor* actor = ActorAt(figure->actors, j);
                        if (actor && !IsLight(actor)) Emit(actor, first);
                    }
                }
                figure->DrawGuides();
            }
            type.Restore();
        }
    }
    if (withLights && lights) {
        for (int32_t i = 1; i <= lights->Count(); ++i)
            if (Actor* light = ActorAt(lights, i)) Emit(light, first);
    }
    return first;
}

// Change propagation comes first, then the figures' transforms, and last the point-at step from
// the root actor, which therefore runs after both.
void Scene::UpdateAll() {
    PropagateChanges(true, false, false);
    if (figures) figures->ForEach(FigureUpdateTransformsCallback);
    if (rootActor) rootActor->ApplyPointAt(false);
}

// Actors of hidden figures are left unmarked, while the scene's own actors are marked regardless
// of any figure's display state.
void Scene::MarkAllActorsChanged() {
    if (figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure || !figure->IsDisplayOn() || !figure->actors) continue;
            for (int32_t j = 1; j <= figure->actors->Count(); ++j)
                if (Actor* actor = ActorAt(figure->actors, j)) actor->SetUpdatePending(1);
        }
    }
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i)
            if (Actor* actor = ActorAt(actors, i)) actor->SetUpdatePending(1);
    }
}

// Rebuilds the shared scene bounds from scratch out of the displayed figures' actors and the
// scene's own. The light list is not walked.
void Scene::ComputeBounds() {
    BoundingBox& bounds = GetSceneState().SceneBounds;
    InitBox(bounds);
    // Takes the smaller minimum and the larger maximum on each axis independently. For example, x
    // extents -1..2 and 0..5 merge into -1..5.
    auto extend = [&bounds](const ObjList* list) {
        if (!list) return;
        for (int32_t i = 1; i <= list->Count(); ++i) {
            Actor* actor = ActorAt(list, i);
            if (!actor) continue;
            BoundingBox box;
            actor->GetWorldBounds(&box);
            // Union by component.
            bounds.minX = std::min(bounds.minX, box.minX);
            bounds.minY = std::min(bounds.minY, box.minY);
            bounds.minZ = std::min(bounds.minZ, box.minZ);
            bounds.maxX = std::max(bounds.maxX, box.maxX);
            bounds.maxY = std::max(bounds.maxY, box.maxY);
            bounds.maxZ = std::max(bounds.maxZ, box.maxZ);
        }
    };
    if (figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (figure && figure->IsDisplayOn()) extend(figure->actors);
        }
    }
    extend(actors);
}

// Measures depth without a full evaluation, writing the range to the shared scene state.
// PrepareDraw's status is ignored, so one failing actor does not stop the rest from being
// measured.
void Scene::ComputeDepthRange(const Matrix4* view) {
    SceneState& state = GetSceneState();
    state.SceneDepthNearest = kDepthStart;
    state.SceneDepthFarthest = -kDepthStart;
    auto visit = [view](const ObjList* list) {
        if (!list) return;
        for (int32_t i = 1; i <= list->Count(); ++i) {
            Actor* actor = ActorAt(list, i);
            if (!actor) continue;
            // Seeded afresh for each actor, so an actor that reports nothing folds in the starting
            // values and leaves the scene range unchanged.
            float nearest = kDepthStart;
            float farthest = -kDepthStart;
            actor->PrepareDraw(view, true, false, &nearest, &farthest);
            FoldDepth(nearest, farthest);
        }
    };
    if (figures) {
        FigureTypeScope type;
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure || !figure->IsDisplayOn()) continue;
            type.Install(figure);
            visit(figure->actors);
            type.Restore();
        }
    }
    visit(actors);
}

// Advances the chain dynamics by one step, then propagates the resulting change from a root actor.
// Nothing happens without a scene actor list, even if a current figure is set.
void RunActorUpdatePasses(Scene* scene) {
    if (!scene || !scene->actors) return;
    SceneState& state = GetSceneState();
    // Chain membership is wiped on both sets before the dragged actor links its chain, so links
    // from an earlier step do not survive.
    ForBothSets(*scene, &Actor::ClearInChain);
    if (state.DraggedChainActor) state.DraggedChainActor->LinkDynamicsChain();
    ForBothSets(*scene, &Actor::BeginChainStep);
    for (int32_t stage = 1; stage <= 4; ++stage) {
        // Published in the shared state before the stage's passes run, so the actor methods can
        // tell which of the four Runge-Kutta stages is in progress.
        state.ChainStepStage = stage;
        // Each pass finishes over both sets before the next begins, so anchors are set for all
        // visited actors before a derivative is computed, and all derivatives exist before one is
        // applied. Merging these into a single loop per actor would break that order.
        ForBothSets(*scene, &Actor::SetChainAnchors);
        ForBothSets(*scene, &Actor::ComputeChainDerivative);
        ForBothSets(*scene, &Actor::ApplyChainDerivative);
        ForBothSets(*scene, &Actor::Rk4Accumulate);
    }
    ForBothSets(*scene, &Actor::UpdateChainPoints);
    ForBothSets(*scene, &Actor::CommitChainMotionAndEndPoint);
    Actor* current = CurrentActor();
    Figure* figure = scene->currentFigure;
    // Propagation starts at the figure's root only when the current actor belongs to the current
    // figure; otherwise it starts at the scene root. If the figure is chosen but has no root,
    // nothing is propagated.
    if (figure && current && current->figure == figure) {
        if (figure->rootActor) figure->rootActor->PropagateChange();
    } else if (scene->rootActor) {
        scene->rootActor->PropagateChange();
    }
}
