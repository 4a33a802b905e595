// Process-wide state of the port layer, kept in one record. The engine
// universe switches the record as a whole; tests get a fresh one through
// PortStateScope (PortStateTesting.h).
#pragma once

#include "engine/port/DynArray.h"
#include "engine/port/MemoryManager.h"
#include "engine/port/PortClock.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortContextLock.h"
#include "engine/port/PortIoState.h"
#include "base/ProcessState.h"

struct PortState {
    DynArrayState arrays;
    MemoryManagerState memory;
    PortContextRegistryState contexts;
    PortContextLockState contextLock;
    PortIoState io;
    PortClockState clock;
};

// The record in use (a default record exists from load).
inline PortState& GetPortState() { return ProcessState<PortState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline PortState* SetPortState(PortState* state) { return ProcessState<PortState>::SetCurrent(state); }
