/*
 * Sets up a simulated keyboard, mouse, message queue, cursor and clock through the Win32 testing
 * calls, then checks what the port's input functions make of them. Key and button queries read the
 * simulated key state, the pending and flush functions work on posted messages, and the drag wait
 * combines both with the cursor position and the clock. That state is shared by the whole process,
 * so a test that needs a clean start midway empties the queue or resets everything itself.
 */
#include "engine/port/PortInput.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32TimeTesting.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

using PortInputTest = PortPlatformTest;

// Answers every message with 0 and does nothing else, so the windows made here add no behaviour of
// their own to the input under test.
LRESULT PlainProc(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

TEST_F(PortInputTest, KeyQueriesAnswerZeroOrOne) {
    struct Case {
        const char* label;
        int32_t (*query)();
        int32_t key;
    };
    const Case cases[] = {
        {"control", IsControlKeyDown, VK_CONTROL}, {"control held", IsControlKeyHeld, VK_CONTROL},
        {"shift", IsShiftKeyDown, VK_SHIFT},       {"alt", IsAltKeyDown, VK_MENU},
        {"escape", IsEscapeKeyDown, VK_ESCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.query(), 0);
        Win32SetKeyDown(c.key, true);
        EXPECT_EQ(c.query(), 1);
        // The general queries must agree with the named one while the key is held: both have to
        // answer exactly 1, not merely some nonzero state word.
        EXPECT_EQ(IsKeyDown(c.key), 1);
        EXPECT_EQ(IsKeyDownInQueue(c.key), 1);
        Win32SetKeyDown(c.key, false);
        EXPECT_EQ(c.query(), 0);
    }
    EXPECT_EQ(IsAltKeyDown(), 0) << "other keys leave alt alone";
}

TEST_F(PortInputTest, PressesSinceTheLastQueryAndLockKeys) {
    Win32MarkKeyPressed('A');
    EXPECT_EQ(IsKeyDown('A'), 0);
    // Marked again so that WasKeyPressed starts from a fresh press, whatever the IsKeyDown query
    // did with the first. That query answered 0 because a finished press is not a held key.
    Win32MarkKeyPressed('A');
    EXPECT_EQ(WasKeyPressed('A'), 1);
    EXPECT_EQ(WasKeyPressed('A'), 0) << "reported once";
    struct Case {
        const char* label;
        int32_t (*query)();
        int32_t key;
    };
    const Case locks[] = {{"num", IsNumLockOn, VK_NUMLOCK}, {"caps", IsCapsLockOn, VK_CAPITAL},
                          {"scroll", IsScrollLockOn, VK_SCROLL}};
    for (const Case& c : locks) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.query(), 0);
        // Lock queries follow the toggle state; the key itself is never put down here.
        Win32SetKeyToggled(c.key, true);
        EXPECT_EQ(c.query(), 1);
    }
}

TEST_F(PortInputTest, MouseButtonsFollowTheSwapSetting) {
    // The physical left button stays down through the whole test. Only the swap metric changes,
    // and the answer moves from logical button 0 to logical button 1. Numbers other than these two
    // are answered with false.
    Win32SetKeyDown(VK_LBUTTON, true);
    EXPECT_TRUE(IsMouseButtonDown(0));
    EXPECT_FALSE(IsMouseButtonDown(1));
    EXPECT_FALSE(IsMouseButtonDown(2));
    EXPECT_FALSE(IsMouseButtonDown(-1));
    Win32SetSystemMetric(SM_SWAPBUTTON, 1);
    EXPECT_FALSE(IsMouseButtonDown(0)) << "swapped: the primary button is the right one";
    EXPECT_TRUE(IsMouseButtonDown(1));
}

