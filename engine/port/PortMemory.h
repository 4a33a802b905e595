// Port memory: pointer blocks (fixed memory addressed directly) and handle
// blocks (relocatable memory locked to get an address).
//
// Blocks come from the memory function table of the current PortContext when
// one is installed and enabled, else from Windows global memory. Every block
// taken or returned is counted in the current context's bytes in use and peak
// (nothing is counted without a context), and a request that would exceed the
// context's budget first asks the purge callback for room; the allocation is
// attempted whatever the purge achieves.
//
// Allocation failures return null and change no accounting; nothing else is
// reported. Sizes are signed 32-bit; a negative size is refused.
#pragma once

#include <cstdint>

struct PortHandleRecord;
using PortHandle = PortHandleRecord*;  // opaque; lock it to get the address

// Memory function table: twelve words, installed through PortContextSetup or
// SetPortAllocator. Used only while the low byte of enabled is non-zero.
struct PortMemoryFunctions {
    void* (*NewPointer)(int32_t bytes, uint8_t clear) = nullptr;                       // word 0
    void (*DisposePointer)(void* address) = nullptr;                                   // word 1
    void* (*ResizePointer)(void* address, int32_t bytes, uint8_t clear) = nullptr;     // word 2
    int32_t (*PointerSize)(void* address) = nullptr;                                   // word 3
    PortHandle (*NewHandle)(int32_t bytes, uint8_t clear) = nullptr;                   // word 4
    void (*DisposeHandle)(PortHandle handle) = nullptr;                                // word 5
    PortHandle (*ResizeHandle)(PortHandle handle, int32_t bytes, uint8_t clear) = nullptr;  // word 6
    int32_t (*HandleSize)(PortHandle handle) = nullptr;                                // word 7
    void* (*LockHandle)(PortHandle handle) = nullptr;                                  // word 8
    void (*UnlockHandle)(PortHandle handle) = nullptr;                                 // word 9
    uintptr_t reserved = 0;                                                            // word 10
    uintptr_t enabled = 0;                                                             // word 11
};

// New pointer block, zeroed when clear is set; null on failure.
void* PortNewBlock(int32_t bytes, uint8_t clear);
// Null is ignored.
void PortDisposeBlock(void* address);
// The (possibly moved) block; null for a null address or on failure (the old
// block then stays). With clear, the bytes added are zero.
void* PortResizeBlock(void* address, int32_t bytes, uint8_t clear);
int32_t PortBlockSize(void* address);

PortHandle PortNewHandle(int32_t bytes, uint8_t clear);
void PortDisposeHandle(PortHandle handle);
// The (possibly new) handle; null for a null handle or on failure.
PortHandle PortSetHandleSize(PortHandle handle, int32_t bytes, uint8_t clear);
int32_t PortHandleSize(PortHandle handle);
void* PortLockHandle(PortHandle handle);
void PortUnlockHandle(PortHandle handle);

// Adds a signed amount to the current context's bytes in use: a negative sum
// becomes 0 (the peak stays), otherwise the peak follows. No context: nothing.
void PortAddMemoryUsage(int32_t bytes);
// Bytes by which the use exceeds the budget; 0 when not, without a budget or
// without a context.
int32_t PortMemoryOverBudget();
// True when bytes more fit the budget (no context, or need < 1), else the
// result of purging the shortfall.
bool PortMakeRoom(int32_t bytes);
// Asks the purge callback for bytes. False without a budget, while a purge is
// already running (no re-entry), or without a callback; else the callback's
// success and whether the use dropped by at least bytes.
bool PortPurgeMemory(int32_t bytes);

// Byte helpers; n <= 0 does nothing.
void PortMoveBytes(void* destination, const void* source, int32_t n);  // overlapping move
bool PortZeroBytes(void* destination, int32_t n);                      // always false
void PortFillBytes(void* destination, int32_t n, uint8_t value);
void PortFillWords(void* destination, int32_t count, uint16_t value);
// 1 when the n bytes are equal (also for n <= 0), else 0.
int32_t PortEqualBytes(const void* a, const void* b, int32_t n);
