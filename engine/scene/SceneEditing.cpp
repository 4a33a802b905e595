// Editing of the scene document: deleting the current actor with what
// depends on it, deleting the current figure, loading figure and prop files.
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/MeshHolders.h"
#include "engine/channels/Channel.h"
#include "engine/fileio/FileIoState.h"
#include "engine/fileio/GeometryCache.h"
#include "engine/figures/Camera.h"
#include "engine/figures/DeformerProps.h"
#include "engine/figures/Figure.h"
#include "engine/figures/InkyChain.h"
#include "engine/figures/Light.h"
#include "engine/math/MaterialRecord.h"
#include "engine/port/DynArray.h"
#include "engine/port/IndexedString.h"
#include "engine/names/LocalizedNames.h"
#include "engine/scene/FixedText.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/ReadSceneFile.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"
#include "platform/toolbox/ToolboxMemory.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/toolbox/ToolboxText.h"

namespace {

// Deletes actors and figures and reads figure, prop and hair files into the scene.
// DeleteCurrentActor works on the shared current actor: it deletes dependants by making each
// current in turn, then detaches the actor, clears references to it and frees it last.
// DeleteCurrentFigure likewise moves outside actors off the figure before freeing it. The loaders
// set the reader's options, call ReadSceneFile and then finish what came in; props and hair are
// recognised by comparing the scene's actors before and after the read. Edit flags and the current
// actor are shared state, so the order of steps matters.
constexpr const char* kChestActorName = "chest";
// The localised name of "chest": entry 4 of the standard part names.
constexpr int16_t kPartNameList = 1024;
constexpr int16_t kChestNameEntry = 4;

// Reader options of a figure read; the set-up adds kReaderOptionNoGeometry.
constexpr uint32_t kReaderOptionsFigureRead = 0x60;
// A read that ran out of memory clears the flag when the toolbox has more
// than this free, or failing that a largest free block above the second.
constexpr int32_t kFreeBytesAfterFigure = 0xFA000;
constexpr int32_t kFreeBlockAfterFigure = 0x4B000;
constexpr int32_t kMessageActorRead = 1038;
// Entry 12 of list 1026: the text between an imported prop's name and its
// number.
constexpr int16_t kImportNameList = 1026;
constexpr int16_t kImportNameEntry = 12;
// The hair library folder: entry 59 of list 1032.
constexpr int16_t kLibraryFolderList = 1032;
constexpr int16_t kHairFolderEntry = 59;
constexpr uint32_t kReaderOptionsHairRead = 0x800020;
constexpr const char* kHairName = "figureHair";
constexpr const char* kTempHairName = "tempHairName";
constexpr const char* kHeadName = "head";
// The leg chains in two spellings; a name the figure does not have is passed over when the chains
// are turned on.
constexpr const char* kLegChains[] = {"leftLeg", "rightLeg", "LeftLeg", "RightLeg"};


// The universe-level actors before a read, and those the read added, in
// list order: a read places what it adds among the actors already there.
std::unordered_set<const Actor*> UniverseActorSet(const Scene& scene) {
    std::unordered_set<const Actor*> held;
    for (int32_t i = 1; scene.actors && i <= scene.actors->Count(); ++i) held.insert(ActorInList(scene.actors, i));
    return held;
}

std::vector<Actor*> ActorsAddedSince(const Scene& scene, const std::unordered_set<const Actor*>& before) {
    std::vector<Actor*> added;
    for (int32_t i = 1; scene.actors && i <= scene.actors->Count(); ++i) {
        Actor* actor = ActorInList(scene.actors, i);
        // Comparing with the earlier set rather than counting from the old end matters: if A, B
        // becomes A, C, B, the result is C.
        if (actor && before.count(actor) == 0) added.push_back(actor);
    }
    return added;
}
bool InSetupMode(const Scene& scene) { return (scene.flags & kSceneFigureSetup) != 0; }

// Whether the current actor may be deleted: props, lights and cameras
// always; body parts only in set-up mode, and never a figure's root there.
bool MayDelete(const Scene& scene, const Actor* actor) {
    const bool setup = InSetupMode(scene);
    // This test comes before the tests by kind, so in set-up mode nothing further down can allow
    // the deletion of a root.
    if (setup && actor->figure && actor->figure->rootActor == actor) return false;
    if (actor->IsKind(kPropFamily) || IsExactType(actor, kLightCode) || IsExactType(actor, kCameraCode)) return true;
    return setup && IsExactType(actor, kBodyPartCode);
}

bool MagnetHoldsZone(const DeformerProp* magnet, const Actor* zone) {
    for (int32_t z = 1; z <= magnet->ZoneCount(); ++z)
        if (magnet->ZoneAt(z) == zone) return true;
    return false;
}

bool InFigure(const Actor* actor, const Figure* figure) { return actor && actor->figure == figure; }

// A camera's orbit target inside the figure is dropped.
void DropTargetInFigure(Actor* actor, const Figure* figure) {
    if (!IsExactType(actor, kCameraCode)) return;
    auto* camera = static_cast<Camera*>(actor);
    if (InFigure(camera->target, figure)) camera->target = nullptr;
}

// Whether the name, cut at its first ':', is "BODY".
bool IsBodyName(const char* name) {
    const size_t length = std::strcspn(name, ":");
    // Comparing the lengths first rules out names that only begin alike: "BODY:3" is cut to 4
    // characters and matches, while "BODYGUARD" has 9 and does not.
    return length == std::strlen(kBodyActorName) && std::strncmp(name, kBodyActorName, length) == 0;
}

}  // namespace

