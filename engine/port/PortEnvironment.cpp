/*
 * Manages the counted environment that hangs on the current port context: system facts, a DrawDib
 * handle, an event callback and a table of owned paths. The startup functions register with the
 * context first and then create or share the environment; shutdown goes the other way, environment
 * before context. The first creator fills in the fields, and later ones only add a reference. The
 * static path methods look up the current environment on each call, so they work only while it is
 * attached to the context.
 */
#include "engine/port/PortEnvironment.h"

#include <cstring>
#include <new>

#include "engine/port/PortMemory.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32System.h"

namespace {

// GetVersion leaves the top bit clear on the NT family; its low byte is the major version.
constexpr uint32_t kVersionNotNTBit = 0x80000000u;
constexpr uint32_t kVersionMajorMask = 0xFF;
constexpr uint32_t kFirstWindows4Major = 4;

// Matches by id alone, so with one id under two owners the earlier entry wins. A free entry has
// owner and id both 0, and the extra test keeps a search for id 0 from returning one.
PortPathEntry* FindEntry(PortEnvironment& environment, uint32_t id) {
    for (PortPathEntry& entry : environment.paths)
        if (entry.id == id && (entry.owner != 0 || entry.id != 0)) return &entry;
    return nullptr;
}

// Drops one reference of the context's environment; the last shutdown
// closes DrawDib and removes the executable's path, the last reference
// destroys the environment.
void DropReference(PortContext& context) {
    PortEnvironment* environment = context.environment;
    // Below 2 means this is the last reference. The path must go while the environment is still
    // attached, because GetPath and RemovePath reach it through the current context. With a count
    // of 2, this block is skipped and the count just falls to 1.
    if (environment->referenceCount < 2) {
        if (HDRAWDIB drawDib = environment->drawDib) {
            environment->drawDib = nullptr;
            DrawDibClose(drawDib);
        }
        if (PortEnvironment::GetPath(kPortExecutablePathId)) PortEnvironment::RemovePath(kPortExecutablePathId);
    }
    if (environment->referenceCount > 0) --environment->referenceCount;
    if (environment->referenceCount == 0) {
        // Detached before deletion, so the context never points at a destroyed environment.
        context.environment = nullptr;
        delete environment;
    }
}

}  // namespace

PortEnvironment::~PortEnvironment() {
    for (PortPathEntry& entry : paths) {
        // FreePath ignores null, so free entries need no test.
        FreePath(entry.path);
        entry = PortPathEntry();
    }
}

uint32_t PortOSKind() {
    const uint32_t version = GetVersion();
    if (!(version & kVersionNotNTBit)) return kPortOSWindowsNT;
    // On the non-NT side, major version 3 gives kPortOSWin32s and 4 gives kPortOSWindows95.
    return (version & kVersionMajorMask) < kFirstWindows4Major ? kPortOSWin32s : kPortOSWindows95;
}

PortEnvironment* CurrentPortEnvironment() {
    PortContext* context = GetCurrentPortContext();
    return context ? context->environment : nullptr;
}

bool PortEnvironment::AddPath(uint32_t owner, uint32_t id, const PathSpec* path) {
    PortEnvironment* environment = CurrentPortEnvironment();
    // Owner 0 is refused because it helps mark an entry as free.
    if (!environment || owner == 0 || !path) return false;
    PortPathEntry* slot = nullptr;
    for (PortPathEntry& entry : environment->paths) {
        // The scan runs through the whole table even after a free slot is found, so that a
        // duplicate owner and id pair further on is still refused.
        if (entry.owner == owner && entry.id == id) return false;
        if (!slot && entry.owner == 0 && entry.id == 0) slot = &entry;
    }
    if (!slot) return false;
    void* block = PortNewBlock(static_cast<int32_t>(sizeof(PathSpec)), 1);
    if (!block) {
        // Owner and id are not yet written, so the slot stays free after a failed allocation.
        slot->path = nullptr;
        return false;
    }
    PathSpec* copy = new (block) PathSpec;
    // A text that fills the whole field has no room for its terminator: it
    // cannot be held, and is stored empty and invalid.
    const bool fits = strnlen(path->path, kPathSpecBytes) < static_cast<size_t>(kPathSpecBytes);
    if (!fits || !copy->SetFromPath(path)) {
        // The entry is still added and the call answers true; the stored path's valid flag shows
        // that the text was not taken.
        copy->Clear();
        copy->valid = 0;
    }
    slot->owner = owner;
    slot->id = id;
    slot->path = copy;
    return true;
}

