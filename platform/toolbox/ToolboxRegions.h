// The current drawing port's selection and regions of the toolbox emulation
// library.
//
// The library draws nothing. The current port is only remembered (a dialog
// or any other port the caller names). A region keeps its outlines, as
// recorded between ToolboxOpenRegion and ToolboxCloseRegion, and the offset
// it was moved by since; erasing and painting record the bounds of the
// region on the port record (ToolboxRegionsTesting.h), so a test reads where
// a shape was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/ToolboxScreen.h"

struct ToolboxRegion {
    std::vector<std::vector<ToolboxPoint>> outlines;  // closed outlines, not offset
    int16_t dh = 0;                                   // offset since recording
    int16_t dv = 0;
};

void ToolboxSetPort(void* port);
void* ToolboxCurrentPort();

// An empty region; dispose it with ToolboxDisposeRegion.
ToolboxRegion* ToolboxNewRegion();
void ToolboxDisposeRegion(ToolboxRegion* region);
// Starts recording outlines: each ToolboxMoveTo starts an outline and each
// ToolboxLineTo adds a point to it. ToolboxCloseRegion puts the recorded
// outlines into region (replacing what it held, offset 0) and stops. At most
// kToolboxMaxRegionPoints points are recorded; further ones are dropped.
inline constexpr int32_t kToolboxMaxRegionPoints = 4096;
void ToolboxOpenRegion();
void ToolboxMoveTo(int16_t h, int16_t v);
void ToolboxLineTo(int16_t h, int16_t v);
void ToolboxCloseRegion(ToolboxRegion* region);
// Moves the region by (dh, dv); coordinates wrap at 16 bits.
void ToolboxOffsetRegion(ToolboxRegion* region, int16_t dh, int16_t dv);
// Makes destination a copy of source.
void ToolboxCopyRegion(const ToolboxRegion* source, ToolboxRegion* destination);
// destination = a united with b (destination may be either).
void ToolboxCombineRegions(const ToolboxRegion* a, const ToolboxRegion* b, ToolboxRegion* destination);
// The smallest rectangle holding the region's points (offset applied);
// empty (all 0) for an empty region or null.
ToolboxRect ToolboxRegionBounds(const ToolboxRegion* region);
void ToolboxEraseRegion(const ToolboxRegion* region);
void ToolboxPaintRegion(const ToolboxRegion* region);
