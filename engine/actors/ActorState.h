// Process-wide state of the actor subsystem, kept in one record: the
// selected actor. Tests get a fresh record through ActorStateScope.
#pragma once

#include "base/ProcessState.h"

class Actor;

struct ActorState {
    Actor* CurrentActor = nullptr;  // the selected actor, none when nothing is selected
};

inline ActorState& GetActorState() { return ProcessState<ActorState>::Current(); }
inline ActorState* SetActorState(ActorState* state) { return ProcessState<ActorState>::SetCurrent(state); }
inline Actor* CurrentActor() { return GetActorState().CurrentActor; }

using ActorStateScope = ScopedState<ActorState>;
