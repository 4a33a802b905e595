// Actor hierarchy and transforms: parents and children, update marks and
// dependants, the local, world and vertex transforms, the orientation
// matrices and setting a transform from a matrix.
#include <cstring>
#include <vector>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorKinds.h"
#include "engine/actors/ActorState.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/channels/ZoneChannel.h"
#include "engine/figures/Figure.h"
#include "engine/figures/Props.h"
#include "engine/scene/FixedText.h"
#include "engine/math/EulerAngles.h"
#include "engine/math/Geometry.h"
#include "engine/math/GeometryTransform.h"
#include "engine/math/MatrixRotation.h"
#include "engine/port/DynArray.h"
#include "engine/port/MessageSink.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

// Keeps the actor tree and derives the matrices that depend on it. A change of parent edits the
// child lists and can key the old world pose under the new parent, move the subtree between figure
// and scene lists, and rebuild the joint. Channels build an actor's local and geometry matrices,
// the orientation wraps them, and the parent's world matrix completes them; the inverse is taken
// last, so these steps must keep their order. Points are row vectors, so the leftmost factor of a
// product acts first and a translation sits in the fourth row.
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr char kAxisLetters[3] = {'x', 'y', 'z'};
// Messages to the scene's owner around a re-parenting.
constexpr int32_t kMessageReparentStart = 1094;
constexpr int32_t kMessageReparentDone = 1072;
// Below this a decomposed angle counts as 0.
constexpr float kAngleSnap = 1e-5f;



// m := m x T(t).
void AppendTranslation(Matrix4& m, const Vec3& t) { MatPostTranslate(m, t.x, t.y, t.z, m); }

// m := T(t) x m.
void PrependTranslation(Matrix4& m, const Vec3& t) {
    Matrix4 shift;
    MatTranslate(t.x, t.y, t.z, shift);
    // The output is also an input here and in many calls below, so MatMultiply has to go on
    // allowing that.
    MatMultiply(shift, m, m);
}

bool IsZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Hierarchy.

bool Actor::HasAncestor(const Actor* ancestor) const {
    // The walk starts at the parent, so an actor does not count as its own ancestor.
    if (!ancestor) return false;
    // A walk bounded by the tree: SetParent never closes a cycle.
    for (const Actor* a = parent; a; a = a->parent)
        if (a == ancestor) return true;
    return false;
}

