// The solve pass of the figure's inverse-kinematics chains and the
// switching of chains on and off over the key frames of the movie.
#include <algorithm>
#include <vector>

#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorState.h"
#include "engine/channels/Channel.h"
#include "engine/channels/KeyTrack.h"
#include "engine/figures/Figure.h"
#include "engine/math/MatrixRotation.h"
#include "engine/names/NameTranslation.h"
#include "engine/scene/MovieInfo.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

constexpr float kSolveTolerance = 0.001f;
constexpr float kSolveReachLimit = 0.0035f;

// Object lists count from 1, here as in the loops below. The actor's children list must not be
// null; both callers test it first.
Actor* ChildAt(const Actor* actor, int32_t i) { return static_cast<Actor*>(actor->children->GetAt(i)); }

Vec3 ThroughMatrix(const Vec3& p, const Matrix4& m) {
    Vec3 out;
    MatTransformPoints(&p, &out, 1, m);
    return out;
}

// The on-state of every chain, in array order (0 for a missing one).
std::vector<uint8_t> ChainOnStates(const Figure& figure) {
    // The max keeps a negative count from turning into a huge size when it is cast to size_t.
    std::vector<uint8_t> on(static_cast<size_t>(std::max(figure.InkyChainCount(), 0)));
    for (size_t i = 0; i < on.size(); ++i) {
        const InkyChain* chain = figure.GetInkyChain(static_cast<int32_t>(i));
        on[i] = chain && chain->IsOn() ? 1 : 0;
    }
    return on;
}

// The children of actor that are no chain link are brought up to date.
void UpdateFreeChildren(Actor* actor) {
    if (!actor->children) return;
    for (int32_t i = 1; i <= actor->children->Count(); ++i) {
        Actor* child = ChildAt(actor, i);
        // A child that belongs to a chain is left out because SolveOneChain gives links their
        // world matrix from the solver's result, not from their parent.
        if (child && !child->ikChain) child->UpdateHierarchy();
    }
}

// The point moved by the deformations of the actor's channels, minus the
// point.
Vec3 ChannelDisplacement(Actor* actor, const Vec3& point) { return Vec3Sub(actor->DeformPointByChannel(point), point); }

// The part name is translated before the comparison because the actor is matched by its display
// name, which is in the local language.
bool IsBodyActor(const Actor* actor) {
    char body[kObjectNameBytes];
    CanonicalToLocalPartName("BODY", body, sizeof body);
    return FigureActorDisplayNameIs(actor, body);
}

// Loads link i of the chain from its actor.
void LoadLink(InkyChain* chain, int32_t i, Actor* a) {
    chain->SetLinkReferenceAngles(i, a->lastEulerAngles[0], a->lastEulerAngles[1], a->lastEulerAngles[2]);
    Matrix4 world;
    a->GetWorldTransform(world);
    // A link ends where its first child begins, so neighbouring links meet at the joint. The body,
    // and a link whose first child is a prop, keep the end point they already have.
    if (a->children && a->children->Count() > 0 && !IsBodyActor(a)) {
        Actor* first = ChildAt(a, 1);
        if (first && !first->IsKind(kPropFamily)) {
            Vec3 end;
            first->GetOrigin(&end);
            a->SetEndPoint(end);
        }
    }
    // The first link has no link before it, so its rest matrix comes from its parent actor: the
    // parent's world matrix, shifted by as much as the parent's channels displace the link's
    // origin.
    if (i == 0 && a->parent) {
        const Vec3 d = ChannelDisplacement(a->parent, a->origin);
        Matrix4 rest;
        MatPostTranslate(a->parent->worldMatrix, d.x, d.y, d.z, rest);
        chain->SetLinkRestMatrix(0, rest);
    }
    chain->SetLinkMatrix(i, world);
    chain->SetLinkOrigin(i, a->origin);
    // Both ends go through the geometry matrix and just their difference is added to the origin,
    // so a shift in that matrix cancels out. With origin (0,1,0), end (0,3,0) and a matrix that
    // doubles and then moves by 5 along x, e is (5,6,0), o is (5,2,0), and the link's end becomes
    // (0,5,0).
    const Vec3 e = ThroughMatrix(a->endPoint, a->geometryMatrix);
    const Vec3 o = ThroughMatrix(a->origin, a->geometryMatrix);
    chain->SetLinkEndPoint(i, Vec3Add(a->origin, Vec3Sub(e, o)));
    // Comes last, once the link's matrix, origin and end point are all set.
    chain->TransformLinkPoints(i);
}