// DeleteCurrentActor takes its victim from the shared state, so the dependant is made current for
// the call and the actor is put back afterwards. A null dependant, or the actor itself, is
// ignored.
void Scene::DeleteDependant(Actor* dependant, Actor* actor) {
    if (!dependant || dependant == actor) return;
    GetActorState().CurrentActor = dependant;
    DeleteCurrentActor();
    GetActorState().CurrentActor = actor;
}

// Deletes what cannot stay without the actor. A deformer takes its zones and base prop with it, a
// base prop takes its magnet and the magnet's zones, and a zone takes the deformers that hold it
// together with their base props. Other kinds have no dependants here.
void Scene::DeleteDependants(Actor* actor) {
    if (actor->IsKind(kDeformerPropFamily)) {
        auto* magnet = static_cast<DeformerProp*>(actor);
        // The walk goes backwards because a deleted zone leaves the list. The count is tested
        // again on each step, in case one deletion shortened the list by more than one.
        for (int32_t z = magnet->ZoneCount(); z >= 1; --z)
            if (z <= magnet->ZoneCount()) DeleteDependant(magnet->ZoneAt(z), actor);
        DeleteDependant(magnet->baseProp, actor);
    } else if (IsExactType(actor, kBasePropCode)) {
        auto* base = static_cast<BaseProp*>(actor);
        if (DeformerProp* magnet = base->deformerProp) {
            for (int32_t z = magnet->ZoneCount(); z >= 1; --z)
                if (z <= magnet->ZoneCount()) DeleteDependant(magnet->ZoneAt(z), actor);
            // The base prop forgets a magnet that goes; read it again.
            DeleteDependant(base->deformerProp, actor);
        }
    } else if (actor->IsKind(kZonePropFamily)) {
        // The magnets are found before any goes: a deletion changes the
        // scene's lists.
        std::vector<DeformerProp*> users;
        if (ObjList* all = CollectAllActors()) {
            for (int32_t i = 1; i <= all->Count(); ++i) {
                Actor* other = ActorInList(all, i);
                if (other && other->IsKind(kDeformerPropFamily) &&
                    MagnetHoldsZone(static_cast<DeformerProp*>(other), actor))
                    users.push_back(static_cast<DeformerProp*>(other));
            }
            delete all;
        }
        for (DeformerProp* magnet : users) {
            // The base prop goes first, while the magnet that points to it still exists.
            DeleteDependant(magnet->baseProp, actor);
            DeleteDependant(magnet, actor);
        }
    }
}

