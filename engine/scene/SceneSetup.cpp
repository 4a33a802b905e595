// The figure set-up mode of the scene: the reset pose, the records that
// keep every actor's on-state while one figure is shown alone, the anchor
// of the set-up figure; and the figure list callbacks and the figure-type
// table.
#include <cstring>
#include <new>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/names/LocalizedNames.h"
#include "engine/port/MessageSink.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/ObjectFactory.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// The note that the set-up keeps no morph targets or geometry switches.
constexpr int16_t kSetupNoteList = 3035;
constexpr int16_t kSetupMorphNote = 11;
constexpr int32_t kMessageSetupActorRead = 1038;
// The localised "BODY": entry 1 of the standard part names.
constexpr int16_t kSetupPartNameList = 1024;
constexpr int16_t kBodyNameEntry = 1;
constexpr float kNewRootEndY = 0.2f;


// Calls fn for each non-null channel, and does nothing for an actor without a channel list.
template <class Fn>
void ForEachChannel(Actor* actor, Fn&& fn) {
    for (int32_t c = 1; actor->channels && c <= actor->channels->Count(); ++c)
        if (auto* channel = static_cast<Channel*>(actor->channels->GetAt(c))) fn(channel);
}

// A keyed channel holds its current value as a static one, marked as made
// static by the set-up.
void FreezeForSetup(Scene& scene, Channel* channel) {
    // A channel without keys, or one already static, is left without the flag, so that
    // ThawAfterSetup does not switch on keys that were off before the set-up. This also lets
    // ResetFigurePose and BeginFigureSetup both freeze the same channel.
    if (!channel->keyTrack || channel->keyTrack->IsStatic()) return;
    channel->flags |= kChannelMadeStaticBySetup;
    scene.readingValues = 1;
    // The value is read while the keys still count; after SetFlag0(true) the reading would no
    // longer come from them.
    channel->GetValue(&channel->value);
    channel->keyTrack->SetFlag0(true);
    scene.readingValues = 0;
}

// A channel the set-up made static gets its keys back.
void ThawAfterSetup(Channel* channel) {
    // The flag is tested and then cleared, so a second thaw does nothing. EndFigureSetup relies on
    // this, as it may reach a channel twice.
    if (!(channel->flags & kChannelMadeStaticBySetup)) return;
    channel->flags &= ~kChannelMadeStaticBySetup;
    if (channel->keyTrack) channel->keyTrack->SetFlag0(false);
}

// The caller owns the record; null means that memory ran out. figureName stays empty for an actor
// without a figure, which later sends the lookup to the scene's own actors.
SetupRecord* NewSetupRecord(const Actor* actor) {
    auto* record = new (std::nothrow) SetupRecord;
    if (!record) return nullptr;
    CopyFixedText(record->internalName, actor->internalName);
    CopyFixedText(record->displayName, actor->displayName);
    if (actor->figure) CopyFixedText(record->figureName, actor->figure->displayName);
    record->wasOn = actor->IsOn() ? 1 : 0;
    return record;
}

// The table, made on first use, with one empty slot per actor.
GrowArray* SetupTableOfSize(uint32_t count) {
    // A reference to the pointer in the state, so a new table is stored there as soon as it is
    // made.
    GrowArray*& table = GetSceneState().SetupRecordTable;
    if (!table) {
        table = new (std::nothrow) GrowArray;
        if (!table) return nullptr;
        // A table that fails to initialise is removed again, since BeginFigureSetup takes any
        // table in the state as a sign that the set-up already runs.
        if (!table->Init(static_cast<int32_t>(sizeof(SetupRecord*)), 0, 0, 0, 1)) {
            delete table;
            table = nullptr;
            return nullptr;
        }
    }
    if (!table->SetCount(count)) return nullptr;
    auto** slots = static_cast<SetupRecord**>(table->data);
    // Slots start as null, because both EndFigureSetup and FreeSetupRecordTable read each of them,
    // filled or not.
    for (uint32_t i = 0; slots && i < count; ++i) slots[i] = nullptr;
    return table;
}

struct FigureTypeRow {
    int32_t first;
    int32_t second;
    int32_t value;
};

constexpr FigureTypeRow kFigureTypeRows[] = {
    {1313, 1329, 3800000}, {1314, 1330, 1500000}, {1315, 1331, 3350000}, {1316, 1332, 1500000},
    {1317, 1333, 3800000}, {1318, 1334, 1500000}, {1319, 1335, 3600000}, {1320, 1336, 1500000},
    {1321, 1337, 4100000}, {1322, 1338, 1500000}, {1323, 1339, 4000000}, {1324, 1340, 1600000},
    {1325, 1341, 3100000}, {1326, 1342, 1600000}, {1327, 1343, 3300000}, {1328, 1344, 1600000},
    {1104, 1128, 1000000}, {1078, 1120, 1300000}, {1217, 1218, 1400000}, {1077, 1121, 3900000},
    {1102, 1122, 1000000}, {1080, 1123, 1300000}, {1079, 1124, 3900000}, {1103, 1125, 1000000},
};
constexpr int32_t kFigureTypeDefault = 4000000;