bool PortEnvironment::RemovePath(uint32_t id) {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) return false;
    PortPathEntry* entry = FindEntry(*environment, id);
    if (!entry) return false;
    if (entry->path) {
        entry->path->Clear();
        FreePath(entry->path);
    }
    PortPathEntry* end = environment->paths + kPortPathTableSize;
    // Closes the gap by moving later entries down one place: removing index 2 puts index 3 there,
    // and so on. For the last entry the size is 0 and nothing moves.
    std::memmove(static_cast<void*>(entry), entry + 1, static_cast<size_t>(end - entry - 1) * sizeof(PortPathEntry));
    // After the move the last entry duplicates its neighbour; without this reset both would own
    // the same path and it would be freed twice.
    end[-1] = PortPathEntry();
    return true;
}

// The result points at the table's own copy, which stays owned by the table and dies with
// RemovePath or the environment.
PathSpec* PortEnvironment::GetPath(uint32_t id) {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) return nullptr;
    PortPathEntry* entry = FindEntry(*environment, id);
    return entry ? entry->path : nullptr;
}

bool PortEnvironment::CopyPath(uint32_t id, PathSpec* destination) {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment || !destination) return false;
    PortPathEntry* entry = FindEntry(*environment, id);
    if (!entry) return false;
    // An entry without a path counts as success and leaves the destination unchanged.
    if (!entry->path) return true;
    // The destination's valid flag is restored after the copy, so the caller's flag survives
    // whatever the stored path says.
    const uint8_t valid = destination->valid;
    destination->SetFromPath(entry->path);
    destination->valid = valid;
    return true;
}

// AddPath fills the first free entry and RemovePath closes gaps, so the highest used entry is the
// one added last.
PathSpec* PortEnvironment::LastPath() {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) return nullptr;
    for (int32_t i = kPortPathTableSize - 1; i >= 0; --i)
        if (environment->paths[i].owner != 0) return environment->paths[i].path;
    return nullptr;
}

// Returns the lowest unused id in the range; 0 means that none is left or that there is no
// environment.
uint32_t PortEnvironment::FindFreeId() {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) return 0;
    for (uint32_t id = kPortFirstFreePathId; id <= kPortLastFreePathId; ++id)
        if (!FindEntry(*environment, id)) return id;
    return 0;
}

bool PortEnvironment::IsPathTableEmpty() {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) return false;
    for (const PortPathEntry& entry : environment->paths)
        if (entry.owner != 0 || entry.id != 0 || entry.path) return false;
    return true;
}

void PortEnvironment::FreePath(PathSpec* path) {
    if (!path) return;
    // The object was built by placement new in a port block, so it is destroyed by hand before the
    // block is returned.
    path->~PathSpec();
    PortDisposeBlock(path);
}

