/*
 * Lowers a raised out-of-memory flag once memory has recovered; until then, each later call looks
 * again.
 */
#include "host/EngineBoundary.h"

#include "engine/port/DynArray.h"
#include "platform/toolbox/ToolboxMemory.h"

namespace {

constexpr int32_t kPlentyFreeBytes = 1024000;  // 0xFA000

}  // namespace

void RecoverFromOutOfMemory() noexcept {
    uint8_t& flag = OutOfMemoryFlag();
    if (flag && (ToolboxFreeMemory() > kPlentyFreeBytes || ToolboxFreeMemory() > kMemoryReserveBytes)) flag = 0;
}