// Moves the point to the origin, turns by r and moves it back, so the point itself stays in place.
// The point is in world space, as the turn is applied after the world matrix. Both matrices take
// the same turn to stay in step; the inverse is left to the caller.
void TurnMatricesAbout(Actor* a, const Matrix4& r, const Vec3& point) {
    Matrix4 about, m;
    MatTranslate(-point.x, -point.y, -point.z, about);
    MatMultiply(about, r, m);
    MatPostTranslate(m, point.x, point.y, point.z, m);
    MatMultiply(a->worldMatrix, m, a->worldMatrix);
    MatMultiply(a->vertexWorldMatrix, m, a->vertexWorldMatrix);
}

// Puts the goal back on the end of the limb: on its own parent's end point,
// or where the solver left the chain's end.
void ReplaceGoal(const InkyChain* chain, Actor* goal) {
    // Both old positions are taken before the goal is shifted, since the aim further down needs to
    // know where its end used to be.
    const Vec3 oldOrigin = ThroughMatrix(goal->origin, goal->vertexWorldMatrix);
    const Vec3 oldEnd = ThroughMatrix(goal->endPoint, goal->vertexWorldMatrix);
    Vec3 offset = chain->goalError;
    // With a parent of its own, the goal is shifted by its distance from that parent's end point
    // instead of the solver's error. A goal origin at (0,10,0) and a parent end at (0,8,0) give
    // the offset (0,2,0), and subtracting it puts the goal on the parent's end.
    if (Actor* own = goal->nonInkyParent)
        offset = Vec3Sub(oldOrigin, ThroughMatrix(own->endPoint, own->vertexWorldMatrix));
    MatPostTranslate(goal->worldMatrix, -offset.x, -offset.y, -offset.z, goal->worldMatrix);
    MatPostTranslate(goal->vertexWorldMatrix, -offset.x, -offset.y, -offset.z, goal->vertexWorldMatrix);
    const Vec3 newOrigin = ThroughMatrix(goal->origin, goal->vertexWorldMatrix);
    const Vec3 newEnd = ThroughMatrix(goal->endPoint, goal->vertexWorldMatrix);
    // The shift carried the goal's end along, so the goal is turned about its new origin until it
    // points at its old end again. With the old end at (3,10,0) and an offset of (0,2,0), the new
    // origin is (0,8,0), from is (3,0,0) and to is (3,2,0).
    Vec3 from = Vec3Sub(newEnd, newOrigin);
    Vec3 to = Vec3Sub(oldEnd, newOrigin);
    Matrix4 r;
    MatRotateVectorToVector(from, to, r);
    TurnMatricesAbout(goal, r, newOrigin);
    // The world matrix was shifted and turned above, so the inverse has to be computed again.
    goal->UpdateInverseWorldMatrix();
}

// Loads the links and the goal into the chain, solves it and writes the solved matrices back to
// the actors. Nothing is done unless a link or the goal has an update pending.
void SolveOneChain(InkyChain* chain) {
    const int32_t n = chain->LinkCount();
    bool linkChanged = false;
    for (int32_t i = 0; i < n; ++i) {
        Actor* a = chain->LinkActor(i);
        if (a && a->IsUpdatePending()) linkChanged = true;
    }
    Actor* goal = chain->Goal();
    // A goal on its own parent is not free: the chain is not solved.
    if (!goal || goal->parent != goal->inkyParent) return;
    // A moved link counts as a change of the goal too, because the limb has to reach for it again.
    if (linkChanged) goal->SetUpdatePending(1);
    if (!goal->IsUpdatePending() && !linkChanged) return;
    for (int32_t i = 0; i < n; ++i)
        if (Actor* a = chain->LinkActor(i)) LoadLink(chain, i, a);
    Matrix4 goalWorld;
    goal->GetWorldTransform(goalWorld);
    chain->SetGoalFrame(goalWorld);
    chain->SetGoalPoint(goal->origin);
    // The links, the goal frame and the goal point must all be loaded by now, as the solve works
    // on the chain's copies and not on the actors.
    chain->PrepareSolve();
    chain->Solve(0, kSolveTolerance, kSolveReachLimit);
    const uint8_t useLimits = GetSceneState().UseLimits;
    for (int32_t i = 0; i < n; ++i) {
        Actor* a = chain->LinkActor(i);
        if (!a) continue;
        Matrix4 solved;
        chain->GetLinkMatrix(i, &solved);
        a->SetWorldMatrix(solved, useLimits != 0);
        a->UpdateInverseWorldMatrix();
        // Free children follow as soon as their link has its solved matrix; otherwise they would
        // stay at the pose from before the solve.
        UpdateFreeChildren(a);
    }
    // With limits in use, or with the chain flagged out of reach, the limb may end short of the
    // goal. The goal is then brought to the limb, and this must come before its own children are
    // updated.
    if (useLimits || (chain->flags & kInkyOutOfReach)) ReplaceGoal(chain, goal);
    UpdateFreeChildren(goal);
}

