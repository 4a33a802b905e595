// Scene-wide actor walks, counts, collections and the channel copies of
// the symmetry tools.
#include <new>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/DynArray.h"
#include "engine/port/PortInput.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Count is read again on each pass, so entries that fn appends to this list are visited too. Null
// entries are skipped.
void WalkList(const ObjList* list, void (*fn)(Actor*, void*), void* arg) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (auto* actor = static_cast<Actor*>(list->GetAt(i))) fn(actor, arg);
}

// A null source list counts as success. On failure the entries copied so far stay in the target,
// which is why the collectors below delete their list when this returns false.
bool AppendAll(ObjList* to, const ObjList* from) {
    if (!from) return true;
    for (int32_t i = 1; i <= from->Count(); ++i) {
        const int32_t before = to->Count();
        if (to->Append(from->GetAt(i)) == before) return false;
    }
    return true;
}

// The internal name wins over the display name when the two would match different channels.
Channel* ChannelByNames(const Actor* part, const char* name) {
    Channel* channel = part->FindChannelByName(name);
    return channel ? channel : part->FindChannelByDisplayName(name);
}

}  // namespace

// Visits the scene's own actors first, then those of each figure in list order. fn is a plain
// function pointer, so a lambda passed here cannot capture and has to reach its state through arg,
// as the counters below do.
void Scene::ForEachActor(void (*fn)(Actor*, void*), void* arg) const {
    WalkList(actors, fn, arg);
    if (!figures) return;
    for (int32_t i = 1; i <= figures->Count(); ++i)
        if (auto* figure = static_cast<Figure*>(figures->GetAt(i))) WalkList(figure->actors, fn, arg);
}

void EvaluateChannelsCallback(void* actor) {
    if (actor) static_cast<Actor*>(actor)->KeyChannelsAtCurrentFrame(false);
}

void RefreshActorCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (!actor) return;
    actor->SaveChannelValues();
    actor->PropagateChange();
}

void AfterLoadCallback(void* actor) {
    if (actor) static_cast<Actor*>(actor)->AfterLoad();
}

// A prop is excluded even when it belongs to a figure, and so is an actor without a figure.
bool IsNonRootBodyPart(const Actor* actor) {
    return actor && !actor->IsKind(kPropFamily) && actor->figure && actor->figure->rootActor != actor;
}

void Scene::ClearActorChangeFlags() {
    ForEachActor([](Actor* actor, void*) { actor->ClearChangeFlags(); }, nullptr);
}

// Walks the figures itself instead of using ForEachActor, because each figure's key check has to
// follow the commits of its own actors.
uint32_t Scene::CommitChanges() {
    WalkList(actors, [](Actor* actor, void*) { actor->CommitChanges(); }, nullptr);
    if (figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure) continue;
            WalkList(figure->actors, [](Actor* actor, void*) { actor->CommitChanges(); }, nullptr);
            if (figure->KeysChanged()) figure->RebuildKeySummary();
        }
    }
    // Read last, so a change flag set by the commits above is included. The result is the masked
    // bit, not 0 or 1.
    return flags & kSceneChanged;
}

int32_t Scene::CountActors() const {
    int32_t count = 0;
    ForEachActor([](Actor*, void* n) { ++*static_cast<int32_t*>(n); }, &count);
    return count;
}

int32_t Scene::CountChannels() const {
    int32_t count = 0;
    ForEachActor(
        [](Actor* actor, void* n) {
            if (actor->channels) *static_cast<int32_t*>(n) += actor->channels->Count();
        },
        &count);
    return count;
}

// Takes the scene's own actors and those of the current figure; other figures are left out. The
// caller gets a new list to delete, or null on failure, but never a partial list. Without any
// actors the list is empty, not null.
ObjList* Scene::CollectActiveActors() const {
    auto* list = new (std::nothrow) ObjList;
    if (!list) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    if (!AppendAll(list, actors) || (currentFigure && !AppendAll(list, currentFigure->actors))) {
        delete list;
        return nullptr;
    }
    return list;
}

ObjList* Scene::CollectAllActors() const {
    auto* list = new (std::nothrow) ObjList;
    if (!list) {
        OutOfMemoryFlag() = 1;
        return nullptr;
    }
    bool ok = AppendAll(list, actors);
    if (figures) {
        // ok in the loop condition stops the copying at the first failed append.
        for (int32_t i = 1; ok && i <= figures->Count(); ++i)
            if (auto* figure = static_cast<Figure*>(figures->GetAt(i))) ok = AppendAll(list, figure->actors);
    }
    if (!ok) {
        delete list;
        return nullptr;
    }
    return list;
}

// Only the scene's own list is searched, so cameras held in a figure's actor list would stay as
// they are.
void Scene::HideAllCameras() {
    WalkList(
        actors,
        [](Actor* actor, void*) {
            if (actor->GetTypeCode() == kCameraCode) actor->SetOn(false);
        },
        nullptr);
}

