/*
 * Checks how Win32 messages become PortEvent records and how event kinds are named. A test sets
 * the key state, builds a message, has TranslateOSMessage fill a record and compares its fields.
 * Shift and control come from the key state, except for mouse messages, which carry them in their
 * first argument. A message without a kind still counts as translated and gives a record of zeros,
 * so callers must look at the kind and not only at the result.
 */
#include "engine/port/PortEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32/Win32InputTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

using PortEventTest = PortPlatformTest;

LRESULT EventTestProc(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

MSG MakeMessage(HWND window, uint32_t number, WPARAM first, LPARAM second) {
    MSG message;
    message.hwnd = window;
    message.message = number;
    message.wParam = first;
    message.lParam = second;
    return message;
}

// A position argument: x in the low word, y in the high word.
LPARAM PackPosition(uint16_t x, uint16_t y) { return static_cast<LPARAM>((uint32_t{y} << 16) | x); }

TEST_F(PortEventTest, RecordKeepsItsLayout) {
    // 68 bytes with 32-bit handles: the wider window handle adds 4.
    EXPECT_EQ(sizeof(PortEvent), 68 + sizeof(HWND) - 4);
    // These two distances stay the same whatever the size of the handle. A field added or widened
    // between shift and reserved2, or after commandId, fails here even if the total size happens
    // to fit.
    EXPECT_EQ(offsetof(PortEvent, shift) + 8, offsetof(PortEvent, reserved2));
    EXPECT_EQ(offsetof(PortEvent, commandId) + 8, sizeof(PortEvent));
    PortEvent event;
    // The pattern makes each byte that is left unwritten show up in the comparison below, padding
    // included.
    std::memset(&event, 0xAB, sizeof event);
    ClearPortEvent(&event);
    const PortEvent zero{};
    EXPECT_EQ(std::memcmp(&event, &zero, sizeof event), 0);
    // A null record is accepted and ignored.
    ClearPortEvent(nullptr);
}

TEST_F(PortEventTest, EveryMessageOfTheKindTable) {
    // Shift and control held (thread state), caps lock on: mouse messages
    // ignore the first two and read their key argument instead.
    Win32SetKeyDown(VK_SHIFT, true);
    Win32SetKeyDown(VK_CONTROL, true);
    Win32SetKeyToggled(VK_CAPITAL, true);
    HWND window = reinterpret_cast<HWND>(uintptr_t{0x1234});
    constexpr WPARAM kMouseShift = 0x4;
    constexpr WPARAM kMouseControl = 0x8;
    // Bit 30 of a key message's second argument says that the key was already down before the
    // message.
    constexpr LPARAM kRepeat = LPARAM{1} << 30;
    struct Case {
        const char* label;
        uint32_t message;
        WPARAM first;
        LPARAM second;
        uint32_t kind;
        // Filled for mouse messages only: the maximize row passes 5 and 6 and still expects zeros.
        // Both words are taken as unsigned, so 0xFFFF comes out as 65535, and a caller that wants
        // a position left of or above the window has to convert it.
        uint32_t x, y;
        // The low byte of the first argument, sign-extended: 0xE9 is 233 and becomes 233 - 256 =
        // -23. A virtual key of 0x1C1 gives the character 0xC1, which is -63, while virtualKey
        // keeps the full value.
        int32_t character;
        uint32_t virtualKey;
        uint8_t shift, control, repeat, systemKey, doubleClick;
    };
    // Activation looks at the low word only: 0x10002 has state 2 there and counts as an activation
    // in spite of its high word. Key-up rows pass the repeat bit and expect 0, because that bit is
    // set for an ordinary release as well and says nothing about repetition.
    const Case cases[] = {
        {"destroy", WM_DESTROY, 0, 0, eDetachPermission, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"close", WM_CLOSE, 0, 0, eDetachPermission, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"activate", WM_ACTIVATE, 1, 0, eActivate, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"activate by click", WM_ACTIVATE, 0x10002, 0, eActivate, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"deactivate", WM_ACTIVATE, 0, 0, eDeactivate, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"sizing", WM_SIZING, 0, 0, eSize, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"maximize", WM_SIZE, 2, PackPosition(5, 6), eMaximize, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"minimize", WM_SIZE, 1, 0, eMinimize, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"restore", WM_SIZE, 0, 0, eRestore, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"left down", WM_LBUTTONDOWN, kMouseShift, PackPosition(3, 4), eMouseDown0, 3, 4, 0, 0, 1, 0, 0, 0, 0},
        {"left double", WM_LBUTTONDBLCLK, kMouseControl, PackPosition(7, 8), eMouseDown0, 7, 8, 0, 0, 0, 1, 0, 0, 1},
        {"right down", WM_RBUTTONDOWN, 0, PackPosition(1, 2), eMouseDown1, 1, 2, 0, 0, 0, 0, 0, 0, 0},
        {"right double", WM_RBUTTONDBLCLK, kMouseShift | kMouseControl, PackPosition(9, 10), eMouseDown1, 9, 10, 0, 0,
         1, 1, 0, 0, 1},
        {"left up", WM_LBUTTONUP, 0, PackPosition(11, 12), eMouseUp0, 11, 12, 0, 0, 0, 0, 0, 0, 0},
        {"right up", WM_RBUTTONUP, 0, PackPosition(13, 14), eMouseUp1, 13, 14, 0, 0, 0, 0, 0, 0, 0},
        {"negative position", WM_MOUSEMOVE, 0, PackPosition(0xFFFF, 0x8000), eMouseMove, 65535, 32768, 0, 0, 0, 0, 0, 0,
         0},
        {"key down", WM_KEYDOWN, 0x41, PackPosition(1, 0), eKeyDown, 0, 0, 0x41, 0x41, 1, 1, 0, 0, 0},
        {"key down repeated", WM_KEYDOWN, 0x1C1, kRepeat, eKeyDown, 0, 0, -63, 0x1C1, 1, 1, 1, 0, 0},
        {"system key down", WM_SYSKEYDOWN, 0x46, kRepeat, eKeyDown, 0, 0, 0x46, 0x46, 1, 1, 1, 1, 0},
        {"character sign-extended", WM_CHAR, 0xE9, kRepeat, eKeyCharacter, 0, 0, -23, 0, 1, 1, 1, 0, 0},
        {"system character", WM_SYSCHAR, 'f', 0, eKeyCharacter, 0, 0, 'f', 0, 1, 1, 0, 1, 0},
        {"key up clears repeat", WM_KEYUP, 0x41, kRepeat, eKeyUp, 0, 0, 0x41, 0x41, 1, 1, 0, 0, 0},
        {"system key up", WM_SYSKEYUP, 0x12, kRepeat, eKeyUp, 0, 0, 0x12, 0x12, 1, 1, 0, 1, 0},
        {"paint", WM_PAINT, 0, 0, ePaint, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"timer", WM_TIMER, 0, 0, eIdle, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"drop", WM_DROPFILES, 0, 0, eDragDrop, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {"vertical scroll", WM_VSCROLL, 0, 0, eVertScroll, 0, 0, 0, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MSG message = MakeMessage(window, c.message, c.first, c.second);
        PortEvent event;
        // The record isn't initialised before the call, so each field checked below must have been
        // written by the translation.
        ASSERT_TRUE(TranslateOSMessage(&message, &event));
        EXPECT_EQ(event.window, window);
        EXPECT_EQ(event.kind, c.kind);
        EXPECT_EQ(event.x, c.x);
        EXPECT_EQ(event.y, c.y);
        EXPECT_EQ(event.character, c.character);
        EXPECT_EQ(event.virtualKey, c.virtualKey);
        EXPECT_EQ(event.shift, c.shift);
        EXPECT_EQ(event.control, c.control);
        // The record holds the control state twice, and both copies must agree, whether it came
        // from the key state or from the mouse argument.
        EXPECT_EQ(event.control2, c.control);
        EXPECT_EQ(event.repeat, c.repeat);
        EXPECT_EQ(event.systemKey, c.systemKey);
        EXPECT_EQ(event.doubleClick, c.doubleClick);
        EXPECT_EQ(event.capsLock, 1);
        // Alt stays up during the loop and is pressed only afterwards, for the separate check
        // below.
        EXPECT_EQ(event.alt, 0);
        EXPECT_EQ(event.commandId, 0u);
    }
    // Alt comes from the key state for every message, mouse ones too.
    Win32SetKeyDown(VK_MENU, true);
    const MSG move = MakeMessage(window, WM_MOUSEMOVE, 0, 0);
    PortEvent event;
    ASSERT_TRUE(TranslateOSMessage(&move, &event));
    EXPECT_EQ(event.alt, 1);
}

TEST_F(PortEventTest, MessagesWithoutAKindFillNothing) {
    // The keys are held so that a modifier filled in before the kind is known would show up as a
    // byte that isn't zero.
    Win32SetKeyDown(VK_SHIFT, true);
    Win32SetKeyDown(VK_MENU, true);
    Win32SetKeyToggled(VK_CAPITAL, true);
    struct Case {
        const char* label;
        uint32_t message;
        WPARAM first;
    };
    // Activate and size are in the table, but these arguments lead to no kind. They must end in
    // the same empty record as a message that isn't listed at all.
    const Case cases[] = {
        {"not in the table", WM_USER, 0x41},
        {"activate state 3", WM_ACTIVATE, 3},
        {"size type 3", WM_SIZE, 3},
        {"middle button", WM_MOUSELAST, 0x4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MSG message = MakeMessage(nullptr, c.message, c.first, PackPosition(5, 6));
        PortEvent event;
        std::memset(&event, 0xCD, sizeof event);
        // The result is true even though nothing was recognised. Kind 0 is what tells the caller,
        // and false is kept for the null pointers below.
        ASSERT_TRUE(TranslateOSMessage(&message, &event));
        const PortEvent zero{};
        EXPECT_EQ(std::memcmp(&event, &zero, sizeof event), 0) << "zeroed, kind 0, no modifiers";
    }
    const MSG message = MakeMessage(nullptr, WM_PAINT, 0, 0);
    PortEvent event;
    EXPECT_FALSE(TranslateOSMessage(nullptr, &event));
    EXPECT_FALSE(TranslateOSMessage(&message, nullptr));
}

// A notification code has no meaning of its own: 5 is a double click for a button but not for a
// combo box, which uses 2. The translation therefore has to find out the class of the control that
// sent the command.
TEST_F(PortEventTest, CommandDoubleClickDependsOnControlClass) {
    struct Control {
        const char* className;
        HWND window = nullptr;
    };
    Control controls[] = {{"Button"}, {"ComboBox"}, {"LISTBOX"}, {"static"}, {"Edit"}};
    for (Control& control : controls) {
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = EventTestProc;
        windowClass.lpszClassName = control.className;
        // The class must be registered before a window of it can be created.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        control.window =
            CreateWindowExA(0, control.className, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(control.window, nullptr);
    }
    struct Case {
        const char* label;
        int control;  // index into controls, -1: no window
        uint16_t code;
        uint8_t doubleClick;
    };
    const Case cases[] = {
        {"button double click", 0, 5, 1}, {"button click", 0, 0, 0},    {"combo box", 1, 2, 1},
        {"combo box other", 1, 5, 0},      {"list box", 2, 2, 1},         {"static", 3, 1, 1},
        {"static other", 3, 2, 0},         {"unknown class", 4, 5, 0},    {"unknown class 2", 4, 2, 0},
        {"no control window", -1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The code goes into the high word and the command id into the low word. For the first row
        // this gives 0x00059C41, which must come apart again as code 5 and id 0x9C41.
        const WPARAM first = (WPARAM{c.code} << 16) | 0x9C41;
        // Without a control window there is no class to ask, so even code 5 must not count as a
        // double click.
        const LPARAM control = c.control < 0 ? 0 : reinterpret_cast<LPARAM>(controls[c.control].window);
        const MSG message = MakeMessage(nullptr, WM_COMMAND, first, control);
        PortEvent event;
        ASSERT_TRUE(TranslateOSMessage(&message, &event));
        EXPECT_EQ(event.kind, eDialogItem);
        EXPECT_EQ(event.commandId, 0x9C41u);
        EXPECT_EQ(event.notificationCode, c.code);
        EXPECT_EQ(event.doubleClick, c.doubleClick);
        EXPECT_EQ(event.x, 0u) << "no position for commands";
    }
}

TEST_F(PortEventTest, KindNamesNeedTwentyBytes) {
    // Indexed by the kind's number, so the order has to follow the enumeration. The loop reads up
    // to kPortLastEventKind: a new kind needs its name at the right place here, or the last read
    // runs past the array.
    const char* const names[] = {
        "eOSMessage", "eCustom",    "eSpyBefore", "eSpyAfter",   "eAttach",     "eDetachPermission",
        "eDetach",    "eActivate",  "eDeactivate", "eSize",      "eMaximize",   "eMinimize",
        "eRestore",   "eMouseDown0", "eMouseDown1", "eMouseUp0", "eMouseUp1",   "eMouseMove",
        "eKeyDown",   "eKeyCharacter", "eKeyUp",  "ePaint",      "eIdle",       "eDialogItem",
        "eDragDrop",  "ePurge",     "eDebugCode", "eVertScroll", "eInMenuBar",
    };
    for (uint32_t kind = 0; kind <= kPortLastEventKind; ++kind) {
        char buffer[kPortEventNameBytes];
        // The name's own NUL would end the string comparison. Only this filling shows whether the
        // rest of the buffer is cleared up to its last byte.
        std::memset(buffer, 'x', sizeof buffer);
        ASSERT_TRUE(GetEventKindName(kind, buffer, sizeof buffer)) << kind;
        EXPECT_STREQ(buffer, names[kind]);
        EXPECT_EQ(buffer[sizeof buffer - 1], '\0') << "zeros up to the length";
    }
    char small[kPortEventNameBytes - 1] = "untouched";
    // One byte short is refused although "eSize" needs only six, so the limit is the fixed size
    // and not the length of the name. The buffer must stay as it was.
    EXPECT_FALSE(GetEventKindName(eSize, small, sizeof small));
    EXPECT_STREQ(small, "untouched");
    char buffer[kPortEventNameBytes] = "untouched";
    // An unknown kind isn't reported: the result is true and the buffer is left alone. A caller
    // that doesn't fill the buffer beforehand would read whatever was in it.
    EXPECT_TRUE(GetEventKindName(kPortLastEventKind + 1, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_TRUE(GetEventKindName(0xFFFFFFFFu, buffer, sizeof buffer));
    EXPECT_FALSE(GetEventKindName(eSize, nullptr, sizeof buffer));
    // The length is signed. A negative one must be refused before it is treated as a size, where
    // -1 would turn into a huge number.
    EXPECT_FALSE(GetEventKindName(eSize, buffer, -1));
}

}  // namespace