// Falls back to the current movie when the figure has no scene or the scene has no movie. The
// result can still be null, so callers test it.
MovieInfo* MovieOf(const Figure* figure) {
    if (figure->scene && figure->scene->movieInfo) return figure->scene->movieInfo;
    return CurrentMovieInfo();
}

// The cast drops the fraction, so frame 12.7 counts as 12. Without a movie the answer is 0.
int32_t CurrentFrame(const MovieInfo* movie) { return movie ? static_cast<int32_t>(movie->GetCurrentFrame()) : 0; }

// The frame change reaches the poses: every actor is marked and the
// transforms are rebuilt from the channels' values at the movie's frame.
void EvaluateSceneChannels(Scene* scene) {
    if (!scene) return;
    scene->MarkAllActorsChanged();
    scene->PropagateChanges(true, false, false);
}

// Moves the movie and then rebuilds the scene's poses, so actors read afterwards are posed for the
// new frame. The movie's own hook flag is passed on, which lets the key loops below step with the
// hook off.
void SetFrame(const Figure* figure, int32_t frame) {
    MovieInfo* movie = MovieOf(figure);
    if (!movie) return;
    movie->SetCurrentFrame(static_cast<float>(frame), 0, movie->frameHookFlag != 0);
    EvaluateSceneChannels(figure->scene);
}

void GoToFrame(const Figure* figure, int32_t frame) {
    MovieInfo* movie = MovieOf(figure);
    if (!movie) return;
    movie->GoToFrame(frame);
    EvaluateSceneChannels(figure->scene);
}

// The frame after the current one at which a channel of one of the actors
// has a key; the frame count when there is none.
template <class Related>
int32_t NextKeyOf(const Scene* scene, int32_t current, int32_t frameCount, Related&& related) {
    // The frame count doubles as the answer for no key found, since it lies one past the last
    // frame.
    int32_t next = frameCount;
    ObjList* all = scene ? scene->CollectAllActors() : nullptr;
    if (!all) return next;
    for (int32_t i = 1; i <= all->Count(); ++i) {
        auto* a = static_cast<Actor*>(all->GetAt(i));
        if (!a || !a->channels || !related(a)) continue;
        for (int32_t j = 1; j <= a->channels->Count(); ++j) {
            auto* c = static_cast<Channel*>(a->channels->GetAt(j));
            if (!c || !c->keyTrack) continue;
            const int32_t k = c->keyTrack->NextKeyFrame(current);
            // A track without a later key answers the frame it was asked from, which is why
            // current is left out. With current 10 and a frame count of 30, tracks answering 10,
            // 25 and 18 bring next from 30 to 25 and then to 18.
            if (k < next && k != current) next = k;
        }
    }
    // The collected list belongs to this function and has to be deleted here.
    delete all;
    return next;
}

void StepToNextKeyOf(const Figure* figure, int32_t next) {
    MovieInfo* movie = MovieOf(figure);
    // No further key means going back to frame 0, which is what ends the key loops below. With 30
    // frames, a next of 18 goes to 18 and a next of 30 goes to 0.
    GoToFrame(figure, movie && next < movie->GetFrameCount() ? next : 0);
}

