// Memory operations of the toolbox emulation library.
//
// The library's heap is the process heap; it has no purgeable blocks of its
// own. Free memory is a figure: by default a large constant, and tests can set
// it (and an amount that purging gives back) to drive the callers' low-memory
// paths.
#pragma once

#include <cstdint>

// Free bytes in the library's heap.
int32_t ToolboxFreeMemory();
// Reports what purging could free in total and as one contiguous block.
void ToolboxPurgeSpace(int32_t* total, int32_t* contiguous);
// Purges purgeable blocks until bytes are free (or nothing is left to purge).
void ToolboxPurgeMemory(int32_t bytes);
// Compacts the heap; returns the largest contiguous free block.
int32_t ToolboxCompactMemory(int32_t bytes);
// New and dispose pointer block (fixed memory). A request above the free
// figure fails while the figure is set by a test.
void* ToolboxNewPointerBlock(int32_t bytes);
void ToolboxDisposePointerBlock(void* block);
