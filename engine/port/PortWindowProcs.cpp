#include "engine/port/PortWindowProcs.h"

#include "engine/port/PortStartup.h"
#include "platform/win32/Win32Window.h"

namespace {

LRESULT FrameDefault(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    const PortStartupState& startup = GetPortStartupState();
    if (startup.options & kPortOptionMdiFrame) return DefFrameProcA(window, startup.client, message, first, second);
    return DefWindowProcA(window, message, first, second);
}

}  // namespace

LRESULT PortFrameWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    switch (message) {
        case WM_DESTROY: {
            PortStartupState& startup = GetPortStartupState();
            if (window && window == startup.frame) {
                ShutdownPortWindow();
                startup.frame = nullptr;
            }
            return 0;
        }
        case kPortMessageQuitToStart:
            PortJumpToStandaloneStart();
            return 0;
        case kPortMessageNothing: return 0;
        default: return FrameDefault(window, message, first, second);
    }
}

LRESULT PortChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild) {
    if (isMdiChild) return DefMDIChildProcA(window, message, first, second);
    return DefWindowProcA(window, message, first, second);
}

LRESULT PortSubWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return PortChildWindowProc(window, message, first, second, 0);
}

LRESULT PortMdiChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return PortChildWindowProc(window, message, first, second, 1);
}

intptr_t PortFilterHook(intptr_t value) { return value; }

void PortNotifyHook() {}
