// The balance pass: the figure's mass shares, its centre of mass and the
// anchor it is kept over.
#include "base/ScopedRestore.h"
#include "engine/actors/Actor.h"
#include "engine/actors/ActorTreeWalk.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

namespace {

bool StopsMassWalk(const Actor* actor) {
    return ActorNameMatches(actor, "head") || ActorNameMatches(actor, "lHand") || ActorNameMatches(actor, "rHand");
}

// fn on the actor and its descendants; the children of the head and hands
// are not visited.
template <class Fn>
void WalkMassParts(Actor* actor, Fn&& fn) {
    WalkActorTree(actor, AnyActor, [&fn](Actor* a) {
        fn(a);
        return !StopsMassWalk(a);
    });
}

template <class Fn>
void ForEachFigureActor(const Figure& figure, Fn&& fn) {
    if (!figure.actors) return;
    for (int32_t i = 1; i <= figure.actors->Count(); ++i)
        if (auto* a = static_cast<Actor*>(figure.actors->GetAt(i))) fn(a);
}

}  // namespace

void Figure::ComputeCentreOfMass() {
    Actor* root = rootActor;
    root->AccumulateMass();
    const float m = root->mass;
    centreOfMass = Vec3{m * root->worldCentre.x + root->subtreeMassCentre.x,
                        m * root->worldCentre.y + root->subtreeMassCentre.y,
                        m * root->worldCentre.z + root->subtreeMassCentre.z};
    totalMass = static_cast<float>(static_cast<double>(m) + root->subtreeMass);
}

void Figure::PrepareBalance() {
    if (!GetSceneState().options.doBalance || !rootActor) return;
    // Each part's share of the total volume becomes its mass.
    double total = 0.0;
    WalkMassParts(rootActor, [&total](Actor* a) { total += a->volume; });
    WalkMassParts(rootActor, [total](Actor* a) { a->SetMassFromDensity(total); });
    ForEachFigureActor(*this, [](Actor* a) { a->SetWorldPointFromLocal(); });
    ComputeCentreOfMass();
    // The anchor is taken once per figure.
    if (!balanceAnchorTaken) {
        balanceAnchor = balanceAnchorSource = centreOfMass;
        balanceAnchorTaken = 1;
    }
    MatTransformPoints(&balanceAnchorSource, &balanceAnchor, 1, rootActor->vertexWorldMatrix);
    ForEachFigureActor(*this, [](Actor* a) { a->UpdateBoneAxis(); });
}

void Figure::ApplyBalance() {
    if (!GetSceneState().options.doBalance || !rootActor || rootActor->IsCurrentActor()) return;
    ForEachFigureActor(*this, [](Actor* a) { a->SetWorldPointFromLocal(); });
    ComputeCentreOfMass();
    const ScopedRestore<uint8_t> limits(GetSceneState().UseLimits, 1);
    rootActor->SolveBalance();
    rootActor->PropagateChange();
    ForEachFigureActor(*this, [](Actor* a) { a->SetWorldPointFromLocal(); });
    ComputeCentreOfMass();
}