int32_t Actor::SetParent(Actor* newParent, int32_t keepWorldPose, int32_t bakeIntoParent, int32_t rehome,
                         ActorRenameCallback renameCallback, int32_t dropZoneChannels, int32_t relinkDeformers) {
    // The universe actor can be detached but never hung under another actor.
    if (newParent && std::strcmp(internalName, kUniverseActorName) == 0) return kParentRefused;
    if (newParent == this) return kParentRefused;
    // A descendant as parent would close a loop that every hierarchy walk
    // (UpdateSubtree, the figure-list reordering below) would follow forever.
    // Only an actor with children has descendants: a chain built top down
    // does not walk the new parent's ancestry at every link.
    if (newParent && children && children->Count() > 0 && newParent->HasAncestor(this)) return kParentRefused;
    // The child list is made before anything is changed, so a failure here leaves the old parent
    // link whole. The refusals above also come before the guard and the owner's message.
    if (newParent && !EnsureList(newParent->children)) return kParentRefused;

    // The guard is put back on the early return below as well; on the normal path it is released
    // by hand before the bake.
    ScopedRestore<uint8_t> guard(GetActorState().ReparentGuard, 1);
    if (scene) scene->NotifyOwner(kMessageReparentStart, 0);
    if ((chainFlags & 1u) && newParent != nonInkyParent) inkyParent = newParent;

    if (dropZoneChannels && IsOfFamily(this, kPropFamily) && channels) {
        // Counts down because a removal shifts the entries behind it; going up would skip the
        // channel that moves into the gap.
        for (int32_t i = channels->Count(); i >= 1; --i) {
            Channel* c = ChannelInList(channels, i);
            if (!IsOfFamily(c, kZoneChannelFamily)) continue;
            RemoveChannel(c);
        }
    }

    // Has to run while the old parent is still linked, since it samples the world pose that the
    // old hierarchy gives at each frame.
    if (keepWorldPose) KeyWorldPoseUnder(newParent);

    Actor* const oldParent = parent;
    const bool wasFigureRoot = figure && figure->rootActor == this;
    if (parent && parent->children) {
        // From both ends: an actor read from a file is its parent's last
        // child when its parent line is read, and a tool moves siblings in
        // the order they were added or the reverse; either stays linear.
        ObjList* siblings = parent->children;
        siblings->RemoveAt(siblings->PositionFromEnds(this));
    }
    parent = nullptr;
    if (newParent) {
        const int32_t before = newParent->children->Count();
        // An unchanged count means that nothing was added. The actor has left its old parent by
        // then and stays without one.
        if (newParent->children->Append(this) == before) return kParentRefused;
        parent = newParent;
    }
    // Starts at the new parent so that the moved actor is rebuilt on fresh parent matrices; a
    // detached actor starts at itself.
    if (keepWorldPose) (newParent ? newParent : this)->UpdateHierarchy();

    if (rehome) {
        RehomeInFigure(renameCallback);
        if (wasFigureRoot && newParent && newParent->figure && newParent->figure != figure && scene &&
            scene->figures) {
            ObjList* list = scene->figures;
            // Every figure after the one its root hangs from. Each move puts a
            // figure before its parent's figure; a bound on the walks keeps a
            // hanging loop between figures (through actors that lie outside
            // their figure's root subtree) from cycling for ever.
            const int32_t count = list->Count();
            // Three figures allow 10 walks, after which the order is left as it stands.
            int32_t walks = count * count + 1;
            for (bool moved = true; moved && walks > 0; --walks) {
                moved = false;
                for (int32_t i = 1; i <= list->Count() && !moved; ++i) {
                    auto* f = static_cast<Figure*>(list->GetAt(i));
                    Actor* root = f ? f->rootActor : nullptr;
                    Figure* g = root && root->parent ? root->parent->figure : nullptr;
                    if (!g || g == f) continue;
                    // With figures A, B and A's root under an actor of B, i is 1 and at is 2, so A
                    // moves to position 2 and the scan starts again from the first figure.
                    const int32_t at = list->IndexOf(g);
                    if (at > i) {
                        list->MoveTo(f, at);
                        moved = true;
                    }
                }
            }
        }
        if (scene) scene->flags |= kSceneNamesOrHierarchyChanged;
    }
    // Released here so that the bake and the relinking run outside the guarded part.
    guard.Restore();
    if (bakeIntoParent) BakeIntoParent(newParent);
    if (relinkDeformers) RelinkJointTo(oldParent);
    if (keepWorldPose && scene) scene->NotifyOwner(kMessageReparentDone, 0);
    return 0;
}

void Actor::KeyWorldPoseUnder(Actor* newParent) {
    MovieInfo* movie = CurrentMovieInfo();
    // Without a movie nothing is keyed, and the change of parent goes on with the channel values
    // as they are.
    if (!movie) return;
    // Kept as a whole number, so a current frame of 12.7 would come back as 12.
    const float remembered = static_cast<float>(static_cast<int32_t>(movie->GetCurrentFrame()));
    Matrix4 identity;
    MatIdentity(identity);
    // Frame 0 and every following one; a count below 1 still visits frame 0.
    const int32_t frames = movie->GetFrameCount() > 0 ? movie->GetFrameCount() : 1;
    auto toFrame = [movie](int32_t frame) {
        movie->SetFrameHookFlag(0);
        movie->SetCurrentFrame(static_cast<float>(frame), 0, false);
        movie->SetFrameHookFlag(1);
    };
    // The world and local matrices of every frame are taken before any key
    // is written: a key written at one frame changes the values the keys
    // give between it and the next old key, so a frame read after that
    // would show a pose the actor never had.
    auto* kept = static_cast<Matrix4*>(DynArray::Create(frames * 2, sizeof(Matrix4), 0));
    // When the storage cannot be had, the second loop works from the matrices it finds at each
    // frame instead of stopping.
    if (kept) {
        for (int32_t frame = 0; frame < frames; ++frame) {
            toFrame(frame);
            if (scene) scene->PropagateChanges(true, true, true);
            // Two slots for each frame: frame 3 keeps its world matrix in slot 6 and its local
            // matrix in slot 7.
            kept[2 * frame] = worldMatrix;
            kept[2 * frame + 1] = localMatrix;
        }
    }
    for (int32_t frame = 0; frame < frames; ++frame) {
        toFrame(frame);
        // Brings the new parent to its pose for this frame, which the call below reads. It also
        // recomputes this actor from keys already changed, so the saved matrices must be put back
        // after it, not before.
        if (scene) scene->PropagateChanges(true, true, true);
        if (kept) {
            worldMatrix = kept[2 * frame];
            localMatrix = kept[2 * frame + 1];
        }
        SetTransformFromMatrix(newParent ? newParent->worldMatrix : identity,
                               newParent ? newParent->geometryMatrix : identity, 1);
        NotifyMovieInfo();
    }
    if (kept) DynArray::Free(kept);
    AfterLoad();
    movie->SetCurrentFrame(remembered, 0, false);
}

