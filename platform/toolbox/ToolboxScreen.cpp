/*
 * Keeps the list of screen devices and the settings of the current drawing port, without drawing.
 * Device lookups first refresh a default list of one device from the Windows screen, unless
 * ToolboxSetScreenDevices has put its own list in place. Clip and colours go to the current
 * graphics world if there is one, else to the values shared by the other ports. This state is part
 * of the toolbox state, so the functions here work on the same record.
 */
#include "platform/toolbox/ToolboxScreen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Screen.h"

namespace {

constexpr uint16_t Bit(int32_t n) { return static_cast<uint16_t>(1u << n); }
// Bits 11, 13 and 15 together: 0x0800 + 0x2000 + 0x8000 = 0xA800.
constexpr uint16_t kWindowsScreenAttributes =
    Bit(kDeviceAttributeMainScreen) | Bit(kDeviceAttributeScreen) | Bit(kDeviceAttributeActive);
constexpr int32_t kLargestCoordinate = INT16_MAX;

ToolboxScreenState& Screen() { return ToolboxCurrentState().screen; }

// The values of the current port: a world's own, else the screen's.
ToolboxPortValues& CurrentPortValues() {
    ToolboxWorld* world = ToolboxFindWorld(Screen().port.current);
    return world ? world->port : Screen().screenPort;
}

void StoreColour(uint16_t colour[3], uint16_t red, uint16_t green, uint16_t blue) {
    colour[0] = red;
    colour[1] = green;
    colour[2] = blue;
}

// Limits a screen measure to what a 16-bit coordinate holds: 40000 becomes 32767 and a negative
// value becomes 0.
int16_t ToShort(int32_t value) { return static_cast<int16_t>(std::clamp(value, 0, kLargestCoordinate)); }

// Rebuilds the next pointers from the list order and must run after the list changes. The last
// device gets null, which ends a walk with ToolboxNextDevice.
void Link() {
    for (size_t i = 0; i < Screen().devices.size(); ++i)
        Screen().devices[i]->next = i + 1 < Screen().devices.size() ? Screen().devices[i + 1].get() : nullptr;
}

// The default list follows the Windows screen.
void Refresh() {
    // A list that was set explicitly is left untouched, including its rectangles and pixel maps.
    if (Screen().custom) return;
    if (Screen().devices.empty()) {
        Screen().devices.push_back(std::make_unique<ToolboxDevice>());
        Screen().devices[0]->attributes = kWindowsScreenAttributes;
        Link();
    }
    ToolboxRect& rect = Screen().devices[0]->rect;
    // The order is top, left, bottom, right, so the height comes before the width: a 1920 by 1080
    // screen gives {0, 0, 1080, 1920}.
    rect = ToolboxRect{0, 0, ToShort(GetSystemMetrics(SM_CYSCREEN)), ToShort(GetSystemMetrics(SM_CXSCREEN))};
    // The main device's pixel map: the screen's depth and rectangle.
    ToolboxPixelMap& pixels = Screen().mainDevicePixels;
    HDC screen = GetDC(nullptr);
    const int32_t bits = screen ? GetDeviceCaps(screen, BITSPIXEL) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // Falls back to 32 bits when no screen context is available or the reported depth is outside 1
    // to 32.
    pixels.pixelSize = static_cast<int16_t>(bits > 0 && bits <= 32 ? bits : 32);
    // Depths up to 8 bits count as indices into a colour table, deeper ones as direct colours.
    pixels.direct = pixels.pixelSize > 8;
    pixels.bounds = rect;
    Screen().devices[0]->pixelMap = &pixels;
}

}  // namespace

ToolboxDevice* ToolboxMainDevice() {
    Refresh();
    for (auto& device : Screen().devices)
        if (ToolboxTestDeviceAttribute(device.get(), kDeviceAttributeMainScreen)) return device.get();
    // When no device carries the main screen bit, as a custom list may have it, the first one
    // stands in.
    return Screen().devices.empty() ? nullptr : Screen().devices[0].get();
}

