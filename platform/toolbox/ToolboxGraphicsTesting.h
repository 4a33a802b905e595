// Test controls of ToolboxGraphics.h.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxGraphics.h"

// The next count pixel locks fail.
void ToolboxFailPixelLocks(int32_t count);
// Locks, copies and world updates made so far.
struct ToolboxGraphicsLog {
    int32_t locks = 0;
    int32_t failedLocks = 0;
    int32_t copies = 0;
    int32_t updates = 0;
};
ToolboxGraphicsLog ToolboxGraphicsCalls();