void Actor::RelinkJointTo(Actor* oldParent) {
    // Channels that tie the two former partners together are removed on both sides, first those of
    // the old parent that use this actor, then the reverse.
    if (oldParent && oldParent->channels) {
        for (int32_t i = oldParent->channels->Count(); i >= 1; --i) {
            Channel* c = ChannelInList(oldParent->channels, i);
            if (c && c->UsesActor(this)) oldParent->RemoveChannel(c);
        }
    }
    if (oldParent && channels) {
        for (int32_t i = channels->Count(); i >= 1; --i) {
            Channel* c = ChannelInList(channels, i);
            if (c && c->UsesActor(oldParent)) RemoveChannel(c);
        }
    }
    // Reads the parent link, so SetParent calls this function only after the new link is in place.
    BuildWeldMap(parent);
    Matrix4 identity;
    MatIdentity(identity);
    // The parent is null after a detachment, hence the test inside the loop.
    for (Actor* a : {this, parent}) {
        if (!a) continue;
        a->RefreshJointZones();
        a->SaveState();
        a->TransformJointSetup(identity, 1, 0);
    }
}

void Actor::RehomeInFigure(ActorRenameCallback renameCallback) {
    WalkActorTree(this, AnyActor, [renameCallback](Actor* a) { return a->RehomeOne(renameCallback); });
}

bool Actor::RehomeOne(ActorRenameCallback renameCallback) {
    // Actors with this bit set, and a figure's own root below, keep their figure, their name and
    // their place in the lists.
    if (chainFlags & 1u) return false;
    if (figure && figure->rootActor == this) return false;
    Figure* oldFigure = figure;
    if (figure) {
        figure->RemoveActor(this);
    } else if (parent && parent->figure && scene && scene->actors) {
        if (const int32_t at = scene->actors->PositionFromEnds(this)) {
            scene->actors->RemoveAt(at);
            // The name index mirrors the list, so every insertion or removal has to be reported to
            // it straight away, or the clash test would work from stale entries.
            scene->actorNames.NoteRemoved(scene->actors, this);
        }
    }
    Figure* newFigure = parent ? parent->figure : nullptr;
    if (newFigure) {
        newFigure->AddActor(this);
    } else {
        figure = nullptr;
        if ((oldFigure || !parent) && scene) scene->AddActorLast(this, 1, false);
    }

    // The candidate: the internal name up to its first ':', with the
    // figure's instance number.
    char base[kObjectNameBytes];
    CopyFixedText(base, internalName);
    // For example "hand:2" gives the base "hand"; in a figure with instance number 5 the candidate
    // is "hand:5", and outside any figure it is "hand".
    if (char* colon = std::strchr(base, ':')) *colon = '\0';
    char candidate[kObjectNameBytes];
    if (figure)
        FormatText(candidate, sizeof candidate, "%s:%ld", base, static_cast<long>(figure->instanceNumber));
    else
        CopyFixedText(candidate, base);

    // Through the list owner's name index: a subtree moved in costs what
    // its own size costs, not its size times the list's.
    auto clashes = [&](const char* name) {
        const ObjList* list = figure ? figure->actors : (scene ? scene->actors : nullptr);
        if (!list) return false;
        ActorNameIndex& names = figure ? figure->actorNames : scene->actorNames;
        // The actor itself is passed along so that its own entry does not count as a clash.
        return names.HasOther(list, false, name, this, [](const Actor*) { return true; });
    };
    // Each round changes the candidate; a callback that leaves it alone
    // gets no further rounds than there are actors to clash with.
    for (int32_t rounds = 0; clashes(candidate) && rounds < 100000; ++rounds) {
        if (!renameCallback) {
            // The scene's renaming works on the actor's stored name, so the candidate is stored
            // first, made unique there, and read back for the next clash test.
            CopyFixedText(internalName, candidate);
            if (scene) scene->NoteActorRenamed(this);
            if (scene) scene->MakeActorNameUnique(this, false);
            CopyFixedText(candidate, internalName);
            // Without a scene nothing can alter the name, and another round would test the same
            // text.
            if (!scene) break;
        } else {
            char before[kObjectNameBytes];
            CopyFixedText(before, candidate);
            renameCallback(this, candidate);
            // The callback writes into a raw buffer, so the end is forced before the text is
            // compared or stored.
            candidate[kObjectNameBytes - 1] = '\0';
            if (std::strcmp(before, candidate) == 0) break;
        }
    }
    SetInternalName(candidate, 0);
    if (scene && scene->actors) {
        // Settles the scene's list after the renaming: an actor of a figure is taken out of it,
        // and a loose actor is added only when the index does not hold it yet.
        if (figure) {
            if (const int32_t at = scene->actors->PositionFromEnds(this)) {
                scene->actors->RemoveAt(at);
                scene->actorNames.NoteRemoved(scene->actors, this);
            }
        } else if (!scene->actorNames.Holds(scene->actors, this)) {
            scene->actors->Append(this);
            scene->actorNames.NoteInserted(scene->actors, scene->actors->Count());
        }
    }
    return true;
}

