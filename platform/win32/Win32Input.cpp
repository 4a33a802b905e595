/*
 * Answers the keyboard and cursor calls from the input part of the current Win32 state. The test
 * controls write the key records that GetAsyncKeyState and GetKeyState read. Win32ApplyDueInput
 * replays queued inputs through the same functions a test would call directly, so scripted and
 * direct input have the same effect. Translating between characters and keys needs no state: it
 * uses letter arithmetic and one fixed table.
 */
#include "platform/win32/Win32Input.h"

#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32State.h"

#include <algorithm>
#include <iterator>

#include "platform/win32/Win32Screen.h"

namespace {

constexpr int16_t kKeyDownBit = static_cast<int16_t>(0x8000);
constexpr int16_t kKeyMarkBit = 0x0001;
// The order matters: LoadCursorA uses an entry's index here as the index into the shared cursor
// objects.
constexpr uint16_t kSystemCursorIds[] = {IDC_ARROW_ID, IDC_IBEAM_ID, IDC_WAIT_ID, IDC_CROSS_ID};
constexpr int kSystemCursorCount = static_cast<int>(std::size(kSystemCursorIds));

static_assert(kSystemCursorCount == kWin32SystemCursorCount);

Win32InputState& Input() { return Win32CurrentState().input; }
Win32Cursor* SystemCursors() { return Win32Objects().systemCursors; }

// The US layout: each key's unshifted and shifted character.
struct LayoutKey {
    uint8_t virtualKey;
    char plain;
    char shifted;
};
// A shifted character of 0 means that shift gives the key none. Letters are absent because
// VkKeyScanA and MapVirtualKeyA compute them.
constexpr LayoutKey kUsLayout[] = {
    {0x08, '\b', 0},   {0x09, '\t', 0},   {0x0D, '\r', 0},   {0x1B, 0x1B, 0},   {0x20, ' ', 0},
    {0x30, '0', ')'},  {0x31, '1', '!'},  {0x32, '2', '@'},  {0x33, '3', '#'},  {0x34, '4', '$'},
    {0x35, '5', '%'},  {0x36, '6', '^'},  {0x37, '7', '&'},  {0x38, '8', '*'},  {0x39, '9', '('},
    {0xBA, ';', ':'},  {0xBB, '=', '+'},  {0xBC, ',', '<'},  {0xBD, '-', '_'},  {0xBE, '.', '>'},
    {0xBF, '/', '?'},  {0xC0, '`', '~'},  {0xDB, '[', '{'},  {0xDC, '\\', '|'}, {0xDD, ']', '}'},
    {0xDE, '\'', '"'},
};
constexpr uint8_t kFirstLetterKey = 'A';
constexpr int kLetterCount = 26;

// Null for a key outside 0..255; callers test for it, so such keys read as 0 and writes to them
// are dropped.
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
    // Reading uses up the pressed mark, so a second call reports only whether the key is still
    // down. GetKeyState leaves the mark alone.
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
    // The lower bound of 0 keeps the range valid for std::clamp even if the screen has no size. A
    // width of 640 allows x from 0 to 639.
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
    // The answer points into the shared array, so loading the same cursor again gives the same
    // handle.
    for (int i = 0; i < kSystemCursorCount; ++i)
        if (kSystemCursorIds[i] == IntResourceId(name)) return &SystemCursors()[i];
    return nullptr;
}

void Win32SetKeyDown(int32_t virtualKey, bool down) {
    if (Win32KeyRecord* key = Key(virtualKey)) {
        key->down = down;
        // Release does not clear the mark, so a key pressed and let go between two queries is
        // still noticed by the next GetAsyncKeyState.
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

int16_t VkKeyScanA(char character) {
    const auto c = static_cast<unsigned char>(character);
    // 'a' gives 0x41, the key alone; 'A' gives 0x141, the same key with shift.
    if (c >= 'a' && c < 'a' + kLetterCount) return static_cast<int16_t>(kFirstLetterKey + (c - 'a'));
    if (c >= 'A' && c < 'A' + kLetterCount) return static_cast<int16_t>(kWin32ShiftedKey | c);
    for (const LayoutKey& key : kUsLayout) {
        if (key.plain == character) return key.virtualKey;
        // The test against 0 keeps a null character from matching the keys that have no shifted
        // one; it falls through to -1. '!' gives 0x131.
        if (key.shifted != 0 && key.shifted == character) return static_cast<int16_t>(kWin32ShiftedKey | key.virtualKey);
    }
    return -1;
}

uint32_t MapVirtualKeyA(uint32_t code, uint32_t mode) {
    if (mode != MAPVK_VK_TO_CHAR) return 0;
    if (code >= kFirstLetterKey && code < kFirstLetterKey + kLetterCount) return code;
    for (const LayoutKey& key : kUsLayout)
        if (key.virtualKey == code) return static_cast<unsigned char>(key.plain);
    return 0;
}

void Win32QueueTimedInput(uint32_t time, const Win32TimedInput& input) {
    auto& scripted = Input().scripted;
    // The queue stays sorted by time, which Win32ApplyDueInput relies on. upper_bound places an
    // input behind those of equal time: a new 20 among 10, 20, 30 goes just before 30.
    auto place = std::upper_bound(scripted.begin(), scripted.end(), time,
                                  [](uint32_t t, const Win32TimedInputRecord& r) { return t < r.time; });
    scripted.insert(place, Win32TimedInputRecord{time, input});
}

int32_t Win32PendingTimedInputCount() { return static_cast<int32_t>(Input().scripted.size()); }

void Win32ApplyDueInput(uint32_t now) {
    auto& scripted = Input().scripted;
    while (!scripted.empty() && scripted.front().time <= now) {
        // Copied because pop_front destroys the record, and removed before it takes effect so that
        // a nested call could not apply it twice.
        const Win32TimedInput input = scripted.front().input;
        scripted.pop_front();
        switch (input.kind) {
            case Win32TimedInputKind::KeyDown: Win32SetKeyDown(input.virtualKey, true); break;
            case Win32TimedInputKind::KeyUp: Win32SetKeyDown(input.virtualKey, false); break;
            case Win32TimedInputKind::CursorMove: SetCursorPos(input.cursor.x, input.cursor.y); break;
            case Win32TimedInputKind::PostMessage:
                PostMessageA(input.window, input.message, input.first, input.second);
                break;
        }
    }
}