void Scene::InsertActor(Actor* actor, int32_t) {
    if (!actor || !actors) return;
    int32_t at = 1;
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        auto* entry = static_cast<Actor*>(actors->GetAt(i));
        // The new actor goes directly behind the first entry that is not a camera. With camera,
        // camera, prop, light the loop stops at i = 3 and the actor takes position 4, before the
        // light. If the list is empty or holds only cameras, at stays 1 and the actor goes to the
        // front.
        if (!entry || entry->GetTypeCode() != kCameraCode) {
            at = i + 1;
            break;
        }
    }
    // The name index is told only of an insertion that took place, with the same position, so that
    // it stays in step with the list.
    if (actors->InsertAt(actor, at)) actorNames.NoteInserted(actors, at);
    if (actor->GetTypeCode() == kLightCode) RegisterLight(actor);
}

namespace {

// Both parts by name, each channel by internal then display name; with a
// kind other than -1 a channel of another kind is dropped and, when either
// is then missing, both are taken by kind. False unless both are found.
bool FindChannelPair(const Scene& scene, const char* sourcePart, const char* sourceChannel, const char* targetPart,
                     const char* targetChannel, int32_t kind, Channel** fromOut, Channel** toOut) {
    Actor* source = scene.FindActorByName(sourcePart);
    Actor* target = scene.FindActorByName(targetPart);
    if (!source || !target) return false;
    Channel* from = ChannelByNames(source, sourceChannel);
    if (!from && kind == -1) return false;
    Channel* to = ChannelByNames(target, targetChannel);
    if (!to && kind == -1) return false;
    // With kind -1 both channels are present here, since a missing one has already returned false;
    // the kind check therefore applies only to a real kind.
    if (!to || kind != -1) {
        if (from && from->kind != kind) from = nullptr;
        if (to && to->kind != kind) to = nullptr;
    }
    // One missing channel replaces both, so the pair has the same kind. Asked for kind 7 with a
    // source channel of kind 7 and a target channel of kind 9, the target is dropped and each part
    // is then searched for kind 7.
    if (!from || !to) {
        from = source->FindChannelByKind(kind);
        to = target->FindChannelByKind(kind);
    }
    *fromOut = from;
    *toOut = to;
    return from && to;
}

}  // namespace

void Scene::CopyChannelValue(const char* sourcePart, const char* sourceChannel, const char* targetPart,
                             const char* targetChannel, float factor, int32_t kind) {
    if (flags & kSceneFigureSetup) return;
    Channel* from = nullptr;
    Channel* to = nullptr;
    if (FindChannelPair(*this, sourcePart, sourceChannel, targetPart, targetChannel, kind, &from, &to)) {
        float value = 0.0f;
        // The flag is up only while the source is read; it must be down again before SetValue,
        // which is to run as a normal change.
        readingValues = 1;
        from->GetValue(&value);
        readingValues = 0;
        to->SetValue(value * factor);
        if (IsAltKeyDown()) {
            // A negative factor turns the range around, so the limits trade places to keep the
            // minimum below the maximum. Source limits -10 and 90 with factor -1 give lo = -90 and
            // hi = 10.
            if (factor < 0.0f) {
                const float lo = factor * from->maxValue;
                const float hi = factor * from->minValue;
                to->minValue = lo;
                to->maxValue = hi;
            } else {
                to->minValue = from->minValue;
                to->maxValue = from->maxValue;
            }
        }
    }
}

void Scene::SwapChannelValues(const char* partA, const char* channelA, const char* partB, const char* channelB,
                              float factor, int32_t kind) {
    Channel* a = nullptr;
    Channel* b = nullptr;
    if (!FindChannelPair(*this, partA, channelA, partB, channelB, kind, &a, &b)) return;
    float valueA = 0.0f;
    float valueB = 0.0f;
    // Both values are read before either is written, or the second channel would get back its own
    // value. Values 10 and 30 with factor -1 end as -30 and -10.
    a->GetValue(&valueA);
    b->GetValue(&valueB);
    a->SetValue(valueB * factor);
    b->SetValue(valueA * factor);
}

void Scene::NegateChannelValue(const char* partName, const char* channelName, int32_t kind) {
    Actor* part = FindActorByName(partName);
    if (!part) return;
    Channel* channel = ChannelByNames(part, channelName);
    // The kind is only a fallback here: a channel found by name is used whatever its kind, unlike
    // in FindChannelPair.
    if (!channel) channel = part->FindChannelByKind(kind);
    if (!channel) return;
    float value = 0.0f;
    channel->GetValue(&value);
    channel->SetValue(-value);
}

namespace {

// Serves the wrappers below, whose operations take no argument and return nothing. A call through
// a member pointer still reaches the override if the operation is virtual.
void ForEachIn(const ObjList* list, void (Actor::*op)()) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (auto* actor = static_cast<Actor*>(list->GetAt(i))) (actor->*op)();
}

