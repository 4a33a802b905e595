// Handles of the toolbox emulation library.
//
// A handle points to a master pointer, which points to a movable block; the
// block may move when its size changes, so callers lock the handle while they
// hold the block's address. Blocks come from the library's heap
// (ToolboxNewPointerBlock), so the free-memory figure of ToolboxMemory.h also
// limits them. A handle may also hold a loaded resource (ToolboxResources.h).
//
// Every operation accepts null and unknown handles: they do nothing and give
// the failure value. The library keeps a registry of live handles for that.
#pragma once

#include <cstdint>

using ToolboxHandle = char**;

// Status codes of the handle operations.
inline constexpr int16_t kToolboxMemoryFull = -108;   // no room for the block
inline constexpr int16_t kToolboxNilHandle = -109;    // null or unknown handle
inline constexpr int16_t kToolboxMemoryLocked = -117; // a locked block cannot move

// A new handle to a zero-filled block of size bytes; null for a negative size
// or when the heap has no room.
ToolboxHandle ToolboxNewHandle(int32_t size);
// Frees the block and the handle. A handle that holds a resource is released
// from its resource first (as ToolboxReleaseResource does).
void ToolboxDisposeHandle(ToolboxHandle handle);
// Locked blocks do not move. Locking is a flag, not a count.
void ToolboxLockHandle(ToolboxHandle handle);
void ToolboxUnlockHandle(ToolboxHandle handle);
bool ToolboxHandleIsLocked(ToolboxHandle handle);
// Size of the block in bytes; 0 for a null or unknown handle.
int32_t ToolboxGetHandleSize(ToolboxHandle handle);
// Resizes the block, keeping its bytes; new bytes are zero. A locked block
// can shrink but not grow. Returns 0 or one of the codes above.
int16_t ToolboxSetHandleSize(ToolboxHandle handle, int32_t size);
// Copies count bytes from source to destination (the ranges may overlap).
// Nothing for null pointers or a count below 1.
void ToolboxCopyBytes(const void* source, void* destination, int32_t count);
// Ends a fill of the handle's block: unlocks it. Null and unknown handles
// are ignored.
void ToolboxHandleDone(ToolboxHandle handle);
// True when handle is a live handle of the library.
bool ToolboxIsHandle(ToolboxHandle handle);
// Number of live handles (for leak checks in tests).
int32_t ToolboxLiveHandleCount();
