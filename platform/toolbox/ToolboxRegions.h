// The current drawing port's selection and regions of the toolbox emulation
// library.
//
// The current port is only remembered (a dialog or any other port the caller
// names). A region keeps its outlines, as recorded between ToolboxOpenRegion
// and ToolboxCloseRegion, and the offset it was moved by since; erasing and
// painting record the bounds of the region on the port record
// (ToolboxRegionsTesting.h), so a test reads where a shape was drawn.
//
// The pen is the one thing that draws: outside a region, ToolboxLineTo
// draws a line one pixel wide in the port's foreground colour and pen
// pattern into the port's pixel map when that is a direct 16-bit (5-5-5) or
// 32-bit map with pixels, clipped to the map's bounds and to the port's clip
// rectangle when that is not empty. Other maps, or none, get nothing. Every
// pen call is recorded on the port record for tests.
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
// Moves the pen to (h, v).
void ToolboxMoveTo(int16_t h, int16_t v);
// Draws from the pen to (h, v), both ends included, and leaves the pen
// there; while a region is open it only records.
void ToolboxLineTo(int16_t h, int16_t v);

// A pen pattern is walked along each line from its first pixel: pixel n is
// drawn when bit 7 - n % 8 of the mask is set. The port's stored patterns
// are this library's own: black and the first guide pattern are solid, the
// second guide pattern is a dash of 4 pixels on and 4 off.
struct ToolboxPattern {
    uint8_t mask = 0xFF;
};
inline constexpr ToolboxPattern kToolboxBlackPattern{0xFF};
inline constexpr ToolboxPattern kToolboxGuidePattern1{0xFF};
inline constexpr ToolboxPattern kToolboxGuidePattern2{0xF0};
// Sets the pen pattern (black at start).
void ToolboxPenPattern(const ToolboxPattern& pattern);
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
