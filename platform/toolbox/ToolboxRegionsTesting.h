// Test controls of ToolboxRegions.h: what was drawn on the port.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxRegions.h"

struct ToolboxDrawingLog {
    int32_t erases = 0;
    int32_t paints = 0;
    ToolboxRect lastErased;
    ToolboxRect lastPainted;
};
ToolboxDrawingLog ToolboxDrawing();