void Actor::SetParentByName(const char* name) {
    Actor* found = scene && name ? scene->FindActorByName(name) : nullptr;
    // A null name or a missing scene takes the same path as an unknown name: the parent stays and
    // a message is shown.
    if (found) {
        SetParent(found, 0, 0, 0, nullptr, 0, 0);
        return;
    }
    char text[96];
    FormatText(text, sizeof text, "Parent Actor < %s > not found\n", name ? name : "");
    SinkShowText(text);
}

// Update marks.

void Actor::SetUpdatePending(uint8_t pending) {
    const bool becomesSet = pending && !updatePending;
    updatePending = pending;
    if (!becomesSet) return;
    // Spreads only on a change from clear to set, so loops end. Depth first
    // in list order, with a stack of its own (a file sets how long a chain
    // of dependants is): a call made during the spread only notes the actor
    // it marked, and the walk takes that actor's dependants next.
    std::vector<Actor*>*& spread = GetActorState().UpdateSpread;
    // A spread is already running further up the call stack. The actor is only noted, and the
    // outer loop takes up its dependants, which keeps the recursion shallow.
    if (spread) {
        spread->push_back(this);
        return;
    }
    struct Frame {
        Actor* actor;
        int32_t next;
    };
    std::vector<Frame> stack{Frame{this, 1}};
    std::vector<Actor*> marked;
    spread = &marked;
    // Clears the shared pointer on every way out, including an exception; otherwise later calls
    // would push into a vector that no longer exists.
    struct Restore {
        std::vector<Actor*>*& slot;
        ~Restore() { slot = nullptr; }
    } restore{spread};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        const ObjList* list = frame.actor->Dependants();
        if (!list || frame.next > list->Count()) {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the pushes below, because growing the stack can move its
        // storage and leave the frame reference dangling.
        SceneObject* object = AsSceneObject(list->GetAt(frame.next++));
        if (!IsOfFamily(object, kActorFamily)) continue;
        static_cast<Actor*>(object)->SetUpdatePending(1);
        // Usually the one actor just marked; the first marked goes on top.
        for (auto it = marked.rbegin(); it != marked.rend(); ++it) stack.push_back(Frame{*it, 1});
        marked.clear();
    }
}

void Actor::AddDependant(ListOwnerBase* object) {
    if (!object || object == this) return;
    // Once, at the end of the list.
    if (HasDependant(object)) object->UnlinkReference(this);
    object->AddReference(this);
}

void Actor::RemoveDependantFromList(ListOwnerBase* object) {
    if (object && HasDependant(object)) object->UnlinkReference(this);
}