TEST_F(PortInputTest, MousePositionInScreenOrClientCoordinates) {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Plain";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    // A popup without a frame has its client area start at the window's corner, so client (10, 20)
    // is screen (100 + 10, 200 + 20) = (110, 220).
    HWND window = CreateWindowExA(0, "Plain", "", WS_POPUP, 100, 200, 300, 300, nullptr, nullptr, nullptr, nullptr);
    const PortPoint target{10, 20};
    ASSERT_TRUE(SetMousePosition(window, &target));
    PortPoint point;
    // A null window asks for screen coordinates; a null point, tried below, makes both calls fail.
    ASSERT_TRUE(GetMousePosition(nullptr, &point));
    EXPECT_EQ(point.x, 110);
    EXPECT_EQ(point.y, 220);
    ASSERT_TRUE(GetMousePosition(window, &point));
    EXPECT_EQ(point.x, 10);
    EXPECT_EQ(point.y, 20);
    RefreshMousePosition();
    ASSERT_TRUE(GetMousePosition(nullptr, &point));
    EXPECT_EQ(point.x, 110);
    EXPECT_FALSE(GetMousePosition(nullptr, nullptr));
    EXPECT_FALSE(SetMousePosition(nullptr, nullptr));
}

TEST_F(PortInputTest, CursorVisibilityFollowsTheEnvironment) {
    struct Step {
        const char* label;
        bool show;
        int32_t count;
    };
    // Without an environment each call counts.
    const Step alone[] = {{"hide", false, -1}, {"hide again", false, -2}, {"show", true, -1}};
    for (const Step& s : alone) {
        SCOPED_TRACE(s.label);
        s.show ? ShowPortCursor() : HidePortCursor();
        EXPECT_EQ(Win32CursorDisplayCount(), s.count);
    }
    // Brings the count from -1 back to 0, so that the environment starts with a cursor that is
    // really shown and the next table can begin at 0.
    ShowPortCursor();
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    // With one, only changes of its flag count.
    const Step kept[] = {{"show while shown", true, 0},
                         {"hide", false, -1},
                         {"hide twice", false, -1},
                         {"one show shows it again", true, 0},
                         {"show again", true, 0}};
    // The second hide must not lower the count to -2, or the single show after it would leave the
    // cursor hidden at -1.
    for (const Step& s : kept) {
        SCOPED_TRACE(s.label);
        s.show ? ShowPortCursor() : HidePortCursor();
        EXPECT_EQ(Win32CursorDisplayCount(), s.count);
    }
    PortEnvironmentShutdown();

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    // Each call returns the cursor set before it: null at first, then the arrow.
    EXPECT_EQ(SetPortCursor(arrow), nullptr);
    EXPECT_EQ(SetPortCursor(nullptr), arrow);
}

}  // namespace


namespace {

TEST_F(PortInputTest, CharactersAndTheirKeys) {
    struct Case {
        const char* label;
        char character;
        int32_t virtualKey;
        int32_t typed;  // the key's character
    };
    const Case cases[] = {
        {"lower letter", 'k', 0x4B, 'K'}, {"upper letter", 'K', 0x4B, 'K'}, {"digit", '7', 0x37, '7'},
        {"shifted digit", '&', 0x37, '7'}, {"comma", ',', 0xBC, ','},     {"slash", '/', 0xBF, '/'},
        {"question mark", '?', 0xBF, '/'}, {"space", ' ', 0x20, ' '},
    };
    // The two functions are not inverses. The way to a key drops case and shift, so '&' gives 0x37
    // and that key gives back '7'; likewise '?' comes back as '/'.
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyOfChar(c.character), c.virtualKey) << c.label;
        EXPECT_EQ(CharOfVirtualKey(c.virtualKey), c.typed) << c.label;
    }
    EXPECT_EQ(VirtualKeyOfChar('\x80'), 0xFF) << "no key: the low byte of -1";
    // Keys that type nothing and codes that are no key both give 0.
    EXPECT_EQ(CharOfVirtualKey(VK_SHIFT), 0);
    EXPECT_EQ(CharOfVirtualKey(-1), 0);
}

