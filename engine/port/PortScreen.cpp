/*
 * Answers questions about the screen and centres rectangles on it, taking desktop facts from Win32
 * and the list of screen devices from the toolbox library. Rectangles are converted between the
 * library's named fields and the indexed ShortRect, and centring builds on the active screen's
 * bounds. When no device matches, those bounds come from the start-up state, which the library
 * fills, so the port has to be started first.
 */
#include "engine/port/PortScreen.h"

#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32System.h"

namespace {

constexpr int kTop = 0, kLeft = 1, kBottom = 2, kRight = 3;

ShortRect FromToolbox(const ToolboxRect& r) { return ShortRect{{r.top, r.left, r.bottom, r.right}}; }
ToolboxRect ToToolbox(const ShortRect& r) { return ToolboxRect{r.v[kTop], r.v[kLeft], r.v[kBottom], r.v[kRight]}; }

}  // namespace

bool GetScreenRect(PortRect* rect) {
    if (!rect) return false;
    *rect = PortRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return true;
}

ShortRect GetActiveScreenBounds() {
    ShortRect bounds = FromToolbox(GetPortStartupState().screenBounds);
    ToolboxPoint point;
    ToolboxCurrentPoint(&point);
    for (ToolboxDevice* device = ToolboxFirstDevice(); device; device = ToolboxNextDevice(device)) {
        if (ToolboxTestDeviceAttribute(device, kDeviceAttributeScreen) &&
            ToolboxTestDeviceAttribute(device, kDeviceAttributeActive) && ToolboxPointInRect(point, &device->rect))
            bounds = FromToolbox(device->rect);
    }
    return bounds;
}

void CenterRectOnScreen(ShortRect* rect) {
    if (!rect) return;
    ShortRect screen = GetActiveScreenBounds();
    const int32_t screenTop = screen.v[kTop] + ToolboxScreenTopMargin();
    ToolboxRect moved = ToToolbox(*rect);
    const int32_t dh = (screen.v[kLeft] + screen.v[kRight]) / 2 - (moved.left + moved.right) / 2;
    const int32_t dv = (screenTop + screen.v[kBottom]) / 2 - (moved.top + moved.bottom) / 2;
    ToolboxOffsetRect(&moved, static_cast<int16_t>(dh), static_cast<int16_t>(dv));
    // With a 1024 by 768 screen, a margin of 20 and a 300 by 200 rectangle at the origin, the
    // first offsets are 362 across and 394 - 100 = 294 down. Then (20 - 294) / 3 gives -91, so the
    // top ends at 203 and the gap above shrinks from 274 to 183.
    ToolboxOffsetRect(&moved, 0, static_cast<int16_t>((static_cast<int16_t>(screenTop) - moved.top) / 3));
    *rect = FromToolbox(moved);
}

int32_t GetScreenBitsPerPixel() {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    const int32_t bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    return bits;
}

bool GetWorkArea(PortRect* rect) {
    if (!rect) return false;
    RECT area;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return false;
    *rect = PortRect{area.left, area.top, area.right, area.bottom};
    return true;
}

uint32_t GetOSKind() { return PortOSKind(); }

uint32_t GetProcessorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}
