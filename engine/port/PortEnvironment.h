// PortEnvironment: the reference-counted record of machine facts and named
// paths hung on the current PortContext.
//
// Every operation acts on the environment of the current context and gives
// false (or null, or 0) without one. The first reference (made through one
// of the start variants) fills the facts: the kind of operating system, the
// number of processors, the screen depth, the event callback and, on
// request, a DrawDib handle; an owner's first start also stores the host
// executable's path under id 25001. The last shutdown closes DrawDib and
// removes that path; the environment goes with its last reference.
//
// Path table: 256 entries {owner, id, path}, used entries packed from entry
// 0; an entry is free when its owner and id are both 0. Paths are PathSpec
// blocks from the port memory; a path that cannot be held (260 characters
// or more) is stored empty and invalid.
#pragma once

#include <cstdint>

#include "engine/port/PathSpec.h"
#include "engine/port/PortContext.h"
#include "platform/win32/Win32DrawDib.h"

inline constexpr int32_t kPortPathTableSize = 256;
inline constexpr uint32_t kPortExecutablePathId = 25001;
inline constexpr uint32_t kPortFirstFreePathId = 25100;
inline constexpr uint32_t kPortLastFreePathId = 29999;
inline constexpr uint32_t kPortCursorHidden = 0xFFFFFFFFu;

// Operating system kinds.
inline constexpr uint32_t kPortOSWindowsNT = 1;
inline constexpr uint32_t kPortOSWin32s = 2;
inline constexpr uint32_t kPortOSWindows95 = 3;

using PortEventCallback = void (*)(int32_t first, int32_t second);

struct PortPathEntry {
    uint32_t owner = 0;
    uint32_t id = 0;
    PathSpec* path = nullptr;
};

struct PortEnvironment {
    PortEnvironment() = default;
    PortEnvironment(const PortEnvironment&) = delete;
    PortEnvironment& operator=(const PortEnvironment&) = delete;
    // Frees the paths still in the table.
    virtual ~PortEnvironment();

    // Path table of the current environment.
    // False without an environment, for a null owner or path, when (owner,
    // id) is already stored or the table is full, or when no PathSpec block
    // can be had. An empty path is stored like any other.
    static bool AddPath(uint32_t owner, uint32_t id, const PathSpec* path);
    // Removes the first entry with the id and closes the gap.
    static bool RemovePath(uint32_t id);
    // The path of the first entry with the id; null when none.
    static PathSpec* GetPath(uint32_t id);
    // The path of the first entry with the id rebuilt into destination's
    // text (emptied when it cannot be held); destination's valid byte is
    // left alone. True at once when the entry holds no path.
    static bool CopyPath(uint32_t id, PathSpec* destination);
    // The path of the highest entry with a non-zero owner.
    static PathSpec* LastPath();
    // The first id from 25100 to 29999 that no entry uses; 0 when none.
    static uint32_t FindFreeId();
    static bool IsPathTableEmpty();
    // Returns a PathSpec block to the port memory (null is ignored).
    static void FreePath(PathSpec* path);

    uint32_t referenceCount = 0;
    PortPathEntry paths[kPortPathTableSize];
    uint32_t cursorHidden = 0;  // 0 shown, kPortCursorHidden hidden
    uint32_t osKind = 0;
    uint32_t processorCount = 0;
    uint32_t screenBitsPerPixel = 0;
    PortEventCallback eventCallback = nullptr;
    uint8_t callbackBusy = 0;
    HDRAWDIB drawDib = nullptr;  // null when DrawDib is not used
};

// What PortEnvironmentStartupWithContextSettings hands to the context.
struct PortContextSettings {
    int32_t budget = 0;
    PortPurgeCallback purge = nullptr;
    PortIdleCallback idle = nullptr;
    const PortMemoryFunctions* functions = nullptr;
};

// The kind of operating system from GetVersion: NT when the top bit is
// clear, else Win32s below major version 4 and Windows 95 from 4 on.
uint32_t PortOSKind();

// The environment of the current context, or null.
PortEnvironment* CurrentPortEnvironment();

// Adds a reference to the current context's environment, creating it (and
// filling its facts) when there is none; false without a context or when it
// cannot be allocated. useDrawDib non-zero opens DrawDib with the first
// reference; a non-zero owner stores the executable's path (id 25001).
bool PortEnvironmentCreate(uint32_t owner, int32_t useDrawDib, PortEventCallback callback);
// Acquires the context (PortContextSetup without settings), then creates.
bool PortEnvironmentStartup(uint32_t owner, int32_t useDrawDib);
// PortContextSetup with the settings, then creates with the callback.
bool PortEnvironmentStartupWithSettings(uint32_t owner, int32_t useDrawDib, int32_t budget, PortPurgeCallback purge,
                                        PortIdleCallback idle, PortEventCallback callback,
                                        const PortMemoryFunctions* functions);
// PortContextSetup with the settings (none for null), then creates for
// owner 0.
bool PortEnvironmentStartupWithContextSettings(const PortContextSettings* settings, int32_t useDrawDib);
// Creates for owner 0 without acquiring the context.
bool PortEnvironmentAddReference(int32_t useDrawDib);
// Adds a reference to context's environment when it has one, then registers
// the context (PortContextRegister) and answers that result.
bool PortEnvironmentAttachContext(PortContext* context);
// Drops a reference (the last shutdown closes DrawDib and removes path
// 25001; the last reference destroys the environment), then releases the
// context; answers PortContextRelease.
bool PortEnvironmentShutdown();
// The same without releasing the context; false without an environment.
bool PortEnvironmentRelease();
// The same, ending with PortContextReleaseIfAny.
bool PortEnvironmentShutdownAll();
bool PortEnvironmentExists();
bool HasPortEnvironment();
// Calls the event callback with (first, second): false without an
// environment, for second 0, without a callback, or from inside the callback.
bool PortEnvironmentDispatch(int32_t first, int32_t second);
