/*
 * Answers input questions from three sources that can disagree: the asynchronous key state (now),
 * the thread's key state (as of the messages already read) and the messages still waiting in the
 * queue. The mouse-button calls combine the first and the last, and WaitForDragOrRelease builds
 * its polling loop on them together with the cursor position and the millisecond clock. Showing
 * and hiding the cursor shares one flag in the current PortEnvironment, which keeps repeated calls
 * from piling up in the system's display counter.
 */
#include "engine/port/PortInput.h"

#include <cstdlib>

#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Time.h"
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
    // The asynchronous state goes by physical buttons, so the swap has to be undone here. Button
    // messages are already swapped by the system, so UpMessage and DownMessage need no such step.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    if (button == kPrimaryButton) return swapped ? VK_RBUTTON : VK_LBUTTON;
    if (button == kSecondaryButton) return swapped ? VK_LBUTTON : VK_RBUTTON;
    return 0;
}

// The logical button-up and button-down messages of a button (0 for others).
uint32_t UpMessage(int32_t button) {
    return button == kPrimaryButton ? WM_LBUTTONUP : button == kSecondaryButton ? WM_RBUTTONUP : 0;
}
uint32_t DownMessage(int32_t button) {
    return button == kPrimaryButton ? WM_LBUTTONDOWN : button == kSecondaryButton ? WM_RBUTTONDOWN : 0;
}

bool Waiting(uint32_t first, uint32_t last) {
    MSG message;
    // A null window covers all windows of the calling thread. Peeking also delivers messages sent
    // from other threads, so window procedures may run during these queries.
    return PeekMessageA(&message, nullptr, first, last, PM_NOREMOVE);
}
// The test for 0 matters: a filter of 0 to 0 means any message, so an unknown button would
// otherwise match whatever is waiting.
bool WaitingOne(uint32_t number) { return number != 0 && Waiting(number, number); }

void Flush(uint32_t first, uint32_t last) {
    MSG message;
    while (PeekMessageA(&message, nullptr, first, last, PM_REMOVE)) {
    }
}

// Widened first because the difference of two 32-bit coordinates can overflow 32 bits.
int64_t Distance(int32_t a, int32_t b) { return std::abs(int64_t{a} - int64_t{b}); }

}  // namespace

int32_t IsKeyDown(int32_t virtualKey) { return Bit(Async(virtualKey) & kDownBit); }
// Reading the asynchronous state uses up its pressed-since bit, so an earlier IsKeyDown for the
// same key can make this answer 0 after a short tap.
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

// The high byte, which holds the shift state, is dropped, so 'a' and 'A' give the same key. A
// character no key types gives 255, the low byte of -1.
int32_t VirtualKeyOfChar(char character) { return static_cast<uint8_t>(VkKeyScanA(character) & 0xFF); }

int32_t CharOfVirtualKey(int32_t virtualKey) {
    return static_cast<int32_t>(MapVirtualKeyA(static_cast<uint32_t>(virtualKey), MAPVK_VK_TO_CHAR));
}

bool IsMouseButtonDown(int32_t button) {
    const int32_t key = ButtonKey(button);
    return key != 0 && (Async(key) & kDownBit) != 0;
}

// A quick release and new press leaves the button down while the up message still waits; the queue
// test reports that release.
bool IsMouseButtonStillDown(int32_t button) { return IsMouseButtonDown(button) && !IsMouseUpPending(button); }
bool IsMouseUpPending(int32_t button) { return WaitingOne(UpMessage(button)); }
bool IsMouseDownPending(int32_t button) { return WaitingOne(DownMessage(button)); }
bool IsKeyUpPending() { return WaitingOne(WM_KEYUP); }
bool IsMessagePending() { return Waiting(0, 0); }
void FlushMouseMessages() { Flush(WM_MOUSEMOVE, WM_MOUSELAST); }
void FlushKeyMessages() { Flush(WM_KEYDOWN, WM_KEYLAST); }

void FlushInputMessages() {
    FlushMouseMessages();
    FlushKeyMessages();
}

int32_t WaitForDragOrRelease(HWND window, int32_t button, const PortPoint* start, int32_t distance, uint32_t limit) {
    if (!start || UpMessage(button) == 0) return kPortReleased;
    // Unsigned subtraction keeps the elapsed time right when the clock wraps: from 0xFFFFFFF0 to
    // 0x10 is 32 ms.
    const uint32_t started = timeGetTime();
    for (;;) {
        // Tested first, so a release wins over a drag or a timeout seen in the same round.
        if (!IsMouseButtonStillDown(button)) return kPortReleased;
        PortPoint cursor;
        GetMousePosition(window, &cursor);
        // The start point must be in the same coordinates as the cursor, client or screen
        // depending on window. Each axis is compared alone: with distance 4, a move of 4 in both x
        // and y is no drag, but 5 in either is.
        if (distance != 0 &&
            (Distance(cursor.x, start->x) > distance || Distance(cursor.y, start->y) > distance))
            return kPortDragged;
        // Read every round: the clock is what moves scripted input on.
        const uint32_t elapsed = timeGetTime() - started;
        if (limit != 0 && elapsed > limit) return kPortTimedOut;
    }
}

bool GetMousePosition(HWND window, PortPoint* point) {
    if (!point) return false;
    POINT cursor;
    GetCursorPos(&cursor);
    // Converts in place; without a window the screen coordinates are passed on as read.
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
    // ShowCursor counts its calls, so it may run only when the flag changes. Hide, hide, show
    // lowers the counter once and raises it once, ending where it began.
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
    // The flag starts at 0 in a new environment, so a first hide takes effect and a first show
    // does nothing.
    if (environment->cursorHidden == 0) {
        environment->cursorHidden = kPortCursorHidden;
        ShowCursor(false);
    }
}
