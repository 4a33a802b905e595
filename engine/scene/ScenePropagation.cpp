// Change propagation from a changed actor, and the scene maintenance passes.
#include <vector>

#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/port/DynArray.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Bit of Channel::flags that SetAllChannelsMarked sets or clears; the other bits of the word are
// left as they are.
constexpr uint32_t kChannelMarked = 0x40;

// The size of an entry follows the pointer width: 4 + 4 = 8 bytes with 32-bit pointers, but 4 + 4
// of padding + 8 = 16 with 64-bit ones. EmptyArrayTable compares this size with the table's
// element size before it reads an entry.
struct ArrayTableEntry {
    int32_t word;
    void* array;  // owned DynArray
};

// The collected list belongs to the caller, so it is deleted here once fn has seen each non-null
// actor; without a list fn is not called. Positions in an ObjList start at 1.
template <class Fn>
void ForEachInAll(const Scene& scene, Fn&& fn) {
    if (ObjList* list = scene.CollectAllActors()) {
        for (int32_t i = 1; i <= list->Count(); ++i)
            if (auto* actor = static_cast<Actor*>(list->GetAt(i))) fn(actor);
        delete list;
    }
}

}  // namespace

// kActorUpdateMarkB doubles as the visited mark, so links that form a ring end the walk instead of
// repeating it. The caller has to clear the mark first (SetActorUpdateMarks): an actor that still
// carries it is passed over, together with whatever is reachable through it alone.
void PropagateActorChange(SceneObject* object) {
    // Depth first: an actor, then its children, its references and its
    // dependants, each list in order; a stack of its own, since a file sets
    // how deep the hierarchy and how long the chains of links are.
    struct Frame {
        Actor* actor;
        int32_t list;  // 0 children, 1 references, 2 dependants
        // Position, counted from 1, of the next element to take from the current list.
        int32_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&stack](SceneObject* candidate) {
        // The static_cast below is valid only for the actor family, and links may lead to other
        // objects or to none.
        if (!candidate || !candidate->IsEngineObject() || !candidate->IsKind(kActorFamily)) return;
        auto* actor = static_cast<Actor*>(candidate);
        if (actor->flags & kActorUpdateMarkB) return;
        actor->flags |= kActorUpdateMarkB;
        actor->SetUpdatePending(1);
        // The type code is tested before the cast to Camera. A camera that is not its scene's
        // current one spreads its change through its lists alone.
        if (actor->GetTypeCode() == kCameraCode && actor->scene &&
            actor->scene->currentCamera == static_cast<Camera*>(actor))
            actor->scene->MarkAllActorsChanged();
        stack.push_back(Frame{actor, 0, 1});
    };
    enter(object);
    while (!stack.empty()) {
        // This reference holds until the next push: enter may grow the vector and move its frames.
        Frame& frame = stack.back();
        Actor* actor = frame.actor;
        const ObjList* list = frame.list == 0   ? actor->children
                              : frame.list == 1 ? actor->References()
                                                : actor->Dependants();
        // A missing list counts as a finished one. The frame then goes from list 0 to 1 to 2,
        // starting again at position 1, and is popped after the third.
        if (!list || frame.next > list->Count()) {
            if (++frame.list > 2)
                stack.pop_back();
            else
                frame.next = 1;
            continue;
        }
        // The position advances before enter is called, because a push inside it can leave frame
        // dangling; the loop fetches the top frame afresh on its next round.
        void* element = list->GetAt(frame.next++);
        enter(frame.list == 0 ? static_cast<Actor*>(element) : AsSceneObject(element));
    }
}

// Second half of a propagation: the actors that PropagateActorChange marked below this one
// recompute their matrices, and unmarked ones are passed by.
void FinishActorUpdateStep(Actor* actor) {
    WalkActorTree(actor, AnyActor, [](Actor* a) {
        if (a->flags & kActorUpdateMarkB) {
            a->SetUpdatePending(1);
            a->UpdateTransform();
            a->UpdateWorldTransform();
            a->UpdateInverseWorldMatrix();
            // Clearing the mark last lets a later propagation enter this actor again.
            a->flags &= ~kActorUpdateMarkB;
        }
        return true;
    });
}

// With true, mark A is set and mark B cleared, which prepares a new PropagateActorChange; with
// false both go. Actors outside the active list keep their flags.
void Scene::SetActorUpdateMarks(bool flag) {
    ObjList* list = CollectActiveActors();
    if (!list) return;
    for (int32_t i = 1; i <= list->Count(); ++i) {
        auto* actor = static_cast<Actor*>(list->GetAt(i));
        if (!actor) continue;
        if (flag)
            actor->flags = (actor->flags | kActorUpdateMarkA) & ~kActorUpdateMarkB;
        else
            actor->flags &= ~(kActorUpdateMarkA | kActorUpdateMarkB);
    }
    delete list;
}

void Scene::FinishActorUpdate() {
    if (!rootActor) return;
    FinishActorUpdateStep(rootActor);
    // Pointing runs after the whole tree has its new transforms, not actor by actor.
    rootActor->ApplyPointAt(false);
}

// The root wins over the camera. If a root start is asked for but there is no root actor, the
// camera is still tried; with no start at all the marks are merely reset.
void Scene::PropagateChanges(bool fromRoot, bool fromCamera, bool fromRootToo) {
    SetActorUpdateMarks(true);
    if ((fromRoot || fromRootToo) && rootActor)
        PropagateActorChange(rootActor);
    else if (fromCamera && currentCamera)
        PropagateActorChange(currentCamera);
    FinishActorUpdate();
    // FinishActorUpdate clears mark B just on actors below the root, so this second reset also
    // reaches marked active actors outside that tree.
    SetActorUpdateMarks(true);
}