bool PortEnvironmentCreate(uint32_t owner, int32_t useDrawDib, PortEventCallback callback) {
    PortContext* context = GetCurrentPortContext();
    if (!context) return false;
    PortEnvironment* environment = context->environment;
    if (environment) {
        ++environment->referenceCount;
    } else {
        environment = new (std::nothrow) PortEnvironment;
        if (!environment) return false;
        environment->referenceCount = 1;
        // Attached before the path is added below, since AddPath finds the environment through the
        // context.
        context->environment = environment;
    }
    // Later callers stop here: their useDrawDib, callback and owner have no effect.
    if (environment->referenceCount > 1) return true;

    if (useDrawDib != 0) environment->drawDib = DrawDibOpen();
    environment->osKind = PortOSKind();
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    environment->processorCount = info.dwNumberOfProcessors;
    if (HDC screen = GetDC(nullptr)) {
        environment->screenBitsPerPixel = static_cast<uint32_t>(GetDeviceCaps(screen, BITSPIXEL));
        ReleaseDC(nullptr, screen);
    }
    environment->eventCallback = callback;
    // With owner 0 no executable path is stored, as AddPath would refuse it.
    if (owner != 0) {
        PathSpec executable;
        executable.SetInModuleFolder(nullptr);
        PortEnvironment::AddPath(owner, kPortExecutablePathId, &executable);
    }
    return true;
}

bool PortEnvironmentStartup(uint32_t owner, int32_t useDrawDib) {
    // The context must exist before PortEnvironmentCreate, which answers false without one.
    PortContextSetup(0, nullptr, nullptr, nullptr);
    return PortEnvironmentCreate(owner, useDrawDib, nullptr);
}

bool PortEnvironmentStartupWithSettings(uint32_t owner, int32_t useDrawDib, int32_t budget, PortPurgeCallback purge,
                                        PortIdleCallback idle, PortEventCallback callback,
                                        const PortMemoryFunctions* functions) {
    PortContextSetup(budget, purge, idle, functions);
    return PortEnvironmentCreate(owner, useDrawDib, callback);
}

bool PortEnvironmentStartupWithContextSettings(const PortContextSettings* settings, int32_t useDrawDib) {
    const PortContextSettings none;
    const PortContextSettings& s = settings ? *settings : none;
    PortContextSetup(s.budget, s.purge, s.idle, s.functions);
    return PortEnvironmentCreate(0, useDrawDib, nullptr);
}

// Takes an environment reference without a context registration; PortEnvironmentRelease is its
// counterpart.
bool PortEnvironmentAddReference(int32_t useDrawDib) { return PortEnvironmentCreate(0, useDrawDib, nullptr); }

bool PortEnvironmentAttachContext(PortContext* context) {
    // An environment the context already carries gains a reference for this registration, matching
    // the one PortEnvironmentShutdown drops.
    if (context && context->environment) ++context->environment->referenceCount;
    return PortContextRegister(context);
}

bool PortEnvironmentShutdown() {
    PortContext* context = GetCurrentPortContext();
    // The environment goes first: releasing the last registration deletes the context, and its
    // destructor only clears the environment pointer.
    if (context && context->environment) DropReference(*context);
    return PortContextRelease();
}

bool PortEnvironmentRelease() {
    PortContext* context = GetCurrentPortContext();
    if (!context || !context->environment) return false;
    DropReference(*context);
    return true;
}

bool PortEnvironmentShutdownAll() {
    PortContext* context = GetCurrentPortContext();
    if (context && context->environment) DropReference(*context);
    // Unlike PortEnvironmentShutdown, this also answers true for a registry entry that has no
    // context.
    return PortContextReleaseIfAny();
}

bool PortEnvironmentExists() { return CurrentPortEnvironment() != nullptr; }

bool HasPortEnvironment() { return PortEnvironmentExists(); }

bool PortEnvironmentDispatch(int32_t first, int32_t second) {
    PortEnvironment* environment = CurrentPortEnvironment();
    // The busy flag refuses a dispatch made from inside the callback, and a zero second argument
    // is never delivered.
    if (!environment || second == 0 || environment->callbackBusy || !environment->eventCallback) return false;
    environment->callbackBusy = 1;
    environment->eventCallback(first, second);
    // The callback may have ended the environment.
    if (CurrentPortEnvironment() == environment) environment->callbackBusy = 0;
    return true;
}