// Transforms.

void Actor::ApplyChannelTransforms() {
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    if (!channels) return;
    // Applying a channel can lead back into this function. The depth shows which walk is the
    // outermost, and only that one may delete channels, since an inner deletion would shift the
    // list under an outer index.
    ++channelWalkDepth;
    for (int32_t i = 1; i <= channels->Count(); ++i)
        if (Channel* c = ChannelInList(channels, i)) c->Apply(1.0f);
    --channelWalkDepth;
    if (channelWalkDepth > 0) return;
    // Channels that asked to go during the walk.
    for (int32_t i = channels->Count(); i >= 1; --i) {
        Channel* c = ChannelInList(channels, i);
        if (c && c->removeAfterWalk) {
            channels->RemoveAt(i);
            delete c;
        }
    }
}

void Actor::UpdateTransform() {
    MatIdentity(localMatrix);
    MatIdentity(geometryMatrix);
    // In bones mode body parts and props keep identity matrices and their channels are not
    // applied; the actor being set up is the exception.
    if (InBonesMode(scene) && (IsExactType(this, kBodyPartCode) || IsOfFamily(this, kPropFamily)) &&
        scene->setupActor != this)
        return;
    ApplyChannelTransforms();
    if (!(flags & kActorOrientation)) return;
    // Turns a point into the oriented axes, applies the channels there and turns it back, so the
    // channel rotations follow the orientation and not the model axes.
    MatMultiply(orientationMatrix, localMatrix, localMatrix);
    MatMultiply(localMatrix, inverseOrientationMatrix, localMatrix);
    // Each of the first three columns gains the fourth times the translation.
    const float t[3] = {translation.x, translation.y, translation.z};
    // This is a product with T(translation) on the right. With a fourth column of 0, 0, 0, 1 only
    // the last row changes, by exactly the translation. The geometry matrix does not receive it.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) localMatrix[row * 4 + col] += localMatrix[row * 4 + 3] * t[col];
    MatMultiply(orientationMatrix, geometryMatrix, geometryMatrix);
    MatMultiply(geometryMatrix, inverseOrientationMatrix, geometryMatrix);
}

Vec3 Actor::JointDisplacement() const {
    if (!parent) return Vec3{};
    // The joint is taken at its rest place plus the actor's translation, and the result is how far
    // the parent's deformation carries it. If the parent only doubles y about zero, a joint at (0,
    // 10, 0) moves to (0, 20, 0) and the displacement is (0, 10, 0).
    const Vec3 joint{translation.x + origin.x, translation.y + origin.y, translation.z + origin.z};
    Vec3 moved = parent->DeformPointByChannel(joint);
    MatTransformPoints(&moved, &moved, 1, parent->geometryMatrix);
    return Vec3{moved.x - joint.x, moved.y - joint.y, moved.z - joint.z};
}

Vec3 Actor::DeformPointByChannel(const Vec3& point) const {
    Vec3 moved = point;
    Vec3 pivot;
    GetPivot(&pivot);
    // The channels act in list order, each on the point the one before it left, and all get the
    // same pivot.
    for (int32_t i = 1; channels && i <= channels->Count(); ++i)
        if (Channel* c = ChannelInList(channels, i)) c->Deform(&moved, 1, &pivot);
    return moved;
}

void Actor::UpdateWorldTransform() {
    if (!parent) {
        worldMatrix = localMatrix;
    } else {
        Matrix4 local = localMatrix;
        const Vec3 d = JointDisplacement();
        // Appended after the local transform and before the parent's world matrix, because the
        // displacement is measured in the parent's space.
        if (!IsZero(d)) AppendTranslation(local, d);
        MatMultiply(local, parent->worldMatrix, worldMatrix);
    }
    // The geometry matrix enters only the vertex matrix. Children chain through worldMatrix, so a
    // scale held there reshapes this actor's vertices without being inherited as a scale; children
    // feel it only through JointDisplacement.
    MatMultiply(geometryMatrix, worldMatrix, vertexWorldMatrix);
    if (figure) figure->chainsStale = 1;
}

void Actor::UpdateInverseWorldMatrix() { MatInvert(4, vertexWorldMatrix.m, inverseVertexWorldMatrix.m); }

