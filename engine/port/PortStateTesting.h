// Test controls of PortState.h.
#pragma once

#include "base/ProcessState.h"
#include "engine/port/PortState.h"

// Scoped fresh port state: installs new records of both kinds, restores the
// previous ones.
class PortStateScope {
public:
    PortState& State() { return port_.State(); }
    PortProcessState& ProcessWide() { return process_.State(); }

private:
    ScopedState<PortProcessState> process_;
    ScopedState<PortState> port_;
};