TEST_F(PortInputTest, PendingQueriesLeaveTheQueueFlushesTakeTheirRange) {
    // The list holds both ends of the key and mouse ranges, messages inside them, and their outer
    // neighbours. WM_KEYDOWN opens the key range and WM_MOUSEMOVE the mouse range, so a flush that
    // is off by one at either end would change the lists below.
    const uint32_t queued[] = {WM_KEYDOWN, WM_LBUTTONDOWN, WM_USER, WM_MOUSEMOVE, WM_KEYUP, WM_RBUTTONUP, WM_KEYLAST,
                               WM_MOUSELAST, WM_KEYDOWN - 1, WM_MOUSELAST + 1};
    for (uint32_t message : queued) ASSERT_TRUE(PostMessageA(nullptr, message, 0, 0));
    EXPECT_TRUE(IsMessagePending());
    EXPECT_TRUE(IsMouseDownPending(0));
    EXPECT_FALSE(IsMouseDownPending(1));
    EXPECT_FALSE(IsMouseUpPending(0));
    EXPECT_TRUE(IsMouseUpPending(1));
    EXPECT_FALSE(IsMouseUpPending(2)) << "other buttons have no messages";
    EXPECT_FALSE(IsMouseDownPending(-1));
    EXPECT_TRUE(IsKeyUpPending());
    // Taking the messages also empties the queue, which is why each flush below first posts the
    // whole list again.
    EXPECT_EQ(Win32TakePostedMessages().size(), std::size(queued)) << "looking removed nothing";

    for (uint32_t message : queued) PostMessageA(nullptr, message, 0, 0);
    FlushMouseMessages();
    std::vector<uint32_t> left;
    for (const Win32PostedMessage& m : Win32TakePostedMessages()) left.push_back(m.message);
    // What a flush leaves keeps the order in which it was posted, so the lists are compared as
    // sequences.
    EXPECT_EQ(left, (std::vector<uint32_t>{WM_KEYDOWN, WM_USER, WM_KEYUP, WM_KEYLAST, WM_KEYDOWN - 1,
                                           WM_MOUSELAST + 1}));

    for (uint32_t message : queued) PostMessageA(nullptr, message, 0, 0);
    FlushKeyMessages();
    left.clear();
    for (const Win32PostedMessage& m : Win32TakePostedMessages()) left.push_back(m.message);
    EXPECT_EQ(left, (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_USER, WM_MOUSEMOVE, WM_RBUTTONUP, WM_MOUSELAST,
                                           WM_KEYDOWN - 1, WM_MOUSELAST + 1}));

    for (uint32_t message : queued) PostMessageA(nullptr, message, 0, 0);
    FlushInputMessages();
    left.clear();
    for (const Win32PostedMessage& m : Win32TakePostedMessages()) left.push_back(m.message);
    // An input flush takes both ranges; just the three messages outside them stay.
    EXPECT_EQ(left, (std::vector<uint32_t>{WM_USER, WM_KEYDOWN - 1, WM_MOUSELAST + 1}));
    EXPECT_FALSE(IsMessagePending());
}

TEST_F(PortInputTest, ButtonStillDownUnlessItsUpMessageWaits) {
    Win32SetKeyDown(VK_LBUTTON, true);
    // Two things must hold: the button's key is down, and no release message of that same button
    // is waiting in the queue.
    EXPECT_TRUE(IsMouseButtonStillDown(0));
    EXPECT_FALSE(IsMouseButtonStillDown(1)) << "not down";
    PostMessageA(nullptr, WM_RBUTTONUP, 0, 0);
    EXPECT_TRUE(IsMouseButtonStillDown(0)) << "the other button's release";
    PostMessageA(nullptr, WM_LBUTTONUP, 0, 0);
    EXPECT_FALSE(IsMouseButtonStillDown(0)) << "its own release waits";
    // Both releases are still there, so the checks only looked. Taking them also clears the queue
    // for the swapped part.
    EXPECT_EQ(Win32TakePostedMessages().size(), 2u);
    // Swapped, button 0 is the right button but keeps its logical message.
    Win32SetSystemMetric(SM_SWAPBUTTON, 1);
    Win32SetKeyDown(VK_LBUTTON, false);
    Win32SetKeyDown(VK_RBUTTON, true);
    // Button 0 now reads the right key but still watches for WM_LBUTTONUP, so this waiting right
    // release does not end it.
    PostMessageA(nullptr, WM_RBUTTONUP, 0, 0);
    EXPECT_TRUE(IsMouseButtonStillDown(0));
    EXPECT_FALSE(IsMouseButtonStillDown(2));
}