void Actor::UpdateSubtree(Actor* actor) {
    if (!IsOfFamily(actor, kActorFamily)) return;
    auto isActor = [](const Actor* a) { return IsOfFamily(a, kActorFamily); };
    WalkActorTree(actor, isActor, [](Actor* a) {
        a->SetUpdatePending(1);
        // The scene's current camera moves with the actor it hangs from, and a moved view concerns
        // the whole scene, so all actors are marked.
        if (IsExactType(a, kCameraCode) && a->parent && a->scene && static_cast<Actor*>(a->scene->currentCamera) == a)
            a->scene->MarkAllActorsChanged();
        a->UpdateTransform();
        // Reads the parent's world matrix, so the walk has to reach a parent before its children.
        a->UpdateWorldTransform();
        a->UpdateInverseWorldMatrix();
        return true;
    });
}

void Actor::UpdateHierarchy() {
    if (figure) figure->chainsStale = 1;
    UpdateSubtree(this);
}

void Actor::SetWorldMatrix(const Matrix4& m, bool constrain) {
    // The unconstrained form takes the matrix as given and leaves the channels alone. In both
    // forms inverseVertexWorldMatrix stays as it was until UpdateInverseWorldMatrix is called.
    if (!constrain) {
        worldMatrix = m;
        MatMultiply(geometryMatrix, worldMatrix, vertexWorldMatrix);
        return;
    }
    Matrix4 r = m;
    if (parent) MatMultiply(m, parent->inverseVertexWorldMatrix, r);
    // Takes off the wrapping that UpdateTransform puts on: what was orientation x R x inverse
    // becomes R again.
    if (flags & kActorOrientation) {
        MatMultiply(inverseOrientationMatrix, r, r);
        MatMultiply(r, orientationMatrix, r);
    }
    // Moves the centre of rotation from the origin point to zero, so that the angles can be read
    // from a matrix turning about zero.
    PrependTranslation(r, origin);
    AppendTranslation(r, Vec3{-origin.x, -origin.y, -origin.z});

    int32_t order[3];
    Channel* rotation[3];
    GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    float angles[3] = {};
    MatToEulerOrder(r, angles, order, lastEulerAngles[0], lastEulerAngles[1], lastEulerAngles[2]);

    Matrix4 local;
    MatIdentity(local);
    Matrix4 turn;
    for (int k = 0; k < 3; ++k) {
        const int32_t axis = order[k];
        float angle = angles[k];
        // Angles are stored by position in the rotation order, while channels are stored by axis.
        // With the order y, z, x the first angle belongs to channel 1. A limit of 90 cuts 170 to
        // 90, and an axis without a channel is not limited.
        if (const Channel* c = rotation[axis]) angle = Clamp(angle, c->minValue, c->maxValue);
        MatMultiply(local, MatRotateAxis(kAxisLetters[axis], angle * kDegreesToRadians, turn), local);
    }
    // The position comes from the actor's own translation; only the rotation of the given matrix
    // survives. The result is T(-origin) x R x T(translation) x T(origin).
    AppendTranslation(local, translation);
    PrependTranslation(local, Vec3{-origin.x, -origin.y, -origin.z});
    AppendTranslation(local, origin);
    if (flags & kActorOrientation) {
        MatMultiply(orientationMatrix, local, local);
        MatMultiply(local, inverseOrientationMatrix, local);
    }
    if (parent) {
        const Vec3 d = JointDisplacement();
        if (!IsZero(d)) AppendTranslation(local, d);
        MatMultiply(local, parent->worldMatrix, worldMatrix);
    } else {
        worldMatrix = local;
    }
    MatMultiply(geometryMatrix, worldMatrix, vertexWorldMatrix);
}

// Orientation.

