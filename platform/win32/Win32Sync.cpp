/*
 * Implements events as registered objects holding a flag, a mutex and a condition variable, and
 * the interlocked calls as atomic access to plain integers. Setting, resetting and waiting first
 * turn the handle into its event, then touch the flag under that event's mutex. Creation and
 * destruction keep shared counters that the test controls set or read.
 */
#include "platform/win32/Win32Sync.h"

#include "platform/win32/Win32State.h"
#include "platform/win32/Win32SyncTesting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct EventObject final : Win32Object {
    EventObject(bool manual, bool initiallySignalled) : manualReset(manual), signalled(initiallySignalled) {}
    ~EventObject() override;

    std::mutex mutex;
    std::condition_variable changed;
    bool manualReset;
    // Guarded by mutex once the event is constructed.
    bool signalled;
};

Win32SyncCounters& State() { return Win32Objects().sync; }

EventObject::~EventObject() { State().openEvents.fetch_sub(1); }

// The cast gives null for an object of another kind, which callers report as failure.
EventObject* FindEvent(HANDLE handle) { return dynamic_cast<EventObject*>(Win32FindObject(handle)); }

}  // namespace

HANDLE CreateEventA(void*, bool manualReset, bool initialState, const char* name) {
    if (name) return nullptr;
    Win32SyncCounters& state = State();
    uint32_t fail = state.failCreations.load();
    while (fail > 0) {
        // A failed exchange reloads fail, so concurrent creators each use up one refusal and the
        // count stops at zero.
        if (state.failCreations.compare_exchange_weak(fail, fail - 1)) return nullptr;
    }
    state.openEvents.fetch_add(1);
    return Win32RegisterObject(new EventObject(manualReset, initialState));
}

bool SetEvent(HANDLE handle) {
    EventObject* event = FindEvent(handle);
    if (!event) return false;
    {
        std::lock_guard lock(event->mutex);
        event->signalled = true;
    }
    // All waiters wake and recheck the flag under the mutex. With auto-reset the first one clears
    // it and the others sleep on.
    event->changed.notify_all();
    return true;
}

bool ResetEvent(HANDLE handle) {
    EventObject* event = FindEvent(handle);
    if (!event) return false;
    std::lock_guard lock(event->mutex);
    event->signalled = false;
    return true;
}

uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds) {
    EventObject* event = FindEvent(handle);
    if (!event) return WAIT_FAILED;
    std::unique_lock lock(event->mutex);
    auto ready = [event] { return event->signalled; };
    if (milliseconds == INFINITE) {
        event->changed.wait(lock, ready);
    } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
        return WAIT_TIMEOUT;
    }
    // The lock is still held, so one auto-reset signal releases a single waiter.
    if (!event->manualReset) event->signalled = false;
    return WAIT_OBJECT_0;
}

// The atomic add wraps; the new value is derived in unsigned arithmetic so
// that it wraps the same way.
int32_t InterlockedIncrement(int32_t* target) {
    auto old = static_cast<uint32_t>(std::atomic_ref<int32_t>(*target).fetch_add(1));
    // From 2147483647 the unsigned sum is 0x80000000, which converts to -2147483648.
    return static_cast<int32_t>(old + 1u);
}

int32_t InterlockedDecrement(int32_t* target) {
    auto old = static_cast<uint32_t>(std::atomic_ref<int32_t>(*target).fetch_sub(1));
    return static_cast<int32_t>(old - 1u);
}

int32_t InterlockedCompareExchange(int32_t* target, int32_t exchange, int32_t comparand) {
    // The weak form may fail without cause and return comparand, which a caller would read as a
    // completed store.
    std::atomic_ref<int32_t>(*target).compare_exchange_strong(comparand, exchange);
    return comparand;  // holds the value found in either case
}

void Win32FailEventCreations(uint32_t count) { State().failCreations.store(count); }

uint32_t Win32OpenEventCount() { return State().openEvents.load(); }
