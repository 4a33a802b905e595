// Test controls of ToolboxRegions.h: what was drawn on the port.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/ToolboxRegions.h"

// One pen call: a move, a line to (h, v), or a pattern; lines and moves
// carry the foreground colour and pattern in force.
enum class ToolboxPenCall : uint8_t { kMove, kLine, kPattern };
struct ToolboxPenRecord {
    ToolboxPenCall call = ToolboxPenCall::kMove;
    int16_t h = 0;
    int16_t v = 0;
    uint16_t fore[3] = {0, 0, 0};
    uint8_t pattern = 0xFF;
};
// The newest pen calls are kept up to this many; later ones are dropped.
inline constexpr size_t kToolboxMaxPenRecords = 1 << 16;

struct ToolboxDrawingLog {
    int32_t erases = 0;
    int32_t paints = 0;
    ToolboxRect lastErased;
    ToolboxRect lastPainted;
    std::vector<ToolboxPenRecord> pen;
};
ToolboxDrawingLog ToolboxDrawing();
// The pen calls recorded so far, and forgetting them.
const std::vector<ToolboxPenRecord>& ToolboxPenCalls();
// The recorded lines drawn straight after a move: from the move's point to
// the line's, with the line's colour and pattern.
struct ToolboxPenLine {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint16_t fore[3] = {0, 0, 0};
    uint8_t pattern = 0xFF;
};
std::vector<ToolboxPenLine> ToolboxPenLines();
void ToolboxClearPenCalls();