void Actor::BuildOrientationMatrices() {
    // Without the flag the matrices are left as they are; SetOrientation makes them identity when
    // it clears the flag.
    if (!(flags & kActorOrientation)) return;
    const Vec3& o = origin;
    Matrix4 toOrigin;
    Matrix4 back;
    Matrix4 r;
    MatTranslate(-o.x, -o.y, -o.z, toOrigin);
    MatTranslate(o.x, o.y, o.z, back);
    const double ax = orientation.x * kDegreesToRadians;
    const double ay = orientation.y * kDegreesToRadians;
    const double az = orientation.z * kDegreesToRadians;
    // T(-o) x Rz(-az) x Ry(-ay) x Rx(-ax) x T(o)
    Matrix4& m = orientationMatrix;
    // The pivot moves to zero first and back last, so the origin itself stays in place under the
    // orientation.
    m = toOrigin;
    MatMultiply(m, MatRotateAxis('z', -az, r), m);
    MatMultiply(m, MatRotateAxis('y', -ay, r), m);
    MatMultiply(m, MatRotateAxis('x', -ax, r), m);
    MatMultiply(m, back, m);
    // T(-o) x Rx(ax) x Ry(ay) x Rz(az) x T(o)
    Matrix4& n = inverseOrientationMatrix;
    // The inverse takes the same axes in reverse order with opposite signs; a change to one chain
    // has to be mirrored in the other.
    n = toOrigin;
    MatMultiply(n, MatRotateAxis('x', ax, r), n);
    MatMultiply(n, MatRotateAxis('y', ay, r), n);
    MatMultiply(n, MatRotateAxis('z', az, r), n);
    MatMultiply(n, back, n);
}

void Actor::SetOrientation(float x, float y, float z, bool forceBox) {
    orientation = Vec3{x, y, z};
    const bool none = x == 0.0f && y == 0.0f && z == 0.0f;
    if (none) {
        // With the flag cleared, UpdateTransform skips the four orientation products.
        flags &= ~kActorOrientation;
        MatIdentity(orientationMatrix);
        MatIdentity(inverseOrientationMatrix);
    } else {
        flags |= kActorOrientation;
        BuildOrientationMatrices();
    }
    RefreshZoneChannels();
    // A zero orientation rebuilds the box only when forced, and then the identity matrices give a
    // plain box along the axes.
    if (!forceBox && (!geometry || none)) return;
    if (!geometry || geometry->vertexCount < 1 || !geometry->vertices) return;
    // The tracking box of the oriented shape, turned back.
    Geometry turned{};
    turned.vertexCount = geometry->vertexCount;
    turned.vertices = static_cast<Vec3*>(DynArray::Create(geometry->vertexCount, sizeof(Vec3), 0));
    if (!turned.vertices) return;
    MatTransformPoints(geometry->vertices, turned.vertices, geometry->vertexCount, orientationMatrix);
    float b[6];
    float c[3];
    GetGeometryBounds(&turned, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &c[0], &c[1], &c[2]);
    DynArray::Free(turned.vertices);
    turned.vertices = nullptr;
    // The sizes are high minus low on each axis: with b[0] = -1 and b[3] = 3 the box is 4 wide in
    // x.
    BuildBoxGeometry(b[3] - b[0], b[4] - b[1], b[5] - b[2], c[0], c[1], c[2]);
    if (trackingBox && trackingBox->vertices)
        MatTransformPoints(trackingBox->vertices, trackingBox->vertices, trackingBox->vertexCount,
                           inverseOrientationMatrix);
}

void Actor::RefreshZoneChannels() {
    if (!figure || !figure->actors) {
        ApplyToZoneChannels();
        return;
    }
    for (int32_t i = 1; i <= figure->actors->Count(); ++i) {
        Actor* a = ActorInList(figure->actors, i);
        if (!a || !a->channels) continue;
        for (int32_t j = 1; j <= a->channels->Count(); ++j) {
            Channel* c = ChannelInList(a->channels, j);
            if (!IsOfFamily(c, kZoneChannelFamily)) continue;
            auto* zone = static_cast<ZoneChannel*>(c);
            // Zones on other actors of the figure can refer to this actor through either link, so
            // the whole figure is searched and not just this actor's channels.
            if (zone->zoneActor == this || zone->otherActor == this) zone->RecomputeWeights();
        }
    }
}

void Actor::ApplyToZoneChannels() {
    if (!channels) return;
    for (int32_t i = 1; i <= channels->Count(); ++i) {
        Channel* c = ChannelInList(channels, i);
        if (IsOfFamily(c, kZoneChannelFamily)) static_cast<ZoneChannel*>(c)->RecomputeWeights();
    }
}

