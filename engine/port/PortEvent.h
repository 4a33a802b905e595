// The port's event record: a Windows message turned into the form the
// port's callers read, and the names of the event kinds.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"
#include "platform/win32/Win32Window.h"

// Event kinds (GetEventKindName names them).
enum PortEventKind : uint32_t {
    eOSMessage = 0,
    eCustom,
    eSpyBefore,
    eSpyAfter,
    eAttach,
    eDetachPermission,
    eDetach,
    eActivate,
    eDeactivate,
    eSize,
    eMaximize,
    eMinimize,
    eRestore,
    eMouseDown0,
    eMouseDown1,
    eMouseUp0,
    eMouseUp1,
    eMouseMove,
    eKeyDown,
    eKeyCharacter,
    eKeyUp,
    ePaint,
    eIdle,
    eDialogItem,
    eDragDrop,
    ePurge,
    eDebugCode,
    eVertScroll,
    eInMenuBar,
};
inline constexpr uint32_t kPortLastEventKind = eInMenuBar;
// GetEventKindName needs a buffer of at least this many bytes.
inline constexpr int32_t kPortEventNameBytes = 20;

// 68 bytes with 32-bit handles; the window handle makes it 72 on 64 bits.
struct PortEvent {
    HWND window;
    uint32_t kind;  // PortEventKind; eOSMessage: not translated
    uint32_t reserved1[2];
    uint32_t x, y;          // low and high 16 bits of the position argument
    int32_t character;      // low byte of the key argument, sign-extended
    uint32_t virtualKey;    // the key argument as it came
    uint8_t shift;
    uint8_t control;
    uint8_t alt;
    uint8_t capsLock;
    uint8_t control2;       // repeats control
    uint8_t repeat;         // the key was already down
    uint8_t systemKey;      // a WM_SYS... key message
    uint8_t doubleClick;    // a double-click message or notification
    uint32_t reserved2[5];
    uint32_t commandId;         // WM_COMMAND: low 16 bits of the key argument
    uint32_t notificationCode;  // WM_COMMAND: high 16 bits
};

// Zeroes the whole record.
void ClearPortEvent(PortEvent* event);
// Translates message into event: false when either is null, else true (also
// for a message that has no kind, which leaves kind eOSMessage and no
// modifier filled). Modifiers of mouse messages come from their key
// argument, of others from the thread's key state; alt and caps lock always
// from the key state.
bool TranslateOSMessage(const MSG* message, PortEvent* event);
// Copies the kind's name with at most length bytes (strncpy): false when
// length is below kPortEventNameBytes or buffer is null; true without
// writing for kinds above kPortLastEventKind.
bool GetEventKindName(uint32_t kind, char* buffer, int32_t length);
