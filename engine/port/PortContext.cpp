/*
 * Keeps one counted context in the process-wide registry and hands it to callers that configure
 * it. Acquire and register both pass through Register, which takes a lock reference, waits for the
 * event and then finds or fills the entry. A successful registration keeps its lock reference
 * until PortContextUnregister drops it, so the event lives as long as registrations do. Setup
 * functions acquire first and write settings only for the first registrant.
 */
#include "engine/port/PortContext.h"

#include <new>

#include "engine/port/PortContextLock.h"
#include "engine/port/PortState.h"

namespace {

PortContextRegistryState& Registry() { return GetPortProcessState().contexts; }

PortContextEntry* FindEntry(int32_t key) {
    for (PortContextEntry& entry : Registry().entries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// Registration shared by acquire (caller = null: a new context) and register.
bool Register(PortContext* caller) {
    // The reference comes before the wait because the first one creates the event that Wait needs.
    PortContextLock::Reference(1);
    if (!PortContextLock::Wait()) {
        PortContextLock::Reference(0);
        return false;
    }
    // From here each return signals the event; the paths that register set keepReference, the
    // failing ones let the guard undo the reference.
    PortContextLockGuard guard;  // gives the reference back unless kept
    PortContextEntry* entry = FindEntry(kPortContextKey);
    if (entry && entry->context) {
        ++entry->context->registrationCount;
        guard.keepReference = 1;
        return true;
    }
    // A key-1 entry whose context is null is reused before a free one; free entries are found by
    // their key 0.
    if (!entry) entry = FindEntry(0);
    if (!entry) return false;  // registry full
    PortContext* context = caller ? caller : new (std::nothrow) PortContext;
    if (!context) return false;
    if (caller) {
        // Raised, not set to 1, so a count the caller's context already carries is kept.
        ++context->registrationCount;
    } else {
        context->registrationCount = 1;
    }
    entry->key = kPortContextKey;
    entry->context = context;
    guard.keepReference = 1;
    return true;
}

}  // namespace

PortContext::~PortContext() {
    environment = nullptr;
    memoryFunctions = {};
    bytesInUse = peakBytesInUse = budget = 0;
    purgeCallback = nullptr;
    purgeInProgress = 0;
    idleCallback = nullptr;
    idleInProgress = 0;
    registrationCount = 0;
    for (PortContextSlot& slot : slots) slot = {};
}

bool PortContext::AllocateSlot(uint32_t index) {
    if (index >= kPortContextSlotCount || slots[index].inUse) return false;
    slots[index].inUse = 1;
    return true;
}

bool PortContext::FreeSlot(uint32_t index) {
    if (index >= kPortContextSlotCount || !slots[index].inUse) return false;
    // Resetting the value here means a slot allocated again starts at 0, since AllocateSlot only
    // sets the flag.
    slots[index] = {};
    return true;
}

int32_t PortContext::GetSlot(uint32_t index) const {
    if (index >= kPortContextSlotCount || !slots[index].inUse) return 0;
    return slots[index].value;
}

bool PortContext::SetSlot(uint32_t index, int32_t value) {
    if (index >= kPortContextSlotCount || !slots[index].inUse) return false;
    slots[index].value = value;
    return true;
}

int32_t PortContext::CountSlots() const {
    int32_t count = 0;
    for (const PortContextSlot& slot : slots) count += slot.inUse ? 1 : 0;
    return count;
}

PortContextRegistryState::~PortContextRegistryState() {
    for (PortContextEntry& entry : entries) {
        delete entry.context;
        entry = {};
    }
}

PortContext* GetCurrentPortContext() {
    PortContextEntry* entry = FindEntry(kPortContextKey);
    return entry ? entry->context : nullptr;
}

bool HasPortContext() { return GetCurrentPortContext() != nullptr; }

bool PortContextAcquire() { return Register(nullptr); }

bool PortContextRegister(PortContext* context) { return context && Register(context); }

bool PortContextUnregister() {
    // Without the event no registration exists: nothing to drop.
    if (!PortContextLock::Wait()) return false;
    // No reference is taken here: the one the guard drops belongs to the registration being ended.
    // Two registrations bring the lock counter from -1 to 1; two unregisters bring it back to -1,
    // which closes the event.
    PortContextLockGuard guard;
    PortContextEntry* entry = FindEntry(kPortContextKey);
    if (!entry) {
        guard.keepReference = 1;  // not ours to drop: nothing changes
        return false;
    }
    PortContext* context = entry->context;
    if (context && context->registrationCount > 0) --context->registrationCount;
    if (!context || context->registrationCount == 0) {
        entry->key = 0;
        delete context;
        entry->context = nullptr;
    }
    return true;
}

bool PortContextRelease() { return GetCurrentPortContext() && PortContextUnregister(); }

bool PortContextReleaseIfAny() {
    PortContextEntry* entry = FindEntry(kPortContextKey);
    if (!entry) return false;
    if (entry->context) PortContextUnregister();
    return true;
}

bool PortContextSetup(int32_t budget, PortPurgeCallback purge, PortIdleCallback idle,
                      const PortMemoryFunctions* functions) {
    if (!PortContextAcquire()) return false;
    PortContext* context = GetCurrentPortContext();
    // A count above 1 means someone registered earlier: their settings stay, the new arguments are
    // ignored, and the registration still counts.
    if (context->registrationCount > 1) return true;
    if (budget != 0) context->budget = budget;
    if (purge) context->purgeCallback = purge;
    if (idle) context->idleCallback = idle;
    if (functions) context->memoryFunctions = *functions;
    return true;
}

bool SetPortAllocator(const PortMemoryFunctions* functions) {
    if (!PortContextAcquire()) return false;
    PortContext* context = GetCurrentPortContext();
    if (context->registrationCount > 1 || !functions) return true;
    context->memoryFunctions = *functions;
    return true;
}

bool PortRunIdleCallback() {
    PortContext* context = GetCurrentPortContext();
    if (!context || context->idleInProgress || !context->idleCallback) return false;
    // Set before the call so that a nested PortRunIdleCallback returns false instead of recursing.
    context->idleInProgress = 1;
    context->idleCallback();
    // The callback may have dropped the last registration.
    if (GetCurrentPortContext() == context) context->idleInProgress = 0;
    return true;
}