// Takes the actor out of the structures that list it: its figure, its parent's children, the
// scene's actors and the lights. Its own children move up to its parent, so deleting a link in the
// middle keeps the rest of the hierarchy connected.
void Scene::DetachDeletedActor(Actor* actor) {
    if (Figure* figure = actor->figure) figure->RemoveActor(actor);
    actor->figure = nullptr;
    // The parent is read now because the actor's own link is dropped further down.
    Actor* newParent = actor->parent;
    if (actor->children) {
        // Each re-parenting takes the child out of this list; a refused one
        // stays, so the walk goes by position.
        for (int32_t i = actor->children->Count(); i >= 1; --i) {
            if (i > actor->children->Count()) continue;
            Actor* child = ActorInList(actor->children, i);
            if (!child) continue;
            // These two pointers are kept apart from the actual parent, so they are moved as well;
            // otherwise the child would go on pointing at a deleted actor.
            if (child->inkyParent == actor) child->inkyParent = newParent;
            if (child->nonInkyParent == actor) child->nonInkyParent = newParent;
            child->SetParent(newParent, 1, 0, 0, nullptr, 0, 0);
        }
    }
    actor->SetParent(nullptr, 0, 0, 0, nullptr, 1, 0);
    TakeOutOfActorList(actor);
    UnregisterLight(actor);
}

// Positions count from 1, so an index of 0 means the actor is not listed. The name index is told
// of the removal, so that it stays in step with the list; an actor in neither is left alone.
void Scene::TakeOutOfActorList(Actor* actor) {
    if (!actors || !actorNames.Holds(actors, actor)) return;
    if (const int32_t at = actors->IndexOf(actor)) {
        actors->RemoveAt(at);
        actorNames.NoteRemoved(actors, actor);
    }
}

// Clears what the other actors still hold on the one being deleted: channels that use it,
// dependant links and weld partners. It has to run before the actor is freed, since it both
// compares with the actor and calls it.
void Scene::ForgetDeletedActor(Actor* actor) {
    ObjList* all = CollectAllActors();
    if (!all) return;
    for (int32_t i = 1; i <= all->Count(); ++i) {
        Actor* other = ActorInList(all, i);
        if (!other || other == actor) continue;
        if (ObjList* list = other->channels) {
            for (int32_t c = list->Count(); c >= 1; --c) {
                // Removing one channel may take others with it, so a position past the present end
                // is skipped.
                if (c > list->Count()) continue;
                auto* channel = static_cast<Channel*>(list->GetAt(c));
                if (channel && channel->UsesActor(actor)) other->RemoveChannel(channel);
            }
        }
        if (other->HasDependant(actor)) {
            // The other hears it go, as from its destruction, before the
            // link is dropped: a deformer or base prop would otherwise keep
            // a pointer to it.
            other->RemoveDependant(actor);
            actor->UnlinkReference(other);
        }
        // Weld partners sit in a fixed array; a cleared slot stays empty and the others keep their
        // places.
        for (int32_t w = 0; w < kMaxWelds; ++w)
            if (other->weldPartners[w] == actor) other->weldPartners[w] = nullptr;
    }
    delete all;
}

