// Scene lookups by name, actor membership, the light registry and figure
// parenting.
#include <cstring>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Length of the name up to (not including) its last ':'.
size_t StemLength(const char* name) {
    // The last colon is the one that counts, so "a:b:2" has the stem "a:b", and a name without a
    // colon is its own stem.
    const char* colon = std::strrchr(name, ':');
    return colon ? static_cast<size_t>(colon - name) : std::strlen(name);
}

// List positions count from 1, so walks run from 1 to Count() inclusive.
Actor* ActorAt(const ObjList* list, int32_t position) { return static_cast<Actor*>(list->GetAt(position)); }

bool IsLight(const Actor* actor) { return actor && actor->GetTypeCode() == kLightCode; }
bool IsCamera(const Actor* actor) { return actor && actor->GetTypeCode() == kCameraCode; }

}  // namespace

// "hip:1" matches "hip:2" and plain "hip", but not "hips:1", whose stem is longer. The lengths are
// compared first, so memcmp stays inside both names. A null name matches nothing.
bool NameMatchesIgnoringSuffix(const char* a, const char* b) {
    if (!a || !b) return false;
    const size_t n = StemLength(a);
    return n == StemLength(b) && std::memcmp(a, b, n) == 0;
}

bool ActorNameMatches(const SceneObject* object, const char* name) {
    return object && NameMatchesIgnoringSuffix(object->internalName, name);
}

// Unlike the stem match, this compares the whole display name, suffix and letter case included.
bool DisplayNameEquals(const SceneObject* object, const char* name) {
    return object && name && std::strcmp(object->displayName, name) == 0;
}

// The indexes answer as the walks in list order would (ActorNameIndex.h).
Actor* Scene::FindActorByName(const char* name) const {
    if (!name) return nullptr;
    // The scene's own actors come first, then the current figure, then the listed figures in
    // order, so a stem shared by several figures resolves to the current one.
    if (Actor* hit = actorNames.FindByStem(actors, name)) return hit;
    if (currentFigure) {
        if (Actor* hit = currentFigure->actorNames.FindByStem(currentFigure->actors, name)) return hit;
    }
    // No figure's actor index holds the stem: the walk would find none.
    if (!figures || !figureActorNames.Find(kStemName, NameStem(name))) return nullptr;
    for (int32_t i = 1; i <= figures->Count(); ++i) {
        auto* figure = static_cast<Figure*>(figures->GetAt(i));
        if (!figure) continue;
        if (Actor* hit = figure->actorNames.FindByStem(figure->actors, name)) return hit;
    }
    return nullptr;
}

// Other figures are not searched here, and SetFigureParent relies on that when it picks a figure
// by switching currentFigure.
Actor* Scene::FindActorByDisplayName(const char* name) const {
    if (!name) return nullptr;
    if (Actor* hit = actorNames.FindByDisplayName(actors, name)) return hit;
    return currentFigure ? currentFigure->actorNames.FindByDisplayName(currentFigure->actors, name) : nullptr;
}

void Scene::AddActor(Actor* actor, int32_t, bool toFigure) {
    if (!actor) return;
    if (toFigure && currentFigure) {
        currentFigure->AddActorFirst(actor);
    } else if (actors && !actorNames.Holds(actors, actor)) {
        // Finds the last entry that is neither light nor camera, so the new actor goes ahead of
        // the trailing lights and cameras. With body, prop, light, camera the walk stops at 2 and
        // inserts at 3. When no such entry exists, after stays 0 and the actor goes first.
        int32_t after = 0;
        for (int32_t i = actors->Count(); i >= 1; --i) {
            Actor* entry = ActorAt(actors, i);
            if (!IsLight(entry) && !IsCamera(entry)) {
                after = i;
                break;
            }
        }
        if (actors->InsertAt(actor, after + 1)) actorNames.NoteInserted(actors, after + 1);
    }
    if (IsLight(actor)) RegisterLight(actor);
    MarkActorAdded();
}

void Scene::AddActorLast(Actor* actor, int32_t, bool toFigure) {
    if (!actor) return;
    if (toFigure && currentFigure) {
        currentFigure->AddActor(actor);
        // A prop joining the figure also leaves the actor list, a step AddActor does not take.
        if (actor->IsKind(kPropFamily)) TakeOutOfActorList(actor);
    } else if (actors && !actorNames.Holds(actors, actor)) {
        if (actors->Append(actor) > 0) actorNames.NoteInserted(actors, actors->Count());
    }
    if (IsLight(actor)) RegisterLight(actor);
    MarkActorAdded();
}

