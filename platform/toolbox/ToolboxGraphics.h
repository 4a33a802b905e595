// Graphics worlds, pixel maps, colour tables and pixel copies of the
// toolbox emulation library.
//
// A graphics world is an offscreen port with pixels of its own: 8, 16, 24
// or 32 bits a pixel (0: the main device's depth). A 32-bit world's pixels
// are a Windows DIB section (bottom-up, as Windows makes them); the others
// live in library memory. Through its pixel map every world reads top
// first from the base address, with the row bytes of a pixel map (the flag
// 0x8000 over a 15-bit pitch), so no world is wider than its pitch allows.
// Each world is a port with its own clip, colours and pixel map
// (ToolboxScreen.h); making one current (ToolboxSetWorld) switches them.
//
// Pixel maps made with ToolboxNewPixelMap and pixel memory made with
// ToolboxNewPixelMemory belong to the caller. Worlds, pixel maps and pixel
// memory count against the library's free-memory figure
// (ToolboxMemoryTesting.h): a request above it fails as if memory had run
// out.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxScreen.h"

// A colour table: count entries of 16-bit red, green and blue.
struct ToolboxColorTable {
    int16_t id = 0;
    int32_t count = 0;
    uint16_t rgb[256][3] = {};
};

// The standard table of 256 grey levels: entry i is i x 257 on every
// channel (0 black, 255 white).
inline constexpr int16_t kToolboxGreyTableId = 40;
// A standard table of the library (kept by the library); null for an id
// it does not have.
const ToolboxColorTable* ToolboxGetColorTable(int16_t id);
// destination takes source's table (tables are shared, never changed).
void ToolboxCopyColorTable(const ToolboxPixelMap* source, ToolboxPixelMap* destination);

// The values of a port: its rectangle, clip, colours and pixel map.
struct ToolboxPortValues {
    ToolboxRect portRect;
    ToolboxRect clip;
    uint16_t fore[3] = {0, 0, 0};
    uint16_t back[3] = {0xFFFF, 0xFFFF, 0xFFFF};
};

struct ToolboxWorld {
    // The port's pixel map: the world's own unless a caller put another in.
    ToolboxPixelMap* portPixMap = nullptr;
    // The world's region, given the bounds by its maker (ToolboxRectRegion).
    ToolboxRegion* region = nullptr;
    ToolboxPortValues port;
    ToolboxPixelMap own;
    std::unique_ptr<uint8_t[]> memory;  // pixels of a world without a bitmap
};

// Result codes of the world calls.
inline constexpr int16_t kToolboxNoError = 0;
inline constexpr int16_t kToolboxOutOfMemory = -108;
inline constexpr int16_t kToolboxBadDepth = -50;

// A new world of depth over bounds (its pixels zero); table (null: the
// grey table at 8 bits) for 8-bit worlds. device and flags are not read.
// *out is null on failure.
int16_t ToolboxNewWorld(ToolboxWorld** out, int16_t depth, const ToolboxRect* bounds,
                        const ToolboxColorTable* table, ToolboxDevice* device, uint32_t flags);
// Remakes the world's own pixels at depth over bounds, keeping them when
// depth and bounds are what the world has (the port's pixel map becomes the
// world's own again); the world is left as it was on failure.
int16_t ToolboxUpdateWorld(ToolboxWorld** world, int16_t depth, const ToolboxRect* bounds,
                           const ToolboxColorTable* table, ToolboxDevice* device, uint32_t flags);
// Frees the world, its pixels and its region; the screen's port becomes
// current when the world was. Null is ignored.
void ToolboxDisposeWorld(ToolboxWorld* world);
// The port's pixel map of the world; null for null or an unknown world.
ToolboxPixelMap* ToolboxWorldPixelMap(ToolboxWorld* world);
// The world that port is, or null.
ToolboxWorld* ToolboxFindWorld(const void* port);

// The current port and device, and making them current (device null: the
// main device).
void ToolboxGetWorld(void** port, ToolboxDevice** device);
void ToolboxSetWorld(void* port, ToolboxDevice* device);
// The pixel map of a port: a world's, or the screen's for any other port.
ToolboxPixelMap* ToolboxPortPixMapOf(const void* port);
// The pixel map of the current port: a world's, or the screen's.
ToolboxPixelMap* ToolboxCurrentPixelMap();

void* ToolboxPixelBaseAddress(const ToolboxPixelMap* map);
// Locks the pixels in place: false for null, for a map without pixels and
// while a test makes locks fail (ToolboxGraphicsTesting.h).
bool ToolboxLockPixels(ToolboxPixelMap* map);
void ToolboxUnlockPixels(ToolboxPixelMap* map);
// Readies a freshly fetched pixel map for a lock. Our pixel maps need
// nothing: the call is kept for callers that rely on the order.
void ToolboxPreparePixelMap(ToolboxPixelMap* map);

// An empty pixel map (no pixels, no table) and its disposal (its pixel
// memory is the caller's).
ToolboxPixelMap* ToolboxNewPixelMap();
void ToolboxDisposePixelMap(ToolboxPixelMap* map);
// Zeroed pixel memory; null when it cannot be had.
void* ToolboxNewPixelMemory(int32_t bytes);
void ToolboxDisposePixelMemory(void* memory);

// Geometry of the current port.
void ToolboxPortSize(int16_t width, int16_t height);
void ToolboxMovePortTo(int16_t left, int16_t top);
void ToolboxSetRect(ToolboxRect* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
// region becomes the rectangle.
void ToolboxRectRegion(ToolboxRegion* region, const ToolboxRect* rect);

// Copies source's sourceRect onto destination's destinationRect,
// rectangles in each map's bounds coordinates, scaling (nearest pixel)
// when their sizes differ, converting between 8 (through the colour
// table), 16 (5-5-5), 24 (red, green, blue bytes) and 32 bits (0xAARRGGBB;
// converted pixels get alpha 0xFF, equal depths copy pixels as they
// stand). Writes stay inside the destination's bounds and, with a mask,
// inside the mask's bounds. mode is not read: every copy replaces.
void ToolboxCopyPixels(const ToolboxPixelMap* source, ToolboxPixelMap* destination, const ToolboxRect* sourceRect,
                       const ToolboxRect* destinationRect, int16_t mode, const ToolboxRegion* mask);
// Called before each copy and around copies by the library's callers; the
// library needs neither (they keep the callers' order of calls).
void ToolboxPrepareCopy();
void ToolboxSetCopyHint(int32_t a, int32_t b, int32_t c, int32_t d);

// The classic colour codes (33 black, 30 white, 205 red, 341 green, 409
// blue, 273 cyan, 137 magenta, 69 yellow) as the current port's colours;
// other codes give black.
void ToolboxForeColorCode(int32_t code);
void ToolboxBackColorCode(int32_t code);
