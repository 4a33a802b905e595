/*
 * Keeps a pointer to the current port state, which falls back on a static default record for null.
 */
#include "engine/port/PortState.h"

namespace {
PortState gDefaultPortState;
PortState* gCurrentPortState = &gDefaultPortState;
}  // namespace

PortState& GetPortState() { return *gCurrentPortState; }

PortState* SetPortState(PortState* state) {
    PortState* previous = gCurrentPortState;
    gCurrentPortState = state ? state : &gDefaultPortState;
    return previous;
}
