/*
 * Answers questions about free memory from a settable figure, not by measuring the process heap,
 * and serves blocks with malloc. A negative figure means the default report and no limit on
 * requests. Allocating and freeing leave the figure alone; purging raises it.
 */
#include "platform/toolbox/ToolboxMemory.h"

#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "platform/toolbox/ToolboxState.h"

#include <algorithm>
#include <cstdlib>

namespace {

// With no figure set the heap reports 256 MB free: plenty for every caller.
constexpr int32_t kDefaultFreeBytes = 256 * 1024 * 1024;

ToolboxMemoryState& Memory() { return ToolboxCurrentState().memory; }

}  // namespace

int32_t ToolboxFreeMemory() {
    return Memory().freeFigure < 0 ? kDefaultFreeBytes : Memory().freeFigure;
}

void ToolboxPurgeSpace(int32_t* total, int32_t* contiguous) {
    int32_t freeBytes = ToolboxFreeMemory();
    int32_t purgeable = Memory().freeFigure < 0 ? 0 : Memory().purgeable;
    // Compared by subtraction because the addition itself could overflow; the sum stops at
    // INT32_MAX.
    int32_t sum = freeBytes > INT32_MAX - purgeable ? INT32_MAX : freeBytes + purgeable;
    if (total) *total = sum;
    if (contiguous) *contiguous = sum;
}

void ToolboxPurgeMemory(int32_t bytes) {
    if (Memory().freeFigure < 0 || Memory().freeFigure >= bytes) return;
    // With 100 free, 50 purgeable and 120 wanted, 20 move over, leaving 120 free and 30 purgeable.
    int32_t give = std::min(Memory().purgeable, bytes - Memory().freeFigure);
    Memory().purgeable -= give;
    Memory().freeFigure += give;
}

int32_t ToolboxCompactMemory(int32_t) { return ToolboxFreeMemory(); }

void* ToolboxNewPointerBlock(int32_t bytes) {
    if (bytes < 0) return nullptr;
    if (Memory().freeFigure >= 0 && bytes > Memory().freeFigure) return nullptr;
    // malloc(0) may return null, which callers would take for a failure.
    return std::malloc(bytes == 0 ? 1 : static_cast<size_t>(bytes));
}

void ToolboxDisposePointerBlock(void* block) { std::free(block); }

void ToolboxSetFreeMemoryFigure(int32_t freeBytes, int32_t purgeableBytes) {
    Memory().freeFigure = freeBytes;
    Memory().purgeable = freeBytes < 0 ? 0 : std::max(purgeableBytes, 0);
}
