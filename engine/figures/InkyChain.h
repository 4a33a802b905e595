// InkyChain: an inverse-kinematics chain of a figure: its links, a goal
// actor and a flags word.
//
// First form: the goal, the link count and the flags that the channels ask
// about. Links, solving and switching come with the figure work.
#pragma once

#include <cstdint>

class Actor;

inline constexpr uint32_t kInkyChainReplaceGoal = 0x2;
inline constexpr uint32_t kInkyChainOn = 0x4;
inline constexpr uint32_t kInkyChainSwitching = 0x8;

class InkyChain {
public:
    // The on flag; false for a chain without links.
    bool IsOn() const { return linkCount > 0 && (flags & kInkyChainOn) != 0; }
    // The goal is set and the on flag is set.
    bool IsEngaged() const { return goal != nullptr && (flags & kInkyChainOn) != 0; }
    void SetOn(bool on) { flags = on ? flags | kInkyChainOn : flags & ~kInkyChainOn; }

    Actor* goal = nullptr;
    int32_t linkCount = 0;
    uint32_t flags = 0;
};