// Steps through the frames with key visits: runs visit at each frame until
// the movie is back at frame 0. The loop ends after frame count + 1 steps
// whatever the movie answers.
template <class Step, class Visit>
void ForEachKeyFrame(const Figure* figure, Step&& step, Visit&& visit) {
    MovieInfo* movie = MovieOf(figure);
    if (!movie) return;
    const int32_t limit = movie->GetFrameCount() + 1;
    for (int32_t steps = 0; steps < limit; ++steps) {
        // The visit comes before the step, so the starting frame is visited and the return to 0 is
        // not visited again. Starting at 0 with keys at 5 and 12, the visits fall on 0, 5 and 12.
        visit();
        const uint8_t hook = movie->frameHookFlag;
        movie->SetFrameHookFlag(0);
        step();
        movie->SetFrameHookFlag(hook ? hook : 1);
        if (CurrentFrame(movie) <= 0) break;
    }
}

// Keys step by step: the visit runs after each step.
template <class Step, class Visit>
void KeyEachStep(const Figure* figure, Step&& step, Visit&& visit) {
    MovieInfo* movie = MovieOf(figure);
    if (!movie) return;
    const int32_t limit = movie->GetFrameCount() + 1;
    for (int32_t steps = 0; steps < limit; ++steps) {
        const uint8_t hook = movie->frameHookFlag;
        movie->SetFrameHookFlag(0);
        step();
        movie->SetFrameHookFlag(hook ? hook : 1);
        // With keys at 5 and 12 the visits fall on 5, 12 and finally 0: the frame the caller
        // started from gets its turn when the movie wraps round, just before the loop ends.
        visit();
        if (CurrentFrame(movie) <= 0) break;
    }
}

// Writes keys at the movie's current frame, so the movie must already stand on the wanted frame
// with the poses rebuilt.
void KeyChainActors(const InkyChain* chain) {
    for (int32_t i = 0; i < chain->LinkCount(); ++i)
        if (Actor* a = chain->LinkActor(i)) a->KeyTransformChannelsAtCurrentFrame();
    if (Actor* goal = chain->Goal()) goal->KeyTransformChannelsAtCurrentFrame();
}

}  // namespace

// Relation counts in both directions: an actor above the link moves it, and one that depends on it
// moves with it. A key on either is therefore a key frame of the chain.
bool IsChainRelatedActor(const Actor* actor, const Actor* link) {
    if (!actor || !link) return false;
    return actor == link || link->HasDependant(actor) || link->HasAncestor(actor);
}

void StepToNextChainKey(const InkyChain* chain, const Figure* figure) {
    if (!figure) {
        if (MovieInfo* movie = CurrentMovieInfo()) movie->GoToFrame(0);
        return;
    }
    MovieInfo* movie = MovieOf(figure);
    if (!movie || !chain) return;
    // The search covers the links and the goal together, so a key that moves just the goal is not
    // stepped over.
    const int32_t next = NextKeyOf(figure->scene, CurrentFrame(movie), movie->GetFrameCount(), [chain](Actor* a) {
        for (int32_t i = 0; i < chain->LinkCount(); ++i)
            if (IsChainRelatedActor(a, chain->LinkActor(i))) return true;
        return IsChainRelatedActor(a, chain->Goal());
    });
    StepToNextKeyOf(figure, next);
}

// Does nothing until the chains are marked stale. Conforming transforms are brought up to date
// first, because the links are then loaded from the actors' world transforms. Given one chain, the
// loop runs once and ignores the index.
void Figure::SolveInkyChains(InkyChain* only) {
    if (!chainsStale) return;
    UpdateConformingTransforms();
    const int32_t count = only ? 1 : InkyChainCount();
    for (int32_t i = 0; i < count; ++i) {
        InkyChain* chain = only ? only : GetInkyChain(i);
        if (chain && chain->IsOn()) SolveOneChain(chain);
    }
    chainsStale = 0;
}

