// PortContextLock: the one lock of the module, an auto-reset event
// (initially signalled, unnamed) that serialises changes to the context
// registry. It is created by the first lock reference and closed when the last
// reference goes; a process-wide counter, changed atomically, counts the
// references and rests at -1 when there are none.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Handle.h"

inline constexpr int32_t kPortLockIdleCount = -1;

// Lock state (one copy in PortProcessState). Destroying the record closes the event.
struct PortContextLockState {
    int32_t counter = kPortLockIdleCount;
    HANDLE event = nullptr;

    PortContextLockState() = default;
    PortContextLockState(const PortContextLockState&) = delete;
    PortContextLockState& operator=(const PortContextLockState&) = delete;
    ~PortContextLockState();
};

namespace PortContextLock {

// Waits without time-out; false only when the wait itself fails (no event).
bool Wait();
// Sets the event; false without an event.
bool Signal();
// add = 1: takes a reference; the first one creates the event (false when
// an event already exists at that moment or the creation fails).
// add = 0: drops a reference; the last one closes the event (false when there
// was none). A drop with no reference held changes nothing and returns false.
bool Reference(uint8_t add);

}  // namespace PortContextLock

// Scoped end of a registry change: sets the event and, unless keepReference
// is set by then, drops the lock reference the change took.
class PortContextLockGuard {
public:
    PortContextLockGuard() = default;
    ~PortContextLockGuard();
    PortContextLockGuard(const PortContextLockGuard&) = delete;
    PortContextLockGuard& operator=(const PortContextLockGuard&) = delete;

    uint8_t keepReference = 0;
};
