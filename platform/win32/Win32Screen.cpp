/*
 * Answers screen queries from the Win32ScreenState record of the current process state, which the
 * setters here change. The screen size is read through GetSystemMetrics, so a metric override also
 * reaches GetDeviceCaps and the computed work area. The record owns each device context from GetDC
 * until ReleaseDC, and GetDeviceCaps gives figures only for a context still in that list.
 */
#include "platform/win32/Win32Screen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32State.h"
#include "platform/win32/Win32Window.h"

namespace {

// Must match the value the Win32ScreenState constructor fills metricOverride with, or untouched
// metrics would read as overridden.
constexpr int32_t kNotSet = -1;
constexpr int32_t kScreenDpi = 96;

// Frame metrics of a classic NT 4 desktop.
struct MetricDefault {
    int32_t index;
    int32_t value;
};
constexpr MetricDefault kMetricDefaults[] = {
    {SM_CXVSCROLL, 16}, {SM_CYHSCROLL, 16}, {SM_CYCAPTION, 19}, {SM_CXBORDER, 1}, {SM_CYBORDER, 1},
    {SM_CXDLGFRAME, 3}, {SM_CYDLGFRAME, 3}, {SM_CYMENU, 19},    {SM_SWAPBUTTON, 0}, {SM_CXFRAME, 4},
    {SM_CYFRAME, 4},    {SM_CXEDGE, 2},     {SM_CYEDGE, 2},     {SM_CYSMCAPTION, 15},
};

Win32ScreenState& Screen() { return Win32CurrentState().screen; }

bool ValidIndex(int32_t index) { return index >= 0 && index < kWin32SystemMetricCount; }

// A work area that was set is returned as it is, whatever the screen size becomes later. Otherwise
// the bottom is worked out on each call: 768 - 28 gives 740, while a height of 20 gives -8, which
// is raised to 0.
RECT WorkArea() {
    if (Screen().workAreaSet) return Screen().workArea;
    RECT area;
    area.right = GetSystemMetrics(SM_CXSCREEN);
    area.bottom = std::max(0, GetSystemMetrics(SM_CYSCREEN) - kWin32TaskBarHeight);
    return area;
}

// Compares addresses without dereferencing context, so a handle already released is simply not
// found.
Win32DeviceContext* FindContext(HDC context) {
    for (auto& dc : Screen().contexts)
        if (dc.get() == context) return dc.get();
    return nullptr;
}

}  // namespace

int32_t GetSystemMetrics(int32_t index) {
    if (!ValidIndex(index)) return 0;
    // Tested before the screen size, so an overridden SM_CXSCREEN hides the width until the
    // override is set back to -1.
    if (Screen().metricOverride[index] != kNotSet) return Screen().metricOverride[index];
    if (index == SM_CXSCREEN) return Screen().width;
    if (index == SM_CYSCREEN) return Screen().height;
    for (const MetricDefault& m : kMetricDefaults)
        if (m.index == index) return m.value;
    return 0;
}

bool SystemParametersInfoA(uint32_t action, uint32_t, void* data, uint32_t) {
    if (action != SPI_GETWORKAREA || !data) return false;
    *static_cast<RECT*>(data) = WorkArea();
    return true;
}

HDC GetDC(HWND window) {
    // The availability switch governs only the null window; a real window gets a context
    // regardless.
    if (window ? !IsWindow(window) : !Screen().dcAvailable) return nullptr;
    auto dc = std::make_unique<Win32DeviceContext>();
    dc->window = window;
    // The handle is the object's own address, which stays the same when the vector grows because
    // the vector holds pointers.
    Screen().contexts.push_back(std::move(dc));
    return Screen().contexts.back().get();
}

int32_t ReleaseDC(HWND, HDC context) {
    auto it = std::find_if(Screen().contexts.begin(), Screen().contexts.end(),
                           [context](const auto& dc) { return dc.get() == context; });
    if (!context || it == Screen().contexts.end()) return 0;
    Screen().contexts.erase(it);
    return 1;
}

int32_t GetDeviceCaps(HDC context, int32_t index) {
    if (!context || !FindContext(context)) return 0;
    switch (index) {
        case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
        case BITSPIXEL: return Screen().bits;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return kScreenDpi;
        default: return 0;
    }
}

void Win32SetScreenSize(int32_t width, int32_t height) {
    Screen().width = std::max(0, width);
    Screen().height = std::max(0, height);
}

void Win32SetScreenBitsPerPixel(int32_t bits) { Screen().bits = bits; }

void Win32SetWorkArea(const RECT& area) {
    Screen().workAreaSet = true;
    Screen().workArea = area;
}

void Win32SetSystemMetric(int32_t index, int32_t value) {
    if (ValidIndex(index)) Screen().metricOverride[index] = value;
}

void Win32SetScreenDCAvailable(bool available) { Screen().dcAvailable = available; }

int32_t Win32OpenDCCount() { return static_cast<int32_t>(Screen().contexts.size()); }