// Builds the bone meshes of the remaining actors again after a deletion in set-up mode. It runs
// after the children have been re-parented, so the bones follow the new hierarchy.
void Scene::RebuildBonesWithout(const Actor* actor) {
    ObjList* all = CollectAllActors();
    if (!all) return;
    // Body-part children per parent, counted once so that a wide parent
    // costs its children once and not once per child.
    std::unordered_map<const Actor*, int32_t> bodyPartChildren;
    auto countOf = [&bodyPartChildren](Actor* parent) {
        auto found = bodyPartChildren.find(parent);
        if (found != bodyPartChildren.end()) return found->second;
        int32_t count = 0;
        if (parent->children)
            for (int32_t k = 1; k <= parent->children->Count(); ++k)
                if (IsExactType(ActorInList(parent->children, k), kBodyPartCode)) ++count;
        bodyPartChildren.emplace(parent, count);
        return count;
    };
    for (int32_t i = 1; i <= all->Count(); ++i) {
        Actor* bone = ActorInList(all, i);
        if (!bone || bone == actor || !(bone->flags & kActorBoneMesh)) continue;
        Actor* parent = bone->parent;
        if (parent && parent != actor && (parent->flags & kActorBoneMesh)) {
            // With exactly one body part below it, the parent's bone can end where this bone
            // begins, so its end point is set there. With two or more there is no single place to
            // end at, and the parent's mesh is simply rebuilt. Props among the children do not
            // count.
            if (countOf(parent) == 1)
                parent->SetEndPoint(bone->origin);
            else
                parent->BuildBoneGeometry();
        }
        bone->BuildBoneGeometry();
    }
    delete all;
}

// Tells which actor to select when the given one is gone, and moves the figure's default pick off
// it if need be. Without a figure or a default pick this is the actor named "chest". Passing null
// just reads the present choice. The result is null when the figure has no other actor.
Actor* Scene::DefaultPickAfterDeleting(const Actor* actor) {
    Figure* figure = currentFigure;
    if (!figure || !figure->defaultPick) return FindActorByName(kChestActorName);
    if (figure->defaultPick == actor) {
        // The figure's first actor, passing over the one that goes.
        figure->defaultPick = nullptr;
        for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i) {
            Actor* candidate = ActorInList(figure->actors, i);
            if (candidate && candidate != actor) {
                figure->defaultPick = candidate;
                break;
            }
        }
    }
    return figure->defaultPick;
}

// Deletes the current actor if MayDelete allows it, and otherwise returns without a change. It
// calls itself through DeleteDependant and for a light's shadow camera, so each step has to hold
// for a nested call too.
void Scene::DeleteCurrentActor() {
    Actor* actor = CurrentActor();
    if (!actor || !MayDelete(*this, actor)) return;
    SceneState& state = GetSceneState();
    {
        EditFlagsGuard restoreFlags;
        if (IsExactType(actor, kLightCode)) {
            if (Camera* shadow = static_cast<Light*>(actor)->shadowCamera) {
                state.EditInProgressFlag = 1;
                // The view leaves the shadow camera for the main camera before the shadow camera
                // is deleted.
                if (currentCamera == shadow) SetCurrentCamera(cameras[kMainCamera], true);
                GetActorState().CurrentActor = shadow;
                DeleteCurrentActor();
            }
        }
        // Only the outermost deletion looks for dependants. A zone leads to its magnet and the
        // magnet back to the zone, so without this flag the nested calls would go round in a
        // circle.
        if (!state.DeletionInProgress) {
            // Deleting the shadow camera has changed the current actor, so it is set again here.
            GetActorState().CurrentActor = actor;
            state.DeletionInProgress = 1;
            state.EditInProgressFlag = 1;
            DeleteDependants(actor);
        }
        GetActorState().CurrentActor = nullptr;
    }

    // Called for its side effect: if the figure's default pick is the actor that goes, it is moved
    // to another one before the next line selects it.
    DefaultPickAfterDeleting(actor);
    MarkDirtyBit8(0, 0);  // selects the default pick, "chest" or the current camera

    DetachDeletedActor(actor);
    ForgetDeletedActor(actor);
    // JoinSetupActorToFigure uses this pointer later on, so it must not outlive the actor.
    if (setupActor == actor) setupActor = nullptr;
    if (InSetupMode(*this)) RebuildBonesWithout(actor);

    delete actor;
    MarkStructureChanged();
    state.LastPickedActor = DefaultPickAfterDeleting(nullptr);
    NotifyOwner(kMessageStructureEdit, 0);
}

