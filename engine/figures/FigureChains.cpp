// The figure's inverse-kinematics chains: the chain array, actors joining
// and leaving chains as links or goal, and the parenting of goals.
#include <new>

#include "engine/actors/Actor.h"
#include "engine/channels/Channel.h"
#include "engine/figures/Figure.h"
#include "engine/scene/Scene.h"

namespace {

// Each weight handed out by AddActorToInkyChain is this fraction of the one before it.
constexpr float kLinkWeightStep = 0.2f;

// Used where a goal joins or leaves a chain that is on. It differs from ReparentPlain only in
// SetParent's second argument, 1 here and 0 there.
void ReparentKeepingPose(Actor* actor, Actor* parent) {
    if (actor) actor->SetParent(parent, 1, 0, 0, nullptr, 0, 0);
}

void ReparentPlain(Actor* actor, Actor* parent) {
    if (actor) actor->SetParent(parent, 0, 0, 0, nullptr, 0, 0);
}

// The goal leaves the chain: back on its own parent when the chain held
// it, its goal marks cleared.
void DemoteGoal(InkyChain* chain, Actor* goal) {
    // The goal moves only if it still hangs from its inkyParent and has another parent to return
    // to. This has to run before both pointers are cleared below.
    if (chain->IsOn() && goal->parent == goal->inkyParent && goal->nonInkyParent)
        ReparentKeepingPose(goal, goal->nonInkyParent);
    goal->inkyParent = nullptr;
    goal->nonInkyParent = nullptr;
    goal->ikChain2 = nullptr;
    // Only the lowest flag bit is the goal mark; the other bits are kept.
    goal->chainFlags &= ~1u;
    chain->SetGoal(nullptr);
}

// The actor becomes the chain's goal, hung from its figure's root while the
// chain is on.
void MakeGoal(InkyChain* chain, Actor* actor) {
    chain->SetGoal(actor);
    actor->ikChain2 = chain;
    // The present parent has to be saved before the reparenting below replaces it, since
    // DemoteGoal and AttachGoalsToNonInkyParents bring the goal back to it.
    actor->nonInkyParent = actor->parent;
    // An actor without a figure gets no inkyParent and so stays where it is, even when the chain
    // is on.
    actor->inkyParent = actor->figure ? actor->figure->rootActor : nullptr;
    actor->chainFlags |= 1u;
    if (chain->IsOn() && actor->inkyParent) ReparentKeepingPose(actor, actor->inkyParent);
}

// Link i hangs from the link before it.
void JoinToPrevious(InkyChain* chain, int32_t i) {
    if (i > 0) chain->SetLinkParentDirect(i, i - 1, 1);
}

}  // namespace

// Returns the index of the actor's link, old or new. With a null argument it returns kInkyNoLink,
// and a failed AddLink passes its negative result through, so callers test for an index of at
// least 0.
int32_t AddLinkIfAbsent(InkyChain* chain, Actor* actor) {
    if (!chain || !actor) return kInkyNoLink;
    const int32_t found = chain->FindLinkByActor(actor);
    if (found != kInkyNoLink) return found;
    const int32_t added = chain->AddLink(1.0f, actor->origin, actor->endPoint, nullptr, kInkyBallJoint);
    // Only a link that was really added gets the actor.
    if (added >= 0) chain->SetLinkActor(added, actor);
    return added;
}

// The lock is cleared only for an actor that is a link of its own ikChain while that chain is on.
// A goal is not found by FindLinkByActor and keeps its lock.
void ClearDynamicsLockOnChainLinks(Actor* actor) {
    if (actor && actor->ikChain && actor->ikChain->IsOn() && actor->ikChain->FindLinkByActor(actor) != kInkyNoLink)
        actor->dynamicsLock = 0;
}

// The index is the count before the add, which is the slot the new chain takes. It is also
// returned when allocation or Add fails, so look the chain up with GetInkyChain before using it. A
// chain the array refuses is deleted here.
int32_t Figure::AddInkyChain() {
    const int32_t index = inkyChains.Count();
    auto* chain = new (std::nothrow) InkyChain;
    if (chain && !inkyChains.Add(chain)) delete chain;
    return index;
}

// Sets only the chain's pointer. The actor's parents, flags and ikChain2 are left alone, unlike
// the path through MakeGoal.
void Figure::SetInkyChainGoal(int32_t index, Actor* actor) {
    if (InkyChain* chain = GetInkyChain(index)) chain->SetGoal(actor);
}

InkyChain* Figure::FindInkyChain(const char* name) const { return inkyChains.Find(name); }

