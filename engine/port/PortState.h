// Process-wide state of the port layer, kept in one record. The engine
// universe switches the record as a whole; tests get a fresh one through
// PortStateScope.
#pragma once

#include "engine/port/DynArray.h"
#include "engine/port/MemoryManager.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortContextLock.h"
#include "engine/port/PortIoState.h"

struct PortState {
    DynArrayState arrays;
    MemoryManagerState memory;
    PortContextRegistryState contexts;
    PortContextLockState contextLock;
    PortIoState io;
};

// The record in use (a default record exists from load).
PortState& GetPortState();
// Makes state current (null: the default record); returns the previous one.
PortState* SetPortState(PortState* state);

// Scoped fresh port state: installs a new record, restores the previous one.
class PortStateScope {
public:
    PortStateScope() : previous_(SetPortState(&state_)) {}
    ~PortStateScope() { SetPortState(previous_); }
    PortStateScope(const PortStateScope&) = delete;
    PortStateScope& operator=(const PortStateScope&) = delete;
    PortState& State() { return state_; }

private:
    PortState state_;
    PortState* previous_;
};
