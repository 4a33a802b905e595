/*
 * Turns a Windows message into a PortEvent in two stages: the message number, with its first
 * argument for activation and sizing, selects a kind, and the fields that this kind of message
 * carries are then filled in. A message without a kind stops after the first stage. The same kind
 * values index the name table, so the enum in the header and the table here must change together.
 * No state is kept between calls, but the modifier fields of other than mouse messages depend on
 * the calling thread's key state at the time.
 */
#include "engine/port/PortEvent.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "platform/win32/Win32Input.h"

namespace {

// Indexed directly by PortEventKind, so the order must be that of the enum. The assertion below
// catches a missing or extra name but not two swapped ones.
constexpr const char* kKindNames[] = {
    "eOSMessage",  "eCustom",     "eSpyBefore",  "eSpyAfter",     "eAttach",    "eDetachPermission",
    "eDetach",     "eActivate",   "eDeactivate", "eSize",         "eMaximize",  "eMinimize",
    "eRestore",    "eMouseDown0", "eMouseDown1", "eMouseUp0",     "eMouseUp1",  "eMouseMove",
    "eKeyDown",    "eKeyCharacter", "eKeyUp",    "ePaint",        "eIdle",      "eDialogItem",
    "eDragDrop",   "ePurge",      "eDebugCode",  "eVertScroll",   "eInMenuBar",
};
static_assert(std::size(kKindNames) == kPortLastEventKind + 1);

constexpr uint32_t WM_ACTIVATE_INACTIVE = 0;
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;
constexpr uintptr_t MK_SHIFT = 0x4;
constexpr uintptr_t MK_CONTROL = 0x8;
// Bit 30 of a key message's second argument is the previous key state: set when the key was down
// before the message.
constexpr intptr_t kRepeatBit = intptr_t{1} << 30;
constexpr int32_t kClassNameChars = 255;

// Control notifications that mean a double click, by control class.
struct DoubleClickNotification {
    const char* className;
    uint32_t code;
};
// Names are in capitals because the class name is upper-cased before the comparison. The class has
// to be known because codes overlap: 2 is a double click from a LISTBOX but not from a BUTTON.
constexpr DoubleClickNotification kDoubleClicks[] = {
    {"BUTTON", 5}, {"COMBOBOX", 2}, {"LISTBOX", 2}, {"STATIC", 1}};

uint8_t Flag(bool value) { return value ? 1 : 0; }
bool Down(int32_t virtualKey) { return GetKeyState(virtualKey) < 0; }

bool IsDoubleClickNotification(HWND control, uint32_t code) {
    char name[kClassNameChars + 1] = {};
    // The buffer starts zeroed, so when no class name can be read, as for a menu command with a
    // null control, the name stays empty, matches no entry and the answer is false.
    GetClassNameA(control, name, sizeof name);
    for (char* c = name; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    for (const DoubleClickNotification& n : kDoubleClicks)
        if (std::strcmp(name, n.className) == 0) return code == n.code;
    return false;
}

// The kind of a message, eOSMessage when it has none.
uint32_t KindOf(uint32_t message, WPARAM first) {
    switch (message) {
        case WM_DESTROY:
        case WM_CLOSE: return eDetachPermission;
        case WM_ACTIVATE: {
            // The high 16 bits tell whether the window is minimized and must not take part in the
            // comparison: 0x00010001 gives state 1, hence eActivate.
            const uint32_t state = first & 0xFFFF;
            if (state == WM_ACTIVATE_INACTIVE) return eDeactivate;
            return state <= 2 ? eActivate : eOSMessage;
        }
        case WM_SIZING: return eSize;
        case WM_SIZE: {
            const uint32_t type = static_cast<uint32_t>(first);
            if (type == SIZE_MAXIMIZED) return eMaximize;
            if (type == SIZE_MINIMIZED) return eMinimize;
            // Other size types, sent when a different window is maximized or restored, concern no
            // change of this window and stay eOSMessage.
            return type == SIZE_RESTORED ? eRestore : eOSMessage;
        }
        // A double click shares the kind of a plain press; only the event's doubleClick field
        // tells them apart.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: return eMouseDown0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: return eMouseDown1;
        case WM_LBUTTONUP: return eMouseUp0;
        case WM_RBUTTONUP: return eMouseUp1;
        case WM_MOUSEMOVE: return eMouseMove;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return eKeyDown;
        case WM_CHAR:
        case WM_SYSCHAR: return eKeyCharacter;
        case WM_KEYUP:
        case WM_SYSKEYUP: return eKeyUp;
        case WM_PAINT: return ePaint;
        case WM_TIMER: return eIdle;
        case WM_COMMAND: return eDialogItem;
        case WM_DROPFILES: return eDragDrop;
        case WM_VSCROLL: return eVertScroll;
        default: return eOSMessage;
    }
}

}  // namespace

void ClearPortEvent(PortEvent* event) {
    if (event) std::memset(event, 0, sizeof *event);
}

bool TranslateOSMessage(const MSG* message, PortEvent* event) {
    if (!message || !event) return false;
    // Fields that do not apply to the message must read as zero, since the code below writes only
    // those that do.
    ClearPortEvent(event);
    event->window = message->hwnd;
    const WPARAM key = message->wParam;
    const LPARAM position = message->lParam;
    const uint32_t number = message->message;
    event->kind = KindOf(number, key);
    if (event->kind == eOSMessage) return true;

    const bool mouse = number >= WM_MOUSEMOVE && number <= WM_RBUTTONDBLCLK;
    if (mouse) {
        // The position packs both coordinates: 0x00640032 gives x 50 and y 100.
        const auto word = static_cast<uint32_t>(position);
        event->x = word & 0xFFFF;
        event->y = word >> 16;
        event->shift = Flag(key & MK_SHIFT);
        event->control = Flag(key & MK_CONTROL);
        event->doubleClick = Flag(number == WM_LBUTTONDBLCLK || number == WM_RBUTTONDBLCLK);
    } else {
        event->shift = Flag(Down(VK_SHIFT));
        event->control = Flag(Down(VK_CONTROL));
    }
    // Sign extension makes codes from 0x80 up negative: 0xE9 becomes -23.
    const auto character = static_cast<int32_t>(static_cast<int8_t>(key & 0xFF));
    switch (number) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            event->character = character;
            event->virtualKey = static_cast<uint32_t>(key);
            event->repeat = Flag(position & kRepeatBit);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            event->character = character;
            event->repeat = Flag(position & kRepeatBit);
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            event->character = character;
            event->virtualKey = static_cast<uint32_t>(key);
            break;
        case WM_COMMAND:
            event->commandId = static_cast<uint32_t>(key & 0xFFFF);
            event->notificationCode = static_cast<uint32_t>((key >> 16) & 0xFFFF);
            // For WM_COMMAND the second argument is the handle of the control that sent the
            // notification, not a position.
            event->doubleClick =
                Flag(IsDoubleClickNotification(reinterpret_cast<HWND>(position), event->notificationCode));
            break;
        default: break;
    }
    event->systemKey = Flag(number == WM_SYSKEYDOWN || number == WM_SYSCHAR || number == WM_SYSKEYUP);
    // For a lock key the low bit is the toggle; the high bit, which Down tests, would only say
    // that the key is being held.
    event->capsLock = Flag(GetKeyState(VK_CAPITAL) & 1);
    event->alt = Flag(Down(VK_MENU));
    event->control2 = event->control;
    return true;
}

bool GetEventKindName(uint32_t kind, char* buffer, int32_t length) {
    if (!buffer || length < kPortEventNameBytes) return false;
    if (kind > kPortLastEventKind) return true;
    // strncpy: the name, then zeros up to length bytes.
    const char* name = kKindNames[kind];
    const size_t size = static_cast<size_t>(length);
    // The longest name, eDetachPermission, takes 18 bytes with its terminator, so the 20 bytes
    // demanded above keep every name whole and zero-terminated.
    const size_t copied = std::min(std::strlen(name), size);
    std::memcpy(buffer, name, copied);
    std::memset(buffer + copied, 0, size - copied);
    return true;
}