// The figure of the records being put back, looked up once per run of
// records of one figure.
struct SetupFigureCache {
    char name[kSetupRecordNameBytes] = {};
    Figure* figure = nullptr;
};

// The actor a record was made for.
Actor* FindSetupRecordActor(Scene& scene, const SetupRecord& record, SetupFigureCache& cache) {
    Figure* figure = nullptr;
    if (record.figureName[0] != '\0') {
        // A figure's records follow each other: its lookup is made once.
        if (std::strcmp(cache.name, record.figureName) != 0) {
            // The name is stored even when the lookup finds no figure, so a failed search is not
            // repeated for the following records. The cache starts with an empty name, which
            // cannot match here because empty record names never get this far.
            CopyFixedText(cache.name, record.figureName);
            cache.figure = scene.FindFigureByDisplayName(record.figureName);
        }
        figure = cache.figure;
    }
    // By the internal name, exactly: display names need not be unique.
    if (figure && figure->actors)
        if (Actor* found = figure->actorNames.FindByInternalName(figure->actors, record.internalName)) return found;
    // The scene's own actors are searched when the record names no figure or its figure is gone.
    // If the figure exists but lacks the internal name, the search goes straight on to the display
    // name.
    if (!figure)
        if (Actor* found = scene.actorNames.FindByInternalName(scene.actors, record.internalName)) return found;
    // Else by display name, the record's figure current for the lookup.
    Figure* const kept = scene.currentFigure;
    if (figure) scene.currentFigure = figure;
    Actor* found = scene.FindActorByDisplayName(record.displayName);
    scene.currentFigure = kept;
    return found;
}

}  // namespace

// Either id of a row gives its value: 1313 and 1329 both return 3800000. An id found in no row
// returns 4000000.
int32_t FigureTypeTableValue(int32_t id) {
    for (const FigureTypeRow& row : kFigureTypeRows)
        if (row.first == id || row.second == id) return row.value;
    return kFigureTypeDefault;
}

// The work done is the solving of the figure's inky chains; a null figure is ignored.
void FigureUpdateTransformsCallback(void* figure) {
    if (figure) static_cast<Figure*>(figure)->SolveInkyChains(nullptr);
}

// Works as an "all shown" test when the caller starts the counter at a non-zero value: one hidden
// figure sets it to 0 and nothing here raises it again.
void FigureClearIfHidden(void* figure, void* counter) {
    if (figure && counter && !static_cast<Figure*>(figure)->IsDisplayOn()) *static_cast<int32_t*>(counter) = 0;
}

// Adds to whatever the counter holds, so the caller starts it at 0 to get the number of shown
// figures.
void FigureCountIfShown(void* figure, void* counter) {
    if (figure && counter && static_cast<Figure*>(figure)->IsDisplayOn()) ++*static_cast<int32_t*>(counter);
}

void Scene::ResetFigurePose(Figure* figure) {
    // Stored before the null test, so that a call with null ends the figure's role; EndFigureSetup
    // uses it that way.
    setupFigure = figure;
    if (!figure || !figure->actors) return;
    for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
        Actor* actor = ActorInList(figure->actors, i);
        if (!actor) continue;
        ForEachChannel(actor, [this](Channel* channel) {
            // Freezing writes a reading into the channel's value, so it has to come before the
            // reset value is set.
            FreezeForSetup(*this, channel);
            // Kinds 1 to 6 (turns and translations) rest at 0, kinds 7 to 10 (scales) at 1. Other
            // kinds are frozen but keep their value.
            if (channel->kind >= 1 && channel->kind <= 6)
                channel->SetValue(0.0f);
            else if (channel->kind >= 7 && channel->kind <= 10)
                channel->SetValue(1.0f);
        });
    }
}

void Scene::SetSetupFigureAnchor(Actor* actor) { setupAnchor = actor; }

// A current actor inside the set-up figure is the anchor itself; one outside it gives way to that
// figure's root, or to none without such a figure. With no current actor the figure's root comes
// first, then the set-up actor; if neither exists, the anchor stays as it was.
void Scene::UpdateSetupFigureAnchor() {
    if (Actor* current = CurrentActor()) {
        if (setupFigure && current->figure == setupFigure)
            setupAnchor = current;
        else
            setupAnchor = setupFigure ? setupFigure->rootActor : nullptr;
    } else if (setupFigure) {
        setupAnchor = setupFigure->rootActor;
    } else if (setupActor) {
        setupAnchor = setupActor;
    }
}

