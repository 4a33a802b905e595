#include "engine/port/PortContextLock.h"

#include "engine/port/PortState.h"
#include "platform/win32/Win32Sync.h"

namespace {

PortContextLockState& State() { return GetPortProcessState().contextLock; }

}  // namespace

PortContextLockState::~PortContextLockState() {
    if (event) CloseHandle(event);
}

namespace PortContextLock {

bool Wait() {
    HANDLE event = State().event;
    return event && WaitForSingleObject(event, INFINITE) != WAIT_FAILED;
}

bool Signal() {
    HANDLE event = State().event;
    return event && SetEvent(event);
}

bool Reference(uint8_t add) {
    PortContextLockState& state = State();
    if (add) {
        if (InterlockedIncrement(&state.counter) != 0) return true;
        if (state.event) return false;
        state.event = CreateEventA(nullptr, false, true, nullptr);
        return state.event != nullptr;
    }
    // Decrement only while a reference is held, so that an unbalanced drop
    // cannot push the counter below its idle value: the next first reference
    // must bring it to 0 again and create the event.
    int32_t seen = InterlockedCompareExchange(&state.counter, 0, 0);
    for (;;) {
        if (seen <= kPortLockIdleCount) return false;
        int32_t found = InterlockedCompareExchange(&state.counter, seen - 1, seen);
        if (found == seen) break;
        seen = found;
    }
    if (seen - 1 >= 0) return true;
    if (!state.event) return false;
    CloseHandle(state.event);
    state.event = nullptr;
    return true;
}

}  // namespace PortContextLock

PortContextLockGuard::~PortContextLockGuard() {
    PortContextLock::Signal();
    if (!keepReference) PortContextLock::Reference(0);
}