// An actor that is already a link or the goal of this chain is left as it is. A new goal pushes
// the old one down to a link, so links A, B with goal C become A, B, C with goal D.
void Figure::AddActorToInkyChain(InkyChain* chain, Actor* actor, bool asGoal) {
    if (!chain || !actor) return;
    Actor* oldGoal = chain->Goal();
    if (chain->FindLinkByActor(actor) != kInkyNoLink || oldGoal == actor) return;
    if (asGoal) {
        if (oldGoal) {
            // The old goal gets its own parent and loses its goal marks first, so it is never link
            // and goal of the chain at once.
            DemoteGoal(chain, oldGoal);
            const int32_t i = AddLinkIfAbsent(chain, oldGoal);
            if (i >= 0) {
                oldGoal->ikChain = chain;
                JoinToPrevious(chain, i);
            }
        }
        // The actor is known not to be a link here, so a pointer to this chain would be stale.
        if (actor->ikChain == chain) actor->ikChain = nullptr;
        MakeGoal(chain, actor);
    } else {
        const int32_t i = AddLinkIfAbsent(chain, actor);
        if (i >= 0) {
            actor->ikChain = chain;
            JoinToPrevious(chain, i);
        }
    }
    // A chain with a single link has no earlier link to refer to and keeps its weight.
    const int32_t n = chain->LinkCount();
    if (n >= 2) {
        // The weight is not reset between passes, so later passes overwrite the earlier links with
        // smaller values. With three links, link 0 gets 1 and then 0.2, link 1 gets 0.04 and the
        // last link 0.008.
        float w = 1.0f;
        for (int32_t i = 1; i <= n - 1; ++i) {
            for (int32_t j = 0; j <= i - 1; ++j) {
                Actor* linkI = chain->LinkActor(i);
                Actor* linkJ = chain->LinkActor(j);
                if (linkI) linkI->AddReference(linkJ);
                actor->AddReference(linkJ);
                chain->SetLinkWeight(j, w);
                w *= kLinkWeightStep;
            }
        }
        if (Actor* last = chain->LinkActor(n - 1)) {
            actor->AddReference(last);
            chain->SetLinkWeight(n - 1, w);
        }
    }
    if (scene) scene->MarkActorAdded();
}

// Removing a plain link takes out just that link. Removing the goal promotes the last link, so
// links A, B with goal C become link A with goal B.
void Figure::RemoveActorFromInkyChain(InkyChain* chain, Actor* actor) {
    if (!chain || !actor) return;
    const int32_t link = chain->FindLinkByActor(actor);
    if (link != kInkyNoLink) {
        chain->RemoveLink(link);
        actor->ikChain = nullptr;
    } else if (chain->Goal() == actor) {
        DemoteGoal(chain, actor);
        const int32_t n = chain->LinkCount();
        if (n > 0) {
            // Fetched before RemoveLink, because afterwards that index no longer leads to the
            // actor.
            Actor* last = chain->LinkActor(n - 1);
            if (last) MakeGoal(chain, last);
            chain->RemoveLink(n - 1);
            // The promoted actor is now tied to the chain through ikChain2, set by MakeGoal, and
            // no longer as a link.
            if (last) last->ikChain = nullptr;
        }
    }
    if (scene) scene->MarkStructureChanged();
}

// Drops the actor from the links and goal of every chain, without promoting a new goal or changing
// the actor's own pointers and parent.
void Figure::ForgetChainMember(const Actor* actor) {
    for (int32_t i = 0; i < InkyChainCount(); ++i) {
        InkyChain* chain = GetInkyChain(i);
        if (!chain || !actor) continue;
        // The search is repeated because an actor may hold several links. A refused removal ends
        // it, as the same link would otherwise be found forever.
        for (int32_t link = chain->FindLinkByActor(actor); link != kInkyNoLink; link = chain->FindLinkByActor(actor))
            if (chain->RemoveLink(link) != 0) break;
        if (chain->Goal() == actor) chain->SetGoal(nullptr);
    }
}

// Hangs goals from their own parents again but keeps both parent pointers, so
// AttachGoalsToInkyParents can reverse it. A given chain limits the pass to that chain;
// keepParents turns the pass off.
void Figure::AttachGoalsToNonInkyParents(InkyChain* only, bool keepParents) {
    if (keepParents) return;
    const int32_t count = only ? 1 : InkyChainCount();
    for (int32_t i = 0; i < count; ++i) {
        InkyChain* chain = only ? only : GetInkyChain(i);
        Actor* goal = chain ? chain->Goal() : nullptr;
        if (!goal || !goal->nonInkyParent) continue;
        const int32_t n = chain->LinkCount();
        Actor* lastLink = n > 0 ? chain->LinkActor(n - 1) : nullptr;
        ReparentPlain(goal, goal->nonInkyParent);
        // Tested after the reparenting, so it sees the new parent. Translation channels are hidden
        // only for a goal that hangs from the chain's last link.
        if (goal->parent && goal->parent == lastLink) goal->HideTranslationChannels();
    }
}

// The reverse pass: each goal with an inkyParent moves there and shows its translation channels,
// whether or not they were hidden before.
void Figure::AttachGoalsToInkyParents(InkyChain* only) {
    const int32_t count = only ? 1 : InkyChainCount();
    for (int32_t i = 0; i < count; ++i) {
        InkyChain* chain = only ? only : GetInkyChain(i);
        Actor* goal = chain ? chain->Goal() : nullptr;
        if (!goal || !goal->inkyParent) continue;
        ReparentPlain(goal, goal->inkyParent);
        goal->ShowTranslationChannels();
    }
}

// Sets both clamp ends on the channels of kinds 1 to 3; a kind the actor lacks is skipped.
void Figure::SetGoalRotationClamping(Actor* actor, bool on) {
    if (!actor) return;
    for (int32_t kind = 1; kind <= 3; ++kind) {
        Channel* c = actor->FindChannelByKind(kind);
        if (!c) continue;
        c->SetClampMin(on ? 1 : 0);
        c->SetClampMax(on ? 1 : 0);
    }
}

// Goals are clamped while their chain is off and left free while it is on.
void Figure::UpdateInkyGoalChannels() {
    for (int32_t i = 0; i < InkyChainCount(); ++i) {
        InkyChain* chain = GetInkyChain(i);
        if (chain && chain->Goal()) SetGoalRotationClamping(chain->Goal(), !chain->IsOn());
    }
}