int32_t Scene::BeginFigureSetup() {
    SceneState& state = GetSceneState();
    // Already set up: the records hold the true on-states.
    if ((flags & kSceneFigureSetup) || state.SetupRecordTable) return 0;
    flags |= kSceneFigureSetup;

    Actor* current = CurrentActor();
    // A current prop that belongs to no figure becomes the set-up actor; otherwise the current
    // figure builds one.
    if (current && current->IsKind(kPropFamily) && !current->figure) {
        SetSetupActor(current);
        if (current->HasGeomSwitchChannel()) SinkNotify(kSetupNoteList, kSetupMorphNote);
    } else if (currentFigure) {
        if (currentFigure->BuildSetupActor()) SinkNotify(kSetupNoteList, kSetupMorphNote);
    }

    if (ObjList* all = CollectAllActors()) {
        GrowArray* table = SetupTableOfSize(static_cast<uint32_t>(all->Count()));
        // If the table cannot be made, channels are still frozen and actors still hidden, just
        // without records.
        auto** slots = table ? static_cast<SetupRecord**>(table->data) : nullptr;
        for (int32_t i = 1; i <= all->Count(); ++i) {
            Actor* actor = ActorInList(all, i);
            if (!actor) continue;
            ForEachChannel(actor, [this](Channel* channel) { FreezeForSetup(*this, channel); });
            // The record has to be made before SetOn(false) below, as it reads the on-state.
            // Position i fills slot i - 1.
            if (slots) slots[i - 1] = NewSetupRecord(actor);
            // Parts of the set-up figure stay visible, and so does the set-up actor; other body
            // parts and props are switched off. Actors of other kinds keep their state.
            const bool shownPart = IsExactType(actor, kBodyPartCode) && setupFigure && actor->figure == setupFigure;
            if (actor != setupActor && (IsExactType(actor, kBodyPartCode) || actor->IsKind(kPropFamily)) && !shownPart)
                actor->SetOn(false);
        }
        delete all;
    }

    // Made after the walk, so the new root is neither recorded nor hidden.
    if (!setupFigure) MakeSetupFigure();
    return 0;
}

void Scene::MakeSetupFigure() {
    if (!NewFigure() || !currentFigure) return;
    Figure* figure = currentFigure;
    auto* root = static_cast<Actor*>(CreateObjectByType(kBodyPartCode, this, owner));
    if (!root) return;
    root->SetOn(true);
    CopyFixedText(root->internalName, kBodyActorName);
    CopyFixedText(root->displayName, LocalizedName(kSetupPartNameList, kBodyNameEntry));
    root->SetGeometrySource(5);
    root->CreateStandardChannels();
    root->SetOriginCopy(Vec3{0.0f, 0.0f, 0.0f}, true);
    root->SetEndPoint(Vec3{0.0f, kNewRootEndY, 0.0f});
    root->SetParentByName(kUniverseActorName);
    AddActorLast(root, 1, true);
    root->figure = figure;
    figure->rootActor = root;
    // Besides resetting the pose, this makes the new figure the set-up figure; the figure needs
    // its root and actors by then.
    ResetFigurePose(figure);
    if (setupActor) {
        figure->SyncMaterials(setupActor);
        CopyFigureMaterialsToActor(setupActor, figure);
        setupActor->flags &= ~kActorCustomMaterial;
    }
    SetSetupFigureAnchor(root);
    figure->UpdateBoundingBox();
    AfterEditHook();
    NotifyOwner(kMessageSetupActorRead, 0);
}

int32_t Scene::EndFigureSetup(bool quiet) {
    // Result 2 leaves before anything is undone: flag, records and frozen channels stay, and the
    // set-up goes on.
    if (setupFigure && setupFigure->FinishSetupActor(quiet) == 2) return 2;
    ResetFigurePose(nullptr);
    SetSetupActor(nullptr);
    flags &= ~kSceneFigureSetup;

    SceneState& state = GetSceneState();
    if (GrowArray* table = state.SetupRecordTable) {
        auto** slots = static_cast<SetupRecord**>(table->data);
        SetupFigureCache cache;
        for (uint32_t i = 0; slots && i < table->count; ++i) {
            SetupRecord* record = slots[i];
            if (!record) continue;
            // A record without a display name is not put back, but it is still deleted below.
            if (record->displayName[0] != '\0') {
                if (Actor* actor = FindSetupRecordActor(*this, *record, cache)) {
                    ForEachChannel(actor, ThawAfterSetup);
                    actor->SetOn(record->wasOn != 0);
                }
            }
            delete record;
            slots[i] = nullptr;
        }
        // The state lets go of the table before it is freed, so the SceneState destructor cannot
        // free it again. The slots were set to null for the same reason: FreeSetupRecordTable
        // deletes whatever they hold.
        state.SetupRecordTable = nullptr;
        FreeSetupRecordTable(table);
    }
    // This second walk reaches channels whose actor had no record or was not found by it.
    if (ObjList* all = CollectAllActors()) {
        for (int32_t i = 1; i <= all->Count(); ++i)
            if (Actor* actor = ActorInList(all, i)) ForEachChannel(actor, ThawAfterSetup);
        delete all;
    }
    return 0;
}