ToolboxDevice* ToolboxFirstDevice() {
    Refresh();
    return Screen().devices.empty() ? nullptr : Screen().devices[0].get();
}

ToolboxDevice* ToolboxNextDevice(ToolboxDevice* device) { return device ? device->next : nullptr; }

bool ToolboxTestDeviceAttribute(const ToolboxDevice* device, int32_t attribute) {
    // The range check also keeps the shift in Bit within the 16 attribute bits.
    if (!device || attribute < 0 || attribute > 15) return false;
    return (device->attributes & Bit(attribute)) != 0;
}

bool ToolboxPointInRect(ToolboxPoint point, const ToolboxRect* rect) {
    if (!rect) return false;
    return point.h >= rect->left && point.h < rect->right && point.v >= rect->top && point.v < rect->bottom;
}

void ToolboxOffsetRect(ToolboxRect* rect, int16_t dh, int16_t dv) {
    if (!rect) return;
    // The sum is computed as int and then cut to 16 bits, so it wraps instead of overflowing:
    // 32767 moved by 1 becomes -32768.
    auto add = [](int16_t a, int16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a + b)); };
    rect->left = add(rect->left, dh);
    rect->right = add(rect->right, dh);
    rect->top = add(rect->top, dv);
    rect->bottom = add(rect->bottom, dv);
}

void ToolboxCurrentPoint(ToolboxPoint* point) {
    if (point) *point = Screen().currentPoint;
}

int16_t ToolboxScreenTopMargin() { return Screen().topMargin; }

void ToolboxClipRect(const ToolboxRect* rect) {
    if (rect) CurrentPortValues().clip = *rect;
}

void ToolboxGetClip(ToolboxRect* rect) {
    if (rect) *rect = CurrentPortValues().clip;
}

void ToolboxForeColor(uint16_t red, uint16_t green, uint16_t blue) {
    StoreColour(CurrentPortValues().fore, red, green, blue);
}

void ToolboxGetForeColor(uint16_t rgb[3]) { std::copy_n(CurrentPortValues().fore, 3, rgb); }

void ToolboxBackColor(uint16_t red, uint16_t green, uint16_t blue) {
    StoreColour(CurrentPortValues().back, red, green, blue);
}

void ToolboxGetBackColor(uint16_t rgb[3]) { std::copy_n(CurrentPortValues().back, 3, rgb); }

// Null overwrites every field with its default, so the base address, context and bitmap become
// null as well.
void ToolboxSetPortPixelMap(const ToolboxPixelMap* map) { *ToolboxCurrentPixelMap() = map ? *map : ToolboxPixelMap{}; }

const ToolboxPixelMap& ToolboxPortPixelMap() { return *ToolboxCurrentPixelMap(); }

void ToolboxSetScreenDevices(const ToolboxDeviceFacts* devices, int32_t count) {
    // Destroys the previous devices, so pointers obtained from earlier lookups are no longer
    // valid.
    Screen().devices.clear();
    // A null list or a count of 0 or less ends custom mode and leaves the list empty; the next
    // device lookup then rebuilds the Windows default.
    Screen().custom = devices && count > 0;
    for (int32_t i = 0; Screen().custom && i < count; ++i) {
        auto device = std::make_unique<ToolboxDevice>();
        device->rect = devices[i].rect;
        device->attributes = devices[i].attributes;
        Screen().devices.push_back(std::move(device));
    }
    Link();
}

void ToolboxSetCurrentPoint(ToolboxPoint point) { Screen().currentPoint = point; }

void ToolboxSetScreenTopMargin(int16_t margin) { Screen().topMargin = margin; }
int16_t ToolboxLastAlert() { return Screen().lastAlert; }
int32_t ToolboxAlertCount() { return Screen().alertCount; }
