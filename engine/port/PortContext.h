// PortContext: the port layer's process-wide settings, found through a
// registry of 16 entries keyed by a number. The current context is the one
// registered under key 1, the only key in use: clients register and
// unregister, the context is created on the first registration and deleted
// when the last one goes.
//
// Registration changes (acquire, register, unregister) are serialised by
// PortContextLock; lookups, settings stores after registration, slots and the
// memory accounting take no lock and belong to the host's thread.
#pragma once

#include <cstdint>

#include "engine/port/PortMemory.h"

struct PortEnvironment;

using PortPurgeCallback = uint8_t (*)(int32_t bytes);  // non-zero = success
using PortIdleCallback = void (*)();

inline constexpr uint32_t kPortContextSlotCount = 32;
inline constexpr int kPortContextRegistrySize = 16;
inline constexpr int32_t kPortContextKey = 1;

struct PortContextSlot {
    uint8_t inUse = 0;
    int32_t value = 0;
};

class PortContext {
public:
    PortContext() = default;
    PortContext(const PortContext&) = delete;
    PortContext& operator=(const PortContext&) = delete;
    // Clears every field before the memory goes.
    virtual ~PortContext();

    // Slots: index < 32. Allocate marks a free slot in use; Free clears an
    // in-use slot and its value; Get answers 0 for a slot not in use; Set
    // stores only into an in-use slot.
    bool AllocateSlot(uint32_t index);
    bool FreeSlot(uint32_t index);
    int32_t GetSlot(uint32_t index) const;
    bool SetSlot(uint32_t index, int32_t value);
    int32_t CountSlots() const;

    PortEnvironment* environment = nullptr;
    PortMemoryFunctions memoryFunctions;
    int32_t bytesInUse = 0;
    int32_t peakBytesInUse = 0;
    int32_t budget = 0;  // 0 = no budget
    PortPurgeCallback purgeCallback = nullptr;
    uint8_t purgeInProgress = 0;
    PortIdleCallback idleCallback = nullptr;
    uint8_t idleInProgress = 0;
    uint32_t registrationCount = 0;
    PortContextSlot slots[kPortContextSlotCount];
};

struct PortContextEntry {
    int32_t key = 0;  // 0 = free entry
    PortContext* context = nullptr;
};

// The registry (one copy in PortProcessState). Destroying the record deletes the
// contexts still registered in it.
struct PortContextRegistryState {
    PortContextEntry entries[kPortContextRegistrySize];

    PortContextRegistryState() = default;
    PortContextRegistryState(const PortContextRegistryState&) = delete;
    PortContextRegistryState& operator=(const PortContextRegistryState&) = delete;
    ~PortContextRegistryState();
};

// The context of the first entry with key 1; null when none. No lock.
PortContext* GetCurrentPortContext();
bool HasPortContext();

// Registers the caller: with a current context its registration count rises;
// otherwise a new zeroed context takes the first free entry with count 1.
// False when no entry is free or the context cannot be created (the lock
// reference taken for the call is then given back).
bool PortContextAcquire();
// As PortContextAcquire, but a new registration stores the caller's context
// (allocated with new; the registry deletes it with the last registration)
// and raises its count. With a current context already registered, the
// caller's context is not stored. Null: false.
bool PortContextRegister(PortContext* context);
// Drops one registration; the last one deletes the context and frees its
// entry. False without a current context (nothing changes, and the lock
// counter never drops below its idle value).
bool PortContextUnregister();
// With a current context: PortContextUnregister; else false.
bool PortContextRelease();
// False without a key-1 entry; true for an entry with a null context; else
// PortContextUnregister and true.
bool PortContextReleaseIfAny();
// Acquires a registration, then stores each non-zero argument (the table's
// twelve words copied) when the caller is the only registrant. False only
// when the acquire fails.
bool PortContextSetup(int32_t budget, PortPurgeCallback purge, PortIdleCallback idle,
                      const PortMemoryFunctions* functions);
// Acquires a registration, then installs the table when the caller is the
// only registrant and the table is not null. False only when the acquire fails.
bool SetPortAllocator(const PortMemoryFunctions* functions);
// Runs the idle callback: false without a current context, without a
// callback, or from inside the callback itself.
bool PortRunIdleCallback();
