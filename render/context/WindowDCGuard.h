// WindowDCGuard: a window's device context (GetDC) given back with
// ReleaseDC when the guard goes, on every way out of a presentation.
#pragma once

#include <cstddef>

#include "engine/port/PortMemory.h"
#include "platform/win32/Win32Screen.h"

class WindowDCGuard {
public:
    static void* operator new(size_t bytes) noexcept { return PortNewBlock(static_cast<int32_t>(bytes), 1); }
    static void operator delete(void* block) noexcept { PortDisposeBlock(block); }

    explicit WindowDCGuard(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDCGuard(const WindowDCGuard&) = delete;
    WindowDCGuard& operator=(const WindowDCGuard&) = delete;
    virtual ~WindowDCGuard() { Release(); }

    HDC dc() const { return dc_; }
    // Gives the context back now; the guard then holds none.
    void Release() {
        if (dc_) ::ReleaseDC(window_, dc_);
        dc_ = nullptr;
    }

private:
    HWND window_;
    HDC dc_;
};