// Scripted drags: the clock starts at 1000 and every read adds 10 ms, so the
// wait notes 1000 and its round k reads 1000 + 10k; input due at time t is
// seen by the round after the read that reaches t.
TEST_F(PortInputTest, WaitForDragOrReleaseMeetsEachEventAtItsRound) {
    WNDCLASSA windowClass;
    windowClass.lpfnWndProc = PlainProc;
    windowClass.lpszClassName = "Plain";
    using Kind = Win32TimedInputKind;
    // One scripted input. The coordinates matter for a move and the message for a post; a KeyUp
    // releases the button under test.
    struct Event {
        uint32_t time;
        Kind kind;
        int32_t x = 0, y = 0;  // screen coordinates of a move
        uint32_t message = 0;  // of a posted message
    };
    // A distance of 0 turns drag detection off and a limit of 0 means no time limit. clockAfter
    // pins down how many times the wait read the clock, and so in which round it ended.
    struct Case {
        const char* label;
        int32_t button;
        bool withStart;
        int32_t distance;
        uint32_t limit;
        std::vector<Event> events;
        int32_t expected;
        uint32_t clockAfter;  // the next read of the clock
    };
    // The start point (10, 20) in the window is (110, 220) on the screen.
    const std::vector<Case> cases = {
        {"no start point", 0, false, 5, 0, {}, kPortReleased, 1000},
        {"button other than 0 and 1", 2, true, 5, 0, {}, kPortReleased, 1000},
        {"released before any move", 0, true, 5, 0, {{1025, Kind::KeyUp}}, kPortReleased, 1040},
        {"release message waiting", 0, true, 5, 0, {{1025, Kind::PostMessage, 0, 0, WM_LBUTTONUP}}, kPortReleased,
         1040},
        {"other button's release", 0, true, 5, 0,
         {{1005, Kind::PostMessage, 0, 0, WM_RBUTTONUP}, {1025, Kind::KeyUp}}, kPortReleased, 1040},
        {"move beyond in x", 0, true, 5, 0, {{1015, Kind::CursorMove, 116, 220}}, kPortDragged, 1030},
        {"move beyond in y", 0, true, 5, 0, {{1015, Kind::CursorMove, 110, 214}}, kPortDragged, 1030},
        {"exactly at the distance", 0, true, 5, 0,
         {{1015, Kind::CursorMove, 115, 225}, {1045, Kind::KeyUp}}, kPortReleased, 1060},
        {"time limit", 0, true, 5, 35, {{1015, Kind::CursorMove, 115, 215}}, kPortTimedOut, 1050},
        {"distance 0 and limit 0 wait for the release", 0, true, 0, 0,
         {{1015, Kind::CursorMove, 500, 500}, {5000, Kind::KeyUp}}, kPortReleased, 5010},
        {"secondary button", 1, true, 5, 0, {{1015, Kind::CursorMove, 100, 220}}, kPortDragged, 1030},
    };
    // Examples: a release due at 1025 falls due at the read of 1030 and ends the next round before
    // it reads again, so the next read gives 1040. A limit of 35 is not passed at 1030 but is at
    // 1040, which leaves 1050. Cases that return before waiting leave 1000. A drag needs more than
    // the distance on one axis, in either direction: x 116 is 6 away from 110 and counts, 115 is 5
    // away and does not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The reset drops what the previous case left, such as unused input, held keys and the
        // window class, so the class is registered anew each time.
        ResetAllProcessState();
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        HWND window = CreateWindowExA(0, "Plain", "", WS_POPUP, 100, 200, 300, 300, nullptr, nullptr, nullptr, nullptr);
        Win32SetKeyDown(c.button == 1 ? VK_RBUTTON : VK_LBUTTON, true);
        // The cursor begins exactly on the start point, so no drag can be seen before a scripted
        // move.
        SetCursorPos(110, 220);
        for (const Event& e : c.events) {
            Win32TimedInput input;
            input.kind = e.kind;
            input.virtualKey = c.button == 1 ? VK_RBUTTON : VK_LBUTTON;
            input.cursor = POINT{e.x, e.y};
            input.message = e.message;
            Win32QueueTimedInput(e.time, input);
        }
        // The clock is set last, so nothing in the setup can use up a reading.
        Win32SetTimeFigure(1000);
        // Without the step, time would stand at 1000, no scripted input would fall due and the
        // wait could not end.
        Win32SetTimeStep(10);
        const PortPoint start{10, 20};
        EXPECT_EQ(WaitForDragOrRelease(window, c.button, c.withStart ? &start : nullptr, c.distance, c.limit),
                  c.expected);
        EXPECT_EQ(timeGetTime(), c.clockAfter);
    }
}

}  // namespace
