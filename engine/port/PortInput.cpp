#include "engine/port/PortInput.h"

#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Window.h"

namespace {

constexpr uint16_t kDownBit = 0x8000;
constexpr uint16_t kPressedMask = 0x8001;
constexpr uint16_t kToggleBit = 0x0001;
constexpr int32_t kPrimaryButton = 0;
constexpr int32_t kSecondaryButton = 1;

uint16_t Async(int32_t virtualKey) { return static_cast<uint16_t>(GetAsyncKeyState(virtualKey)); }
uint16_t Thread(int32_t virtualKey) { return static_cast<uint16_t>(GetKeyState(virtualKey)); }
int32_t Bit(bool value) { return value ? 1 : 0; }

// The virtual key of a mouse button, 0 for buttons other than 0 and 1.
int32_t ButtonKey(int32_t button) {
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    if (button == kPrimaryButton) return swapped ? VK_RBUTTON : VK_LBUTTON;
    if (button == kSecondaryButton) return swapped ? VK_LBUTTON : VK_RBUTTON;
    return 0;
}

}  // namespace

int32_t IsKeyDown(int32_t virtualKey) { return Bit(Async(virtualKey) & kDownBit); }
int32_t WasKeyPressed(int32_t virtualKey) { return Bit(Async(virtualKey) & kPressedMask); }
int32_t IsKeyDownInQueue(int32_t virtualKey) { return Bit(GetKeyState(virtualKey) < 0); }
int32_t IsNumLockOn() { return Bit(Thread(VK_NUMLOCK) & kToggleBit); }
int32_t IsCapsLockOn() { return Bit(Thread(VK_CAPITAL) & kToggleBit); }
int32_t IsScrollLockOn() { return Bit(Thread(VK_SCROLL) & kToggleBit); }
int32_t IsControlKeyDown() { return IsKeyDown(VK_CONTROL); }
int32_t IsControlKeyHeld() { return IsKeyDown(VK_CONTROL); }
int32_t IsShiftKeyDown() { return IsKeyDown(VK_SHIFT); }
int32_t IsAltKeyDown() { return IsKeyDown(VK_MENU); }
int32_t IsEscapeKeyDown() { return IsKeyDown(VK_ESCAPE); }

bool IsMouseButtonDown(int32_t button) {
    const int32_t key = ButtonKey(button);
    return key != 0 && (Async(key) & kDownBit) != 0;
}

bool GetMousePosition(HWND window, PortPoint* point) {
    if (!point) return false;
    POINT cursor;
    GetCursorPos(&cursor);
    if (window) ScreenToClient(window, &cursor);
    point->x = cursor.x;
    point->y = cursor.y;
    return true;
}

bool SetMousePosition(HWND window, const PortPoint* point) {
    if (!point) return false;
    POINT target{point->x, point->y};
    if (window) ClientToScreen(window, &target);
    return SetCursorPos(target.x, target.y);
}

void RefreshMousePosition() {
    POINT cursor;
    if (GetCursorPos(&cursor)) SetCursorPos(cursor.x, cursor.y);
}

HCURSOR SetPortCursor(HCURSOR cursor) { return SetCursor(cursor); }

void ShowPortCursor() {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) {
        ShowCursor(true);
        return;
    }
    if (environment->cursorHidden == kPortCursorHidden) {
        environment->cursorHidden = 0;
        ShowCursor(true);
    }
}

void HidePortCursor() {
    PortEnvironment* environment = CurrentPortEnvironment();
    if (!environment) {
        ShowCursor(false);
        return;
    }
    if (environment->cursorHidden == 0) {
        environment->cursorHidden = kPortCursorHidden;
        ShowCursor(false);
    }
}