// Cuts the links between the figure and the rest of the scene in both directions before the figure
// is freed, so that no parent or camera target points into it. The figure's own root is left to
// DeleteCurrentFigure.
void Scene::ReleaseFromFigure(Figure* gone) {
    Actor* universe = FindActorByName(kUniverseActorName);
    // Lights hanging on the figure go to "UNIVERSE"; their cameras drop
    // targets inside it.
    for (int32_t i = 1; lights && i <= lights->Count(); ++i) {
        Actor* light = ActorInList(lights, i);
        if (!light || !InFigure(light->parent, gone)) continue;
        for (int32_t c = 1; light->children && c <= light->children->Count(); ++c)
            DropTargetInFigure(ActorInList(light->children, c), gone);
        light->SetParent(universe, 0, 0, 1, nullptr, 0, 0);
    }
    for (int32_t i = 1; actors && i <= actors->Count(); ++i) {
        Actor* actor = ActorInList(actors, i);
        if (!actor) continue;
        if (InFigure(actor->parent, gone)) actor->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
        DropTargetInFigure(actor, gone);
    }
    // Other figures' actors hanging on it go to their own root.
    for (int32_t f = 1; figures && f <= figures->Count(); ++f) {
        auto* other = static_cast<Figure*>(figures->GetAt(f));
        if (!other || other == gone || !other->actors) continue;
        for (int32_t i = 1; i <= other->actors->Count(); ++i) {
            Actor* actor = ActorInList(other->actors, i);
            if (actor && InFigure(actor->parent, gone)) actor->SetParent(other->rootActor, 1, 0, 0, nullptr, 0, 0);
        }
    }
    if (!gone->actors) return;
    // The figure's own actors hanging on other figures leave them, and other
    // figures hanging on it go to "UNIVERSE".
    for (int32_t i = 1; i <= gone->actors->Count(); ++i) {
        Actor* actor = ActorInList(gone->actors, i);
        if (!actor) continue;
        if (actor != gone->rootActor && actor->parent && actor->parent->figure && actor->parent->figure != gone)
            actor->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
        if (!actor->children) continue;
        // Moving another figure's root takes it out of the very list being walked, so the walk
        // uses a copy.
        const ObjList children(*actor->children);
        for (int32_t c = 1; c <= children.Count(); ++c) {
            Actor* child = ActorInList(&children, c);
            if (child && child->figure && child->figure != gone && child->figure->rootActor)
                child->figure->rootActor->SetParent(universe, 1, 0, 0, nullptr, 0, 0);
        }
    }
}

// Prefers the first figure that is displayed. If none is, the first in the list is switched on, so
// the new current figure is a visible one. Null means no figures are left.
Figure* Scene::ChooseNextFigure() {
    if (!figures || figures->Count() == 0) return nullptr;
    for (int32_t f = 1; f <= figures->Count(); ++f) {
        auto* figure = static_cast<Figure*>(figures->GetAt(f));
        if (figure && figure->IsDisplayOn()) return figure;
    }
    auto* first = static_cast<Figure*>(figures->GetAt(1));
    if (first) first->SetDisplayOn(true);
    return first;
}

// Deletes the current figure, makes another one current and tries to select an actor of the same
// display name there. With "Left Hand" current, the next figure's "Left Hand" is picked if there
// is one.
void Scene::DeleteCurrentFigure() {
    // The name to pick again afterwards.
    char keptName[kLocalizedNameBytes] = {};
    const Actor* current = CurrentActor();
    // Lights and cameras do not belong to the body, so with one of them current the localised
    // chest name is looked for instead.
    if (current && !IsExactType(current, kLightCode) && !IsExactType(current, kCameraCode))
        CopyFixedText(keptName, current->displayName);
    else
        CopyFixedText(keptName, LocalizedName(kPartNameList, kChestNameEntry));

    if (Figure* gone = currentFigure) {
        MarkStructureChanged();
        BeforeFigureRemovalHook();
        ReleaseFromFigure(gone);
        if (Actor* root = gone->rootActor) root->SetParent(nullptr, 0, 0, 0, nullptr, 0, 0);
        // The figure leaves the list before ChooseNextFigure runs, which could otherwise return
        // the one being deleted.
        if (figures) figures->Remove(gone);
        currentFigure = nullptr;
        delete gone;
        GetActorState().CurrentActor = nullptr;

        SetCurrentFigure(ChooseNextFigure());
        MarkDirtyBit8(0, 0);  // selects the default pick or "chest"

        SceneState& state = GetSceneState();
        // A body name is not looked up. The choice then falls to the new figure's default pick,
        // and last to the localised chest.
        Actor* picked = IsBodyName(keptName) ? nullptr : FindActorByDisplayName(keptName);
        if (!picked && currentFigure) picked = currentFigure->defaultPick;
        if (!picked) picked = FindActorByDisplayName(LocalizedName(kPartNameList, kChestNameEntry));
        state.LastPickedActor = picked;
        GetActorState().CurrentActor = nullptr;
        if (picked) MarkDirtyBit8(0, 0);
        if (!currentFigure) AfterEditHook();
    }
    // This part also runs when there was no current figure. It comes after the figure is freed, so
    // the cache is purged and checked against what remains.
    if (GeometryCache* cache = CurrentGeometryCache()) {
        cache->Purge();
        CheckGeometryCacheReferences("after a figure was removed");
    }
}

