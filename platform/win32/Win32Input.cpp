#include "platform/win32/Win32Input.h"

#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32State.h"

#include <algorithm>
#include <iterator>

#include "platform/win32/Win32Screen.h"

namespace {

constexpr int16_t kKeyDownBit = static_cast<int16_t>(0x8000);
constexpr int16_t kKeyMarkBit = 0x0001;
constexpr uint16_t kSystemCursorIds[] = {IDC_ARROW_ID, IDC_IBEAM_ID, IDC_WAIT_ID, IDC_CROSS_ID};
constexpr int kSystemCursorCount = static_cast<int>(std::size(kSystemCursorIds));

static_assert(kSystemCursorCount == kWin32SystemCursorCount);

Win32InputState& Input() { return Win32CurrentState().input; }
Win32Cursor* SystemCursors() { return Win32Objects().systemCursors; }

Win32KeyRecord* Key(int32_t virtualKey) {
    return virtualKey >= 0 && virtualKey < kWin32VirtualKeyCount ? &Input().keys[virtualKey] : nullptr;
}

}  // namespace

int16_t GetAsyncKeyState(int32_t virtualKey) {
    Win32KeyRecord* key = Key(virtualKey);
    if (!key) return 0;
    int16_t state = 0;
    if (key->down) state |= kKeyDownBit;
    if (key->pressed) state |= kKeyMarkBit;
    key->pressed = false;
    return state;
}

int16_t GetKeyState(int32_t virtualKey) {
    Win32KeyRecord* key = Key(virtualKey);
    if (!key) return 0;
    int16_t state = 0;
    if (key->down) state |= kKeyDownBit;
    if (key->toggled) state |= kKeyMarkBit;
    return state;
}

bool GetCursorPos(POINT* point) {
    if (!point) return false;
    *point = Input().cursor;
    return true;
}

bool SetCursorPos(int32_t x, int32_t y) {
    const int32_t right = std::max(0, GetSystemMetrics(SM_CXSCREEN) - 1);
    const int32_t bottom = std::max(0, GetSystemMetrics(SM_CYSCREEN) - 1);
    Input().cursor = POINT{std::clamp(x, 0, right), std::clamp(y, 0, bottom)};
    return true;
}

int32_t ShowCursor(bool show) { return show ? ++Input().displayCount : --Input().displayCount; }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = Input().current;
    Input().current = cursor;
    return previous;
}

HCURSOR LoadCursorA(HINSTANCE instance, const char* name) {
    if (instance || !IsIntResource(name)) return nullptr;
    for (int i = 0; i < kSystemCursorCount; ++i)
        if (kSystemCursorIds[i] == IntResourceId(name)) return &SystemCursors()[i];
    return nullptr;
}

void Win32SetKeyDown(int32_t virtualKey, bool down) {
    if (Win32KeyRecord* key = Key(virtualKey)) {
        key->down = down;
        if (down) key->pressed = true;
    }
}

void Win32MarkKeyPressed(int32_t virtualKey) {
    if (Win32KeyRecord* key = Key(virtualKey)) key->pressed = true;
}

void Win32SetKeyToggled(int32_t virtualKey, bool on) {
    if (Win32KeyRecord* key = Key(virtualKey)) key->toggled = on;
}

int32_t Win32CursorDisplayCount() { return Input().displayCount; }

HCURSOR Win32CurrentCursor() { return Input().current; }