// Gives the links and the goal of each chain keys at the frames where something that moves the
// chain has a key. The current actor is switched for the duration, and the movie ends on the frame
// it started from.
void Figure::KeyInkyChainFrames(InkyChain* only) {
    MovieInfo* movie = MovieOf(this);
    if (!movie) return;
    ActorState& actorState = GetActorState();
    ScopedRestore<Actor*> current(actorState.CurrentActor);
    const int32_t savedFrame = CurrentFrame(movie);
    const int32_t count = only ? 1 : InkyChainCount();
    for (int32_t i = 0; i < count; ++i) {
        InkyChain* chain = only ? only : GetInkyChain(i);
        if (!chain || !chain->Goal()) continue;
        actorState.CurrentActor = chain->Goal();
        SetFrame(this, 0);
        KeyEachStep(this, [&] { StepToNextChainKey(chain, this); }, [&] { KeyChainActors(chain); });
        Actor* first = chain->LinkCount() > 0 ? chain->LinkActor(0) : nullptr;
        Actor* parentOfFirst = first ? first->parent : nullptr;
        if (!parentOfFirst) continue;
        actorState.CurrentActor = parentOfFirst;
        SetFrame(this, 0);
        // A second pass steps through the key frames of the first link's parent alone and keys the
        // same chain actors there.
        KeyEachStep(
            this,
            [&] {
                const int32_t next = NextKeyOf(scene, CurrentFrame(movie), movie->GetFrameCount(),
                                               [parentOfFirst](Actor* a) { return a == parentOfFirst; });
                StepToNextKeyOf(this, next);
            },
            [&] { KeyChainActors(chain); });
    }
    // Restored by hand rather than at the end of the scope, so the last frame change already runs
    // with the caller's current actor.
    current.Restore();
    SetFrame(this, savedFrame);
}

// Turns solved motion into ordinary motion. At each key frame the chain is solved, the goals move
// to their own parents and the linked channels are updated in that state. Afterwards the goals
// stay with those parents and the chain is off.
void Figure::TurnInkyChainOff(InkyChain* chain, bool keepGoalParents, bool clampGoalRotation, int32_t linkArgument) {
    if (!rootActor || !chain || !chain->IsOn()) return;
    NotifyOwner(kMessageBeforeChainSwitch, 0);
    chain->flags |= kInkyRunningFrames;
    // The hold lasts until the method returns, so the final frame change runs under it as well.
    const ScopedRestore<uint8_t> hold(GetSceneState().SceneUpdateHold, 1);
    const int32_t savedFrame = CurrentFrame(MovieOf(this));
    KeyInkyChainFrames(chain);
    if (clampGoalRotation && chain->Goal()) SetGoalRotationClamping(chain->Goal(), true);
    // KeyInkyChainFrames leaves the movie on the saved frame, so the walk has to be sent back to
    // the start.
    SetFrame(this, 0);
    ForEachKeyFrame(
        this, [&] { StepToNextChainKey(chain, this); },
        [&] {
            if (scene) scene->PropagateChanges(true, true, true);
            SolveInkyChains(chain);
            AttachGoalsToNonInkyParents(chain, keepGoalParents);
            rootActor->UpdateLinkedChannels(true, linkArgument);
            // The goals go back to their inky parents before the next frame, since SolveOneChain
            // skips a chain whose goal hangs anywhere else.
            AttachGoalsToInkyParents(chain);
        });
    AttachGoalsToNonInkyParents(chain, keepGoalParents);
    if (scene) scene->MarkFigureChanged(this);
    NotifyOwner(kMessageAfterChainSwitch, 0);
    // The chain is switched off after the walk, because SolveInkyChains passes over chains that
    // are off.
    chain->SetOn(0);
    chain->flags &= ~kInkyRunningFrames;
    SetFrame(this, savedFrame);
}