void Actor::OrientAlongBone() {
    Vec3 d;
    // Exactly one child gives a clear bone direction, towards its origin. With none or several,
    // the actor's end point is used.
    if (children && children->Count() == 1 && ActorInList(children, 1)) {
        const Actor* child = ActorInList(children, 1);
        d = Vec3{child->origin.x - origin.x, child->origin.y - origin.y, child->origin.z - origin.z};
    } else {
        d = Vec3{endPoint.x - origin.x, endPoint.y - origin.y, endPoint.z - origin.z};
    }
    int32_t order[3];
    GetRotationOrder(order, nullptr, nullptr, nullptr);
    Vec3 r{order[0] == 0 ? 1.0f : 0.0f, order[0] == 1 ? 1.0f : 0.0f, order[0] == 2 ? 1.0f : 0.0f};
    // The first rotation axis is turned to the side the bone points to, which keeps the turn
    // within 90 degrees. For a bone (0, -5, 0) and first axis y the dot product is -5, so r
    // becomes (0, -1, 0) and no turn is needed.
    if (Vec3Dot(d, r) < 0.0f) r = Vec3{-r.x, -r.y, -r.z};
    Matrix4 turn;
    MatRotateVectorToVector(r, d, turn);
    static constexpr int32_t kXyz[3] = {0, 1, 2};
    float angles[3];
    // Decomposed in x, y, z order, the order in which BuildOrientationMatrices chains the inverse
    // matrix.
    MatToEulerAngles(turn, angles, kXyz);
    SetOrientation(angles[0], angles[1], angles[2], false);
}

void Actor::ApplyRotationMatrix(const Matrix4& m, bool addKeys, bool skipFirstAxis) {
    int32_t order[3];
    Channel* rotation[3];
    GetRotationOrder(order, &rotation[0], &rotation[1], &rotation[2]);
    float built[3] = {};  // by order position
    Matrix4 r;
    MatIdentity(r);
    Matrix4 turn;
    for (int k = 0; k < 3; ++k) {
        // Rebuilds the rotation the channels give now, in their own order; an axis without a
        // channel counts as 0.
        if (Channel* c = rotation[order[k]]) c->GetValue(&built[k]);
        MatMultiply(r, MatRotateAxis(kAxisLetters[order[k]], built[k] * kDegreesToRadians, turn), r);
    }
    Matrix4 n;
    if (flags & kActorOrientation) {
        Matrix4 oriented;
        // Brings the given matrix into the oriented axes in which the channels turn, so that the
        // two rotations can be multiplied.
        MatMultiply(inverseOrientationMatrix, m, oriented);
        MatMultiply(oriented, orientationMatrix, oriented);
        MatMultiply(r, oriented, n);
    } else {
        MatMultiply(r, m, n);
    }
    float angles[3] = {};
    MatToEulerOrder(n, angles, order, lastEulerAngles[0], lastEulerAngles[1], lastEulerAngles[2]);
    for (float& a : angles)
        if (a > -kAngleSnap && a < kAngleSnap) a = 0.0f;
    for (int k = skipFirstAxis ? 1 : 0; k < 3; ++k) {
        Channel* c = rotation[order[k]];
        if (!c) continue;
        float current = 0.0f;
        uint8_t kept = 0;
        if (scene) {
            // The flag is raised only around this one read and then gets its earlier value back,
            // so a caller that had already set it is not disturbed.
            kept = scene->readingValues;
            scene->readingValues = 1;
        }
        c->GetValue(&current);
        if (scene) scene->readingValues = kept;
        // Only the change is added to the channel's value. With 30 used for the rebuilt rotation,
        // 50 as the new angle and a current value of 25, the channel is set to 45.
        c->SetValue(current + angles[k] - built[k]);
        if (addKeys && c->keyTrack) c->keyTrack->AddKey(static_cast<int32_t>(CurrentMovieFrame()));
    }
}

bool Actor::Bends() const {
    // Bending needs the scene-wide option, the actor's own flag and a figure that allows it;
    // cameras and, in bones mode, bone meshes are excluded. ExportGeometry welds seams only when
    // this holds.
    if (!GetSceneState().options.bendBodies) return false;
    if (InBonesMode(scene) && (flags & kActorBoneMesh)) return false;
    if (!(flags & kActorBend)) return false;
    if (!figure || !figure->AllowsBending()) return false;
    return !IsExactType(this, kCameraCode);
}