// Also covers null. The light callbacks below get a void pointer that must really point to an
// Actor, since the cast from void cannot check it.
bool IsLightActor(const Actor* actor) { return actor && actor->GetTypeCode() == kLightCode; }

}  // namespace

void ForEachActorSaveState(const ObjList* list) { ForEachIn(list, &Actor::SaveState); }
void ForEachActorRestoreState(const ObjList* list) { ForEachIn(list, &Actor::RestoreState); }
void ForEachActorAfterLoad(const ObjList* list) { ForEachIn(list, &Actor::AfterLoad); }
void ForEachActorHook29(const ObjList* list) { ForEachIn(list, &Actor::RunChannelHook1); }
void ForEachActorHook30(const ObjList* list) { ForEachIn(list, &Actor::RunChannelHook2); }
void ForEachActorHook32(const ObjList* list) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i)
        if (auto* actor = static_cast<Actor*>(list->GetAt(i))) actor->RunChannelHook4();
}
void ForEachActorHook34(const ObjList* list) { ForEachIn(list, &Actor::RunChannelHook6); }
void ForEachActorHook35(const ObjList* list) { ForEachIn(list, &Actor::RunChannelHook7); }
void ForEachActorHook36(const ObjList* list) { ForEachIn(list, &Actor::RunChannelHook8); }

void ForEachStandardPartRefresh(const ObjList* list) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        auto* actor = static_cast<Actor*>(list->GetAt(i));
        // The double negation selects the actors whose internal name is a standard part name; the
        // others are left alone.
        if (actor && !IsNotStandardPartName(actor->internalName)) RefreshActorCallback(actor);
    }
}

void ForEachActorClampKeys(const ObjList* list) {
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i) ClampActorKeysCallback(list->GetAt(i));
}

void ShowFigureCallback(void* figure) {
    if (figure) static_cast<Figure*>(figure)->SetDisplayOn(true);
}

void MemorizeFigureCallback(void* figure) {
    if (figure) static_cast<Figure*>(figure)->Memorize();
}

void RefreshLightCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (!IsLightActor(actor)) return;
    actor->SaveChannelValues();
    actor->UpdateHierarchy();
}

void LightsOptionCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (!IsLightActor(actor)) return;
    const uint8_t option = GetSceneState().options.lightsOption;
    // The update is requested only when the lights go on, and before SetOn; option 0 just switches
    // the light off.
    if (option) actor->SetUpdatePending(1);
    actor->SetOn(option != 0);
}

void LightAfterLoadCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (IsLightActor(actor)) actor->AfterLoad();
}

void LightJointPointsCallback(void* object) {
    auto* actor = static_cast<Actor*>(object);
    if (IsLightActor(actor)) actor->SaveJointPoints();
}

void EndPointFromChildCallback(void* actor) {
    if (actor) static_cast<Actor*>(actor)->EndPointFromFirstChild();
}

// The flag byte is a latch: it is set to 1 on the first match and not cleared here, so the caller
// must set it to 0 before a walk. Later actors are then passed over without a test.
void FindGeometryKind5Callback(void* object, void* flag) {
    auto* actor = static_cast<Actor*>(object);
    auto* found = static_cast<uint8_t*>(flag);
    if (actor && found && *found != 1 && actor->geometrySourceKind == 5) *found = 1;
}

// Works with the same kind of latch as FindGeometryKind5Callback, so the two need separate flag
// bytes if both answers are wanted.
void FindPropCallback(void* object, void* flag) {
    auto* actor = static_cast<Actor*>(object);
    auto* found = static_cast<uint8_t*>(flag);
    if (actor && found && *found != 1 && actor->IsKind(kPropFamily)) *found = 1;
}

// Here the second argument is an input: the byte is read for each actor, and null or 0 makes the
// call do nothing.
void RebuildWeldMapsCallback(void* object, void* enable) {
    auto* actor = static_cast<Actor*>(object);
    if (actor && enable && *static_cast<uint8_t*>(enable)) actor->RebuildWeldMaps();
}

bool DifferentObjects(const void* a, const void* b) { return a != b; }

// Writes out only when a match is found, so the caller should preset it. The first match in the
// scene's own list wins; actors held by figures are not searched. The name compared is the
// localised one, so the match depends on the actor's display name in that language.
void Scene::UniverseAbdomenOrigin(Vec3* out) const {
    if (!out || !actors) return;
    const char* abdomen = LocalizedName(1024, 5);
    for (int32_t i = 1; i <= actors->Count(); ++i) {
        auto* actor = static_cast<Actor*>(actors->GetAt(i));
        if (DisplayNameEquals(actor, abdomen)) {
            actor->GetOrigin(out);
            return;
        }
    }
}

// Null when no camera is current, which callers have to test before use.
Matrix4* Scene::CurrentCameraMatrix() const { return currentCamera ? currentCamera->WorldMatrix() : nullptr; }
