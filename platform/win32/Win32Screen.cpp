#include "platform/win32/Win32Screen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win32/Win32Window.h"

struct Win32DeviceContext {
    HWND window = nullptr;
};

namespace {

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

struct Win32ScreenState {
    int32_t width = kWin32DefaultScreenWidth;
    int32_t height = kWin32DefaultScreenHeight;
    int32_t bits = kWin32DefaultScreenBits;
    bool workAreaSet = false;
    RECT workArea;
    int32_t metricOverride[kWin32SystemMetricCount];
    bool dcAvailable = true;
    std::vector<std::unique_ptr<Win32DeviceContext>> contexts;

    Win32ScreenState() { std::fill(std::begin(metricOverride), std::end(metricOverride), kNotSet); }
};

Win32ScreenState gScreen;

bool ValidIndex(int32_t index) { return index >= 0 && index < kWin32SystemMetricCount; }

RECT WorkArea() {
    if (gScreen.workAreaSet) return gScreen.workArea;
    RECT area;
    area.right = GetSystemMetrics(SM_CXSCREEN);
    area.bottom = std::max(0, GetSystemMetrics(SM_CYSCREEN) - kWin32TaskBarHeight);
    return area;
}

Win32DeviceContext* FindContext(HDC context) {
    for (auto& dc : gScreen.contexts)
        if (dc.get() == context) return dc.get();
    return nullptr;
}

}  // namespace

int32_t GetSystemMetrics(int32_t index) {
    if (!ValidIndex(index)) return 0;
    if (gScreen.metricOverride[index] != kNotSet) return gScreen.metricOverride[index];
    if (index == SM_CXSCREEN) return gScreen.width;
    if (index == SM_CYSCREEN) return gScreen.height;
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
    if (window ? !IsWindow(window) : !gScreen.dcAvailable) return nullptr;
    auto dc = std::make_unique<Win32DeviceContext>();
    dc->window = window;
    gScreen.contexts.push_back(std::move(dc));
    return gScreen.contexts.back().get();
}

int32_t ReleaseDC(HWND, HDC context) {
    auto it = std::find_if(gScreen.contexts.begin(), gScreen.contexts.end(),
                           [context](const auto& dc) { return dc.get() == context; });
    if (!context || it == gScreen.contexts.end()) return 0;
    gScreen.contexts.erase(it);
    return 1;
}

int32_t GetDeviceCaps(HDC context, int32_t index) {
    if (!context || !FindContext(context)) return 0;
    switch (index) {
        case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
        case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
        case BITSPIXEL: return gScreen.bits;
        case PLANES: return 1;
        case LOGPIXELSX:
        case LOGPIXELSY: return kScreenDpi;
        default: return 0;
    }
}

void Win32SetScreenSize(int32_t width, int32_t height) {
    gScreen.width = std::max(0, width);
    gScreen.height = std::max(0, height);
}

void Win32SetScreenBitsPerPixel(int32_t bits) { gScreen.bits = bits; }

void Win32SetWorkArea(const RECT& area) {
    gScreen.workAreaSet = true;
    gScreen.workArea = area;
}

void Win32SetSystemMetric(int32_t index, int32_t value) {
    if (ValidIndex(index)) gScreen.metricOverride[index] = value;
}

void Win32SetScreenDCAvailable(bool available) { gScreen.dcAvailable = available; }

int32_t Win32OpenDCCount() { return static_cast<int32_t>(gScreen.contexts.size()); }

void Win32ResetScreenState() { gScreen = Win32ScreenState(); }