void Scene::RegisterLight(Actor* light) {
    if (!light || !lights || lightMembership.Holds(*lights, light)) return;
    const int32_t before = lights->Count();
    // Append leaves the count unchanged when storage cannot grow, so the membership index hears
    // only of lights that really went in.
    if (lights->Append(light) > before) lightMembership.NoteAppended(*lights, light);
}

void Scene::UnregisterLight(Actor* light) {
    if (!lights || !lightMembership.Holds(*lights, light)) return;
    // IndexOf gives 0 for an absent element. The index is told after the removal, as it is given
    // the shortened list.
    if (const int32_t at = lights->IndexOf(light)) {
        lights->RemoveAt(at);
        lightMembership.NoteRemoved(*lights, light);
    }
}

bool Scene::HoldsLight(const Actor* light) const { return lights && lightMembership.Holds(*lights, light); }

// Callers count lights from 0 while the list counts from 1, hence the added 1.
Actor* Scene::GetLight(int32_t index) const {
    if (!lights || index < 0 || index >= lights->Count()) return nullptr;
    return ActorAt(lights, index + 1);
}

int32_t Scene::LightCount() const { return lights ? lights->Count() : 0; }

void Scene::SetFigureParent(const char* figureName, const char* actorName) {
    Actor* parentActor = nullptr;
    bool insideFigure = false;
    const char* universeLabel = LocalizedName(1030, 4);
    if (figureName && figureName[0] != '\0' && std::strcmp(figureName, universeLabel) != 0) {
        Figure* figure = FindFigureByDisplayName(figureName);
        if (figure && actorName) {
            // The field is switched directly because SetCurrentFigure would also rewrite the scene
            // state and re-parent a hand, face or posing camera.
            Figure* const previous = currentFigure;
            currentFigure = figure;
            parentActor = FindActorByDisplayName(actorName);
            currentFigure = previous;
            insideFigure = true;
        } else {
            // With no such figure, or no actor name given, figureName is itself tried as an
            // actor's display name.
            parentActor = FindActorByDisplayName(figureName);
        }
    }
    // An empty name, the universe label and a failed lookup all end at the universe actor.
    if (!parentActor) parentActor = FindActorByName(kUniverseActorName);

    if (currentFigure && currentFigure->rootActor)
        currentFigure->rootActor->SetParent(parentActor, 1, 0, 0, nullptr, 0, 0);

    if (insideFigure && figures) {
        // Every figure after the figure it hangs from. A move per pass at
        // most count * count times: a loop of figures cannot spin forever.
        const int32_t count = figures->Count();
        // Two figures hanging from each other would swap places on every pass; with a count of 2
        // this stops after 5.
        for (int32_t guard = 0; guard < count * count + 1; ++guard) {
            bool moved = false;
            for (int32_t i = 1; i <= figures->Count() && !moved; ++i) {
                auto* f = static_cast<Figure*>(figures->GetAt(i));
                if (!f || !f->rootActor || !f->rootActor->parent) continue;
                Figure* g = f->rootActor->parent->figure;
                // A parent outside any figure, or within the same one, sets no order.
                if (!g || g == f) continue;
                const int32_t gAt = figures->IndexOf(g);
                if (gAt != 0 && i < gAt) {
                    figures->MoveTo(f, gAt);
                    moved = true;
                }
            }
            if (!moved) break;
        }
    }
    if (currentFigure && currentFigure->defaultPick) MarkDirtyBit8(0, 0);
}

// Keys are clamped only when the flag is set; clearing it does not bring back earlier key values.
void Scene::SetUseLimits(uint8_t flag) {
    display.useLimits = flag;
    GetSceneState().UseLimits = flag;
    if (flag) ForEachActor([](Actor* actor, void*) { ClampActorKeysCallback(actor); }, nullptr);
}

// The pointer must have been an Actor* when it became void*, since the cast back adjusts nothing.
void ClampActorKeysCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (!actor || !actor->channels) return;
    for (int32_t i = 1; i <= actor->channels->Count(); ++i)
        if (auto* channel = static_cast<Channel*>(actor->channels->GetAt(i))) channel->ClampKeysToLimits();
}