// Cuts a trailing number with its separator off the name in place: "hat_12" becomes "hat" and "box
// 2_3" becomes "box 2". A name such as "hat_1a", "hat_" or "_5" stays as it is.
void StripNumericSuffix(char* name) {
    if (!name) return;
    const size_t length = std::strlen(name);
    // The last character and the first are never the separator.
    for (size_t at = length >= 2 ? length - 2 : 0; at >= 1; --at) {
        if (name[at] != '_' && name[at] != ' ') continue;
        // Only the last separator counts: one character after it that is not a digit ends the
        // search, and earlier separators are not tried.
        for (size_t k = at + 1; k < length; ++k)
            if (name[k] < '0' || name[k] > '9') return;
        name[at] = '\0';
        return;
    }
}

bool IsNotLightOrCamera(const Actor* actor) {
    return !IsExactType(actor, kLightCode) && !IsExactType(actor, kCameraCode);
}

// Copies from the figure's records into those that apply to the actor under the same name, the
// opposite direction to taking materials from an actor.
void Scene::CopyFigureMaterialsToActor(Actor* actor, Figure* figure) {
    if (!actor || !figure) return;
    for (MaterialRecord* record = figure->materials; record; record = record->next)
        if (MaterialRecord* found = FindDrawnMaterial(actor, record->name)) Material::Copy(record, found);
}

void Scene::GoToFrameQuietly(int32_t frame) {
    if (movieInfo) movieInfo->SetCurrentFrame(static_cast<float>(frame), 0, false);
}

// In set-up mode the figure is shown as bones in its reset pose with its inky chains off.
// Otherwise the leg chains it has are turned on.
void Scene::PoseLoadedFigure(Figure* figure, bool setup) {
    if (setup) {
        for (int32_t i = 1; figure->actors && i <= figure->actors->Count(); ++i)
            if (Actor* actor = ActorInList(figure->actors, i)) actor->BuildBoneGeometry();
        ResetFigurePose(figure);
        figure->TurnAllInkyChainsOff();
        return;
    }
    for (const char* name : kLegChains)
        if (InkyChain* chain = figure->FindInkyChain(name)) figure->TurnInkyChainOn(chain, false);
}

// Makes the set-up prop part of the figure that was just read. The caller has already checked that
// there is both a prop and a figure.
void Scene::JoinSetupActorToFigure(Figure* figure) {
    Actor* prop = setupActor;
    figure->SyncMaterials(prop);
    // This has to happen before the figure is set and the custom flag cleared below: from then on
    // the lookup by name would return the figure's records themselves and not the prop's.
    CopyFigureMaterialsToActor(prop, figure);
    prop->SetParent(figure->rootActor, 0, 0, 1, nullptr, 0, 0);
    // The figure lists it first.
    if (prop->figure && prop->figure != figure) prop->figure->RemoveActor(prop);
    if (figure->actors && figure->actors->Contains(prop))
        figure->actors->MoveToFront(prop);
    else
        figure->AddActorFirst(prop);
    prop->figure = figure;
    // Without this flag FindDrawnMaterial goes to the figure's records, which SyncMaterials has
    // brought into line with the prop.
    prop->flags &= ~kActorCustomMaterial;
    MarkDirtyBit8(0, 0);
}