// The reverse of TurnInkyChainOff, without a solve: the linked channels are updated while the
// goals hang from their inky parents, and the goals stay there at the end. Between frames they
// return to their own parents, so each frame starts from the same state.
void Figure::TurnInkyChainOn(InkyChain* chain, bool keepGoalParents) {
    if (!rootActor || !chain || chain->IsOn()) return;
    NotifyOwner(kMessageBeforeChainSwitch, 0);
    chain->flags |= kInkyRunningFrames;
    const ScopedRestore<uint8_t> hold(GetSceneState().SceneUpdateHold, 1);
    const int32_t savedFrame = CurrentFrame(MovieOf(this));
    KeyInkyChainFrames(chain);
    if (chain->Goal()) SetGoalRotationClamping(chain->Goal(), false);
    GoToFrame(this, 0);
    ForEachKeyFrame(
        this, [&] { StepToNextChainKey(chain, this); },
        [&] {
            if (scene) scene->PropagateChanges(true, true, true);
            AttachGoalsToInkyParents(chain);
            rootActor->UpdateLinkedChannels(true, 0);
            AttachGoalsToNonInkyParents(chain, keepGoalParents);
        });
    AttachGoalsToInkyParents(chain);
    if (scene) scene->MarkFigureChanged(this);
    NotifyOwner(kMessageAfterChainSwitch, 0);
    chain->SetOn(1);
    chain->flags &= ~kInkyRunningFrames;
    if (actors) {
        for (int32_t i = 1; i <= actors->Count(); ++i)
            ClearDynamicsLockOnChainLinks(static_cast<Actor*>(actors->GetAt(i)));
    }
    GoToFrame(this, savedFrame);
}

void Figure::ToggleInkyChain(int32_t index, int32_t fromFrame, int32_t toFrame) {
    InkyChain* chain = GetInkyChain(index);
    if (!chain) return;
    NotifyOwner(kMessageBeforeChainSwitch, 0);
    chain->EvaluateFrames(fromFrame, toFrame);
    if (chain->IsOn()) {
        TurnInkyChainOff(chain, false, true, 0);
    } else {
        TurnInkyChainOn(chain, false);
        // TurnInkyChainOn returns early for a figure without a root actor; this line sets the
        // chain on in that case too.
        chain->SetOn(1);
    }
    NotifyOwner(kMessageChainToggled, 0);
    if (!scene) return;
    scene->NotifyOwner(kMessageFigureRedraw, 0);
    scene->MarkStructureChanged();
}

void Figure::TurnAllInkyChainsOff() {
    // TurnInkyChainOff itself passes over null chains and chains that are already off.
    for (int32_t i = 0; i < InkyChainCount(); ++i) TurnInkyChainOff(GetInkyChain(i), false, true, 0);
}

// Both switches do nothing without a root or while the engine's
// inverse-kinematics setting is off.
void Figure::EngageAllInkyChains(int32_t, int32_t, bool keepGoalParents, int32_t linkArgument, bool reparentOnly) {
    if (!rootActor || !GetSceneState().InverseKinematicsOn) return;
    // The states are recorded first because TurnInkyChainOff clears them.
    const std::vector<uint8_t> wasOn = ChainOnStates(*this);
    for (int32_t i = 0; i < InkyChainCount(); ++i) {
        if (reparentOnly)
            AttachGoalsToNonInkyParents(GetInkyChain(i), false);
        else
            TurnInkyChainOff(GetInkyChain(i), keepGoalParents, false, linkArgument);
    }
    if (reparentOnly) return;
    // Just the on flags are put back; the goals stay with their own parents. ReleaseAllInkyChains
    // reads these flags to tell which chains it has to bring back.
    for (int32_t i = 0; i < InkyChainCount() && static_cast<size_t>(i) < wasOn.size(); ++i)
        if (InkyChain* chain = GetInkyChain(i)) chain->SetOn(wasOn[static_cast<size_t>(i)]);
}

// A chain that was on has its goal motion carried back (TurnInkyChainOn)
// and is then left off: the keys now hold the pose.
void Figure::ReleaseAllInkyChains(int32_t, int32_t, bool keepGoalParents, bool reparentOnly) {
    if (!rootActor || !GetSceneState().InverseKinematicsOn) return;
    const std::vector<uint8_t> wasOn = ChainOnStates(*this);
    for (int32_t i = 0; i < InkyChainCount() && static_cast<size_t>(i) < wasOn.size(); ++i) {
        if (!wasOn[static_cast<size_t>(i)]) continue;
        InkyChain* chain = GetInkyChain(i);
        if (!chain) continue;
        if (reparentOnly) {
            AttachGoalsToInkyParents(chain);
        } else {
            // TurnInkyChainOn ignores a chain that is already on, so the flag is cleared before
            // the call.
            chain->SetOn(false);
            TurnInkyChainOn(chain, keepGoalParents);
            chain->SetOn(false);
        }
    }
}
