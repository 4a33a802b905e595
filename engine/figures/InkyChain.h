// InkyChain: an inverse-kinematics chain of a figure: a run of body parts
// (the links) that reach for a goal actor.
//
// First form: the two names, the link actors, the goal and the flags word,
// as far as the figure's chain lookups and the scene tree read them. The
// solver, link weights and matrices come with the chain work.
#pragma once

#include <cstdint>

#include "engine/port/ObjList.h"
#include "engine/scene/SceneObject.h"

class Actor;

// Chain flag bits.
inline constexpr uint32_t kInkyChainPlaceGoal = 0x2;
inline constexpr uint32_t kInkyChainOn = 0x4;
inline constexpr uint32_t kInkyChainSwitching = 0x8;

class InkyChain {
public:
    InkyChain() = default;
    InkyChain(const InkyChain&) = delete;
    InkyChain& operator=(const InkyChain&) = delete;

    int32_t LinkCount() const { return links.Count(); }
    // The link actor at index (from 0), or none.
    Actor* LinkActor(int32_t index) const {
        return index >= 0 && index < links.Count() ? static_cast<Actor*>(links.GetAt(index + 1)) : nullptr;
    }
    // Appends a link actor; false when the list cannot grow.
    bool AddLink(Actor* actor) {
        const int32_t before = links.Count();
        return actor && links.Append(actor) > before;
    }
    Actor* GoalActor() const { return goal; }
    // The on-state; false without links.
    bool IsOn() const { return (flags & kInkyChainOn) != 0 && LinkCount() > 0; }

    char displayName[kObjectNameBytes] = {};
    char internalName[kObjectNameBytes] = {};  // compared by Figure::FindInkyChain
    ObjList links;                             // the link actors, not owned
    Actor* goal = nullptr;
    uint32_t flags = 0;
};

// The chains of a figure, owned: destroyed with the list.
class InkyChainList {
public:
    InkyChainList() = default;
    InkyChainList(const InkyChainList&) = delete;
    InkyChainList& operator=(const InkyChainList&) = delete;
    ~InkyChainList() {
        while (chains_.Count() > 0) delete static_cast<InkyChain*>(chains_.PopBack());
    }

    int32_t Count() const { return chains_.Count(); }
    // The chain at index (from 0), or none.
    InkyChain* At(int32_t index) const {
        return index >= 0 && index < chains_.Count() ? static_cast<InkyChain*>(chains_.GetAt(index + 1)) : nullptr;
    }
    // Takes the chain; false (and the chain is not taken) when the list
    // cannot grow.
    bool Add(InkyChain* chain) {
        const int32_t before = chains_.Count();
        return chain && chains_.Append(chain) > before;
    }

private:
    ObjList chains_;
};
