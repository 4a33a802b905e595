// State of the port layer in two records. PortState holds what each engine
// universe has its own copy of (the I/O settings, with the engine current
// folder, and the clock); the host installs the current universe's record;
// PortProcessState holds what stays process-wide whatever universe runs (the
// array allocator table and OutOfMemoryFlag, the memory pool, the context
// registry and its lock, the toolbox services' switches and caches). Tests
// get fresh copies of both through PortStateScope (PortStateTesting.h).
#pragma once

#include "engine/port/DynArray.h"
#include "engine/port/MemoryManager.h"
#include "engine/port/PortClock.h"
#include "engine/port/PortContext.h"
#include "engine/port/PortContextLock.h"
#include "engine/port/PortIoState.h"
#include "engine/port/PortToolboxState.h"
#include "base/ProcessState.h"

struct PortProcessState {
    DynArrayState arrays;
    MemoryManagerState memory;
    PortContextRegistryState contexts;
    PortContextLockState contextLock;
    PortToolboxState toolbox;
};

struct PortState {
    PortIoState io;
    PortClockState clock;
};

// The record in use (a default record exists from load).
inline PortState& GetPortState() { return ProcessState<PortState>::Current(); }
// Makes state current (null: the default record); returns the previous one.
inline PortState* SetPortState(PortState* state) { return ProcessState<PortState>::SetCurrent(state); }

// The process-wide record (a default record exists from load).
inline PortProcessState& GetPortProcessState() { return ProcessState<PortProcessState>::Current(); }