void Scene::MarkActorChanged(Actor* actor) {
    if (!actor) return;
    // Applies to any camera, current or not, and comes before the marks are reset for the
    // propagation.
    if (actor->GetTypeCode() == kCameraCode) MarkAllActorsChanged();
    SetActorUpdateMarks(true);
    PropagateActorChange(actor);
    FinishActorUpdate();
}

void Scene::MarkFigureChanged(Figure* figure) {
    if (figure && figure->rootActor) MarkActorChanged(figure->rootActor);
}

void Scene::SaveState() {
    for (int32_t i = 1; figures && i <= figures->Count(); ++i)
        if (auto* figure = static_cast<Figure*>(figures->GetAt(i))) ForEachActorSaveState(figure->actors);
    ForEachActorSaveState(actors);
    // Without a current figure the preset saved earlier stays in place.
    if (currentFigure) GetSceneState().HeightPresetOfCurrentFigure = currentFigure->HeightPresetId();
}

void Scene::RestoreState() {
    for (int32_t i = 1; figures && i <= figures->Count(); ++i)
        if (auto* figure = static_cast<Figure*>(figures->GetAt(i))) ForEachActorRestoreState(figure->actors);
    ForEachActorRestoreState(actors);
    // The preset kept by SaveState (none before the first save).
    const int32_t kept = GetSceneState().HeightPresetOfCurrentFigure;
    // The preset goes to the figure that is current now. With 3 kept and 5 in use, preset 3 is
    // applied; with 3 in use, nothing is done.
    if (currentFigure && kept != 0 && currentFigure->HeightPresetId() != kept) currentFigure->ApplyHeightPreset(kept);
    // Bone geometry is rebuilt after the actors have their saved state back.
    if ((flags & kSceneBonesShown) && figures) {
        for (int32_t i = 1; i <= figures->Count(); ++i) {
            auto* figure = static_cast<Figure*>(figures->GetAt(i));
            if (!figure || !figure->actors) continue;
            for (int32_t j = 1; j <= figure->actors->Count(); ++j) {
                auto* actor = static_cast<Actor*>(figure->actors->GetAt(j));
                if (actor && (actor->flags & kActorBoneMesh)) actor->BuildBoneGeometry();
            }
        }
    }
}

void Scene::DeformAllForDraw() {
    UpdateAll();
    flags |= kSceneDeforming;
    // The camera's view update comes with the camera work.
    const Matrix4* view = &matrices[0];
    // A switched-off actor is still deformed if it belongs to a figure; one without a figure is
    // skipped.
    ForEachInAll(*this, [view](Actor* actor) {
        if (actor->IsOn() || actor->figure) actor->DeformForDraw(view);
    });
    flags &= ~kSceneDeforming;
}

void Scene::FreeAllNormals() {
    ForEachInAll(*this, [](Actor* actor) { actor->FreeNormals(); });
}

void Scene::SetAllActorsMarked(bool flag) {
    // The callback receives the address of the local parameter, so it must not be kept beyond this
    // call.
    ForEachActor([](Actor* actor, void* on) { actor->SetIncluded(*static_cast<bool*>(on)); }, &flag);
}

void Scene::SetAllChannelsMarked(bool flag) {
    ForEachActor(
        [](Actor* actor, void* on) {
            if (!actor->channels) return;
            for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
                auto* channel = static_cast<Channel*>(actor->channels->GetAt(i));
                if (!channel) continue;
                if (*static_cast<bool*>(on))
                    channel->flags |= kChannelMarked;
                else
                    channel->flags &= ~kChannelMarked;
            }
        },
        &flag);
}

void Scene::FlagAllKeyTracksChanged() {
    ForEachInAll(*this, [](Actor* actor) {
        if (!actor->channels) return;
        for (int32_t i = 1; i <= actor->channels->Count(); ++i) {
            auto* channel = static_cast<Channel*>(actor->channels->GetAt(i));
            if (channel && channel->keyTrack) channel->keyTrack->changed = 1;
        }
    });
}

void Scene::EmptyArrayTable() {
    if (!perActorTable) return;
    auto* entries = static_cast<ArrayTableEntry*>(perActorTable);
    // The table was laid out for 8-byte entries (32-bit pointers); entries
    // are only read when they hold a native pointer.
    const bool native = DynArray::ElementSize(perActorTable) == static_cast<int32_t>(sizeof(ArrayTableEntry));
    const int32_t used = native ? DynArray::Count(perActorTable) : 0;
    // Both counts bound the loop: with perActorCount 10 and 8 elements in the table, 8 entries are
    // visited. A table of the other layout gives 0, so none of its entries is read.
    for (int32_t i = 0; i < perActorCount && i < used; ++i) {
        if (entries[i].array) DynArray::Free(entries[i].array);
        entries[i].array = nullptr;
    }
    perActorCount = 0;
    DynArray::Clear(perActorTable);
}

void Scene::FreeArrayTable() {
    if (!perActorTable) return;
    // The arrays held by the entries go first, while the table that points to them still exists.
    EmptyArrayTable();
    DynArray::Free(perActorTable);
    perActorTable = nullptr;
    perActorCount = 0;
}