// Reads a figure at frame 0, poses it and returns to the frame the movie was at. Returns 1 if the
// read fails, else 0, which includes the case where memory ran out and the current figure was
// deleted again.
int32_t Scene::LoadFigureFile(const char* path, bool setup, int32_t extra) {
    SceneState& state = GetSceneState();
    FileIoState& io = GetFileIoState();
    bool failed = false;
    {
        EditFlagsGuard restoreFlags;
        state.EditInProgressFlag = 1;
        // A fractional frame is cut to a whole one, so 12.7 comes back as 12.
        const int32_t frame = movieInfo ? static_cast<int32_t>(movieInfo->GetCurrentFrame()) : 0;
        GoToFrameQuietly(0);
        io.SceneFileOptions = kReaderOptionsFigureRead | (setup ? kReaderOptionNoGeometry : 0u);
        failed = ReadSceneFile(this, path, 0, nullptr, extra) != 0;
        if (!failed) {
            // A read can report success and still have run out of memory, so the flag is tested
            // apart from the result.
            if (OutOfMemoryFlag()) {
                DeleteCurrentFigure();
                int32_t total = 0;
                int32_t largestBlock = 0;
                ToolboxPurgeSpace(&total, &largestBlock);
                // Either test is enough to clear the flag: more than 1,024,000 bytes free in
                // total, or one block above 307,200 bytes. If both fail, the flag stays up for
                // later code to see.
                if (ToolboxFreeMemory() > kFreeBytesAfterFigure || largestBlock > kFreeBlockAfterFigure)
                    OutOfMemoryFlag() = 0;
            }
            if (currentFigure) PoseLoadedFigure(currentFigure, setup);
        }
        // A failed read, too, leaves the reader idle and the movie at the
        // frame it was at.
        GoToFrameQuietly(frame);
        io.SceneFileOptions = kReaderOptionsIdle;
        if (!failed) {
            NotifyOwner(kMessageStructureEdit, 0);
            // Joining selects through its own MarkDirtyBit8 call, so the other branch serves the
            // remaining cases, and only while the initial tool is in use.
            if (setup && currentFigure && setupActor)
                JoinSetupActorToFigure(currentFigure);
            else if (state.CurrentTool == kInitialTool)
                MarkDirtyBit8(0, 0);  // selects the default pick or "chest"
        }
        AfterLoadHook();
    }
    NotifyOwner(kFrameMessage, 0);
    if (failed) return 1;
    if (currentFigure) currentFigure->PostReadHook();
    NotifyOwner(kFrameMessage, 0);
    return 0;
}

// Reads a prop file and renames the props it added; other added actors keep their names. A prop
// shown as "Hat_3" gets the internal name "Hat" and is shown as "Hat", the list's text and 1.
// Returns 1 if the read fails, else 0.
int32_t Scene::ImportPropFile(const char* path, int32_t extra) {
    GetFileIoState().SceneFileOptions = kReaderOptionsSceneRead;
    // This has to be taken before the read, as the new actors are told from the old by it.
    const std::unordered_set<const Actor*> before = UniverseActorSet(*this);
    if (ReadSceneFile(this, path, 0, nullptr, extra) != 0) return 1;

    unsigned char listed[kIndexedStringBytes] = {};
    char between[kIndexedStringBytes] = {};
    ToolboxGetListString(listed, kImportNameList, kImportNameEntry);
    ToolboxLengthPrefixedToC(listed, between);
    for (Actor* prop : ActorsAddedSince(*this, before)) {
        if (!prop->IsKind(kPropFamily)) continue;
        char bare[kObjectNameBytes];
        CopyFixedText(bare, prop->displayName);
        StripNumericSuffix(bare);
        char shown[kObjectNameBytes];
        FormatText(shown, sizeof shown, "%s%s%ld", bare, between, 1L);
        prop->SetDisplayName(shown, 0);
        prop->SetInternalName(bare, 0);
        prop->UpdateHierarchy();
        // The flag makes the prop keep to its own records even if it later joins a figure.
        prop->flags |= kActorCustomMaterial;
        NotifyOwner(kMessageActorRead, 0);
        MarkDirtyBit8(0, 0);
    }
    AfterEditHook();
    return 0;
}

