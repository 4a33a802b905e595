// Screen devices, the current point and rectangle helpers of the toolbox
// emulation library.
//
// The library keeps a list of screen devices in the toolbox's order of
// coordinates (top, left, bottom, right). By default the list holds one
// device, the Windows screen (GetSystemMetrics), which is the main device,
// a screen device and active; its rectangle follows the screen's size. Tests
// replace the list to model several screens.
//
// The library draws nothing, so its current point stays where it is put:
// (0, 0) unless a test moves it. The top margin is the height the library
// keeps free at the top of the main screen for a menu bar: 0 by default,
// since Windows has no menu bar across the screen.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

struct ToolboxRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

struct ToolboxPoint {
    int16_t v = 0;
    int16_t h = 0;
};

// Attribute bit numbers of a device.
inline constexpr int32_t kDeviceAttributeMainScreen = 11;
inline constexpr int32_t kDeviceAttributeScreen = 13;
inline constexpr int32_t kDeviceAttributeActive = 15;

struct ToolboxPixelMap;

struct ToolboxDevice {
    ToolboxDevice* next = nullptr;
    ToolboxRect rect;
    uint16_t attributes = 0;  // bit n set: attribute n
    // The device's pixels as a pixel map: its pixel size is the screen's
    // depth (ToolboxGraphics.h keeps it up to date).
    ToolboxPixelMap* pixelMap = nullptr;
};

// The main device; null when the list is empty.
ToolboxDevice* ToolboxMainDevice();
ToolboxDevice* ToolboxFirstDevice();
// The device after device; null at the end or for null.
ToolboxDevice* ToolboxNextDevice(ToolboxDevice* device);
// Bit attribute (0..15) of the device's attributes; false for null.
bool ToolboxTestDeviceAttribute(const ToolboxDevice* device, int32_t attribute);
// The point lies in the rectangle (right and bottom exclusive); false for null.
bool ToolboxPointInRect(ToolboxPoint point, const ToolboxRect* rect);
// Moves the rectangle by dh and dv; coordinates wrap at 16 bits.
void ToolboxOffsetRect(ToolboxRect* rect, int16_t dh, int16_t dv);
void ToolboxCurrentPoint(ToolboxPoint* point);
int16_t ToolboxScreenTopMargin();

struct ToolboxColorTable;

// The pixels a port draws into: their memory (base address, bytes a row,
// bounds), whether pixels hold colours directly (16 or 32 bits) rather than
// indices into the colour table, the table, and the device context through
// which Windows draws into them.
//
// The pixel maps of the library's graphics worlds (ToolboxGraphics.h) fill
// the rest: their row bytes carry kToolboxPixelMapFlag over a 15-bit pitch,
// rows lie top first from the base address, and a world backed by a
// Windows bitmap has version kToolboxPixelMapDibVersion, a non-zero
// bitmapInUse and the bitmap.
inline constexpr int32_t kToolboxPixelMapFlag = 0x8000;
inline constexpr int32_t kToolboxRowBytesMask = 0x7FFF;
inline constexpr uint16_t kToolboxPixelMapDibVersion = 0xC000;
struct ToolboxPixelMap {
    void* baseAddress = nullptr;
    int32_t rowBytes = 0;
    ToolboxRect bounds;
    bool direct = false;
    const void* table = nullptr;
    HDC context = nullptr;
    uint16_t version = 0;
    int16_t packType = 0;
    int32_t packSize = 0;
    int16_t pixelType = 0;  // 16: direct colours
    int16_t pixelSize = 0;  // bits
    int16_t componentCount = 0;
    int16_t componentSize = 0;
    int32_t planeBytes = 0;
    const ToolboxColorTable* colorTable = nullptr;
    int32_t reserved = 0;
    int32_t bitmapInUse = 0;
    struct Win32Bitmap* bitmap = nullptr;  // an HBITMAP
    bool locked = false;
};

// The current drawing port. The library draws nothing; the port keeps what
// is set on it: its clip rectangle (empty at start), its foreground and
// background colours (16-bit components, black and white at start) and its
// pixel map (none at start: no base address). Every graphics world is a
// port of its own with these values (ToolboxGraphics.h); any other port
// (the screen's, a dialog's) shares the screen's.
void ToolboxClipRect(const ToolboxRect* rect);
void ToolboxGetClip(ToolboxRect* rect);
void ToolboxForeColor(uint16_t red, uint16_t green, uint16_t blue);
void ToolboxGetForeColor(uint16_t rgb[3]);
void ToolboxBackColor(uint16_t red, uint16_t green, uint16_t blue);
void ToolboxGetBackColor(uint16_t rgb[3]);
// Copies map (null: none) as the port's pixel map (a world's: into the
// pixel map the world holds).
void ToolboxSetPortPixelMap(const ToolboxPixelMap* map);
const ToolboxPixelMap& ToolboxPortPixelMap();
