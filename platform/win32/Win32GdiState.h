// Library-internal: the bitmaps, memory DCs and window surfaces of the
// headless GDI (Win32Gdi.h). Not for callers.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32State.h"

struct Win32Bitmap {
    int32_t width = 0;
    int32_t height = 0;  // rows, positive
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t pitch = 0;  // bytes per memory row
    std::unique_ptr<uint8_t[]> memory;
    uint32_t masks[3] = {};  // red, green, blue; at 16, 24 and 32 bits
    std::vector<RGBQUAD> colours;  // at 8 bits and below
    bool section = false;
    BITMAPINFOHEADER header;  // of a DIB section, as its record reports it
    HDC selectedInto = nullptr;
};

// The 32-bit surface (0x00RRGGBB, top row first) of a window or the screen.
struct Win32WindowSurface {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct Win32Brush {
    COLORREF colour = 0;
};

struct Win32GdiState {
    Win32Bitmap stock;  // 1 x 1, 1 bit, black and white; selected into new memory DCs
    std::unordered_map<const void*, std::unique_ptr<Win32Bitmap>> bitmaps;
    std::unordered_map<const void*, std::unique_ptr<Win32DeviceContext>> memoryContexts;
    std::unordered_map<const void*, std::unique_ptr<Win32Brush>> brushes;
    std::unordered_map<HWND, Win32WindowSurface> surfaces;  // null: the screen
    int32_t screenLayout[3] = {5, 5, 5};
    uint32_t failMemoryDCs = 0;
    uint32_t failBitmaps = 0;

    Win32GdiState();
};

inline Win32GdiState& Win32Gdi() { return ProcessState<Win32GdiState>::Current(); }

// StretchDIBits without the DC's checks of its caller: draws pixels that
// info describes, the source rectangle measured from the bottom-left corner
// of a bottom-up image when bottomLeftOrigin is set, else from the top-left.
bool Win32StretchPixels(HDC context, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sourceX,
                        int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight, const void* bits,
                        const BITMAPINFO* info, bool bottomLeftOrigin);