// Reads a hair prop, puts it in place of the current figure's old hair and hangs it on the head.
// With fullPath the name is the whole path; otherwise it is looked for in the library folder.
// Returns true on each path, also when the read added no prop.
bool Scene::AttachHair(const char* name, const char* subFolder, bool fullPath) {
    char path[2 * kIndexedStringBytes] = {};
    if (fullPath) {
        CopyFixedText(path, name);
    } else {
        unsigned char listed[kIndexedStringBytes] = {};
        char folder[kIndexedStringBytes] = {};
        ToolboxGetListString(listed, kLibraryFolderList, kHairFolderEntry);
        ToolboxLengthPrefixedToC(listed, folder);
        // The folder text is joined directly to what follows, so it has to end with its own
        // separator; only the subfolder gets a ':' here.
        if (subFolder)
            FormatText(path, sizeof path, "%s%s:%s", folder, subFolder, name ? name : "");
        else
            FormatText(path, sizeof path, "%s%s", folder, name ? name : "");
    }
    // The old hair is looked up before the read, while nothing newly read can answer to the same
    // name.
    Actor* oldHair = currentFigure ? currentFigure->FindActorByInternalName(kHairName) : nullptr;

    GetFileIoState().SceneFileOptions = kReaderOptionsHairRead;
    const std::unordered_set<const Actor*> before = UniverseActorSet(*this);
    ReadSceneFile(this, path, 0, nullptr, 1);
    // The hair is what the read added, never an actor that was there.
    Actor* hair = nullptr;
    for (Actor* added : ActorsAddedSince(*this, before)) {
        if (IsNotLightOrCamera(added)) {
            hair = added;
            break;
        }
    }
    if (!hair || !hair->IsKind(kPropFamily)) return true;

    {
        EditFlagsGuard restoreFlags;
        GetSceneState().EditInProgressFlag = 1;
        Actor* head = currentFigure ? currentFigure->FindActorByInternalName(kHeadName) : nullptr;
        // Until the old hair is gone the new one goes by a temporary name, so the two never share
        // the hair's name.
        hair->SetInternalName(kTempHairName, 0);
        if (oldHair && currentFigure && oldHair->figure == currentFigure) {
            // The selection is refreshed first, because MarkDirtyBit8 may choose a current actor
            // itself and would undo the assignment below.
            MarkDirtyBit8(0, 0);
            GetActorState().CurrentActor = oldHair;
            DeleteCurrentActor();
        }
        char shown[kObjectNameBytes];
        CopyFixedText(shown, hair->displayName);
        StripNumericSuffix(shown);
        hair->SetDisplayName(shown, 0);
        hair->SetInternalName(kHairName, 0);
        hair->UpdateHierarchy();
        if (head) {
            hair->SetParent(head, 0, 0, 0, nullptr, 0, 0);
            // A refused parent leaves the hair in the scene's list. Once it has joined a figure,
            // it is taken out of that list, so it is held in one place only. Without a head it
            // stays a prop of the scene.
            if (hair->parent) {
                hair->figure = hair->parent->figure;
                if (hair->figure) {
                    hair->figure->AddActor(hair);
                    TakeOutOfActorList(hair);
                }
            }
        }
        // The earlier update saw the hair before it had its new parent, so the hierarchy is
        // updated once more.
        hair->UpdateHierarchy();
        NotifyOwner(kMessageActorRead, 0);
        AfterEditHook();
        MarkDirtyBit8(0, 0);
    }
    NotifyOwner(kFrameMessage, 0);
    return true;
}
