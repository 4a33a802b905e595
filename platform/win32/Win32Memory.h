// Global memory and memory status of the Windows stand-in.
//
// Provides: GlobalAlloc, GlobalReAlloc, GlobalFree, GlobalLock, GlobalUnlock,
// GlobalHandle, GlobalSize, GlobalMemoryStatus.
//
// Fixed blocks (no GMEM_MOVEABLE) are addressed directly: their handle is the
// block's address, and GlobalLock returns it unchanged. Moveable blocks are
// opaque handles that are locked to get an address; the handle stays the same
// when a resize moves the data. GlobalSize answers exactly the size last
// requested. Payloads are aligned to alignof(std::max_align_t). Unknown or
// already freed handles are refused (null, 0 or false), never dereferenced.
//
// The discard and compaction flags are accepted and recorded but change
// nothing: the stand-in's heap neither compacts nor discards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"


inline constexpr uint32_t GMEM_FIXED = 0x0;
inline constexpr uint32_t GMEM_MOVEABLE = 0x2;
inline constexpr uint32_t GMEM_NOCOMPACT = 0x10;
inline constexpr uint32_t GMEM_NODISCARD = 0x20;
inline constexpr uint32_t GMEM_ZEROINIT = 0x40;
inline constexpr uint32_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// New block of bytes (0 is allowed); null when the memory cannot be had.
WIN32_EXPORT HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
// Resizes a block. A fixed block moves only when GMEM_MOVEABLE is passed
// (its new handle is then its new address); without it a fixed block can
// shrink but not grow. With GMEM_ZEROINIT the bytes added are zero. Null on
// failure, the block passed in staying valid.
WIN32_EXPORT HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, uint32_t flags);
// Null on success; the handle itself when it is not an allocated block.
WIN32_EXPORT HGLOBAL GlobalFree(HGLOBAL block);
// The block's address; moveable blocks count a lock. Null for unknown handles.
WIN32_EXPORT void* GlobalLock(HGLOBAL block);
// Drops one lock of a moveable block: true while it stays locked.
WIN32_EXPORT bool GlobalUnlock(HGLOBAL block);
// The handle of the block whose data starts at address; null when none does.
WIN32_EXPORT HGLOBAL GlobalHandle(const void* address);
// The block's size in bytes; 0 for unknown handles.
WIN32_EXPORT size_t GlobalSize(HGLOBAL block);

struct Win32MemoryStatus {
    uint32_t memoryLoad = 0;  // percent in use
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t totalPageFile = 0;
    uint64_t availablePageFile = 0;
    uint64_t totalVirtual = 0;
    uint64_t availableVirtual = 0;
};

// Fills the memory figures: the test figures when set, else generous defaults.
WIN32_EXPORT void GlobalMemoryStatus(Win32MemoryStatus* status);
