/*
 * Exercises the port window helpers against a Win32 layer whose key state, timers and window
 * records a test can drive and inspect. The fixture resets the process state and registers one
 * window class before a test body runs, then resets again afterwards, so tests share no windows. A
 * test creates its windows through the fixture, calls a helper, and reads the outcome back from
 * the outer rectangle, a snapshot of window facts or the recorded default calls. Where many
 * helpers share one shape, a table of cases runs through a single loop. Null arguments are checked
 * beside the normal results, mostly expecting false.
 */
#include "engine/port/PortWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32WindowTesting.h"

namespace {

// Answers every message with 0 and forwards none to a default procedure, so it adds nothing to the
// default calls that the drag test counts.
LRESULT PlainProc(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

// Global because a timer callback has no parameter through which to pass a test's own vector. The
// fixture does not clear it, so a test that uses it must do so first.
std::vector<uintptr_t> gTimerCalls;
void TimerProc(HWND, uint32_t, uintptr_t id, uint32_t) { gTimerCalls.push_back(id); }

class PortWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes before the registration so that the class registered below is still
        // there when the test body runs.
        ResetAllProcessState();
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = PlainProc;
        windowClass.lpszClassName = "Plain";
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to create
        // windows of an unregistered class.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }
    void TearDown() override { ResetAllProcessState(); }

    // Outer rectangle (100, 50) - (400, 250) with a thick frame (4) and a
    // caption (19): the client area starts at (104, 73) and is 292 x 173.
    HWND Framed(HMENU menu = nullptr) {
        return Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200, menu);
    }
    // Takes a size, not a right and bottom edge. The parent is always null, so the windows are top
    // level, which the point lookup test relies on. The handle is returned unchecked.
    HWND Make(uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, HMENU menu = nullptr,
              HINSTANCE instance = nullptr) {
        return CreateWindowExA(0, "Plain", "", style, x, y, width, height, nullptr, menu, instance, nullptr);
    }
    // Returns a snapshot: fetch it again after each operation, as an older copy does not follow
    // the window. EXPECT is used since gtest's ASSERT macros need a function that returns void.
    static Win32WindowFacts Facts(HWND window) {
        Win32WindowFacts facts;
        EXPECT_TRUE(Win32GetWindowFacts(window, &facts));
        return facts;
    }
    // Copies the platform's RECT field by field into a PortRect, so tests can compare all four
    // edges with one ==.
    static PortRect Outer(HWND window) {
        RECT r;
        EXPECT_TRUE(GetWindowRect(window, &r));
        return PortRect{r.left, r.top, r.right, r.bottom};
    }
};

TEST_F(PortWindowTest, PointConversionsBetweenClientWindowAndScreen) {
    HWND window = Framed();
    struct Case {
        const char* label;
        bool (*convert)(HWND, PortPoint*);
        PortPoint from;
        PortPoint to;
    };
    // The client origin is (104, 73) on screen and the window origin is (100, 50), so they differ
    // by (4, 23). Client (10, 20) becomes screen (114, 93), and window (10, 20) becomes client (10
    // - 4, 20 - 23) = (6, -3): points above the client area give negative values and are not
    // clamped.
    const Case cases[] = {
        {"client to screen", ClientPointToScreen, {10, 20}, {114, 93}},
        {"screen to client", ScreenPointToClient, {114, 93}, {10, 20}},
        {"window to screen", WindowPointToScreen, {10, 20}, {110, 70}},
        {"screen to window", ScreenPointToWindow, {110, 70}, {10, 20}},
        {"window to client", WindowPointToClient, {10, 20}, {6, -3}},
        {"client to window", ClientPointToWindow, {10, 20}, {14, 43}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The helpers convert in place, so each case works on a copy of its constant input.
        PortPoint p = c.from;
        ASSERT_TRUE(c.convert(window, &p));
        EXPECT_EQ(p.x, c.to.x);
        EXPECT_EQ(p.y, c.to.y);
        EXPECT_FALSE(c.convert(nullptr, &p));
        EXPECT_FALSE(c.convert(window, nullptr));
    }
}

TEST_F(PortWindowTest, RectConversionsConvertBothCornersAndNormalise) {
    HWND window = Framed();
    struct Case {
        const char* label;
        bool (*convert)(HWND, PortRect*);
        PortRect from;
        PortRect to;
    };
    // Both corners are shifted first and then ordered. Screen (200, 100, 100, 50) less the window
    // origin gives (100, 50, 0, 0), which comes back as (0, 0, 100, 50). An empty rectangle stays
    // empty.
    const Case cases[] = {
        {"client to screen", ClientRectToScreen, {0, 0, 10, 10}, {104, 73, 114, 83}},
        {"screen to client", ScreenRectToClient, {0, 0, 200, 100}, {-104, -73, 96, 27}},
        {"window to screen", WindowRectToScreen, {0, 0, 5, 5}, {100, 50, 105, 55}},
        {"screen to window, crossed corners", ScreenRectToWindow, {200, 100, 100, 50}, {0, 0, 100, 50}},
        {"client to window", ClientRectToWindow, {0, 0, 10, 10}, {4, 23, 14, 33}},
        {"client to screen, crossed corners", ClientRectToScreen, {10, 10, 0, 0}, {104, 73, 114, 83}},
        {"screen to client, empty", ScreenRectToClient, {104, 73, 104, 73}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PortRect r = c.from;
        ASSERT_TRUE(c.convert(window, &r));
        EXPECT_EQ(r, c.to);
        EXPECT_FALSE(c.convert(nullptr, &r));
        EXPECT_FALSE(c.convert(window, nullptr));
    }
}

TEST_F(PortWindowTest, CenterWindowOverAnotherWindowAndOverTheScreen) {
    HWND wide = Make(WS_POPUP, 0, 0, 200, 100);
    // The odd sizes pin the rounding: each half is truncated by itself, so x is 100 - 50 = 50,
    // whereas (200 - 101) / 2 would give 49. Likewise y is 25 and not 24.
    HWND small = Make(WS_POPUP, 7, 9, 101, 51);
    ASSERT_TRUE(CenterWindow(small, wide));
    // x = 0 + 200 / 2 - 101 / 2 = 100 - 50; y = 0 + 100 / 2 - 51 / 2 = 50 - 25.
    EXPECT_EQ(Outer(small), (PortRect{50, 25, 151, 76}));
    // A null second window selects the screen as the area to centre in, while a null first window
    // is an error.
    ASSERT_TRUE(CenterWindow(small, nullptr));
    // The 1024 x 768 screen: x = 512 - 50, y = 384 - 25.
    EXPECT_EQ(Outer(small), (PortRect{462, 359, 563, 410}));
    EXPECT_FALSE(CenterWindow(nullptr, wide));
}

TEST_F(PortWindowTest, SetWindowClientSizeAddsTheFrameOfTheStyleAndMenu) {
    // A made-up handle: these cases only need it to be non-null, so that the window counts as
    // having a menu.
    const HMENU menu = reinterpret_cast<HMENU>(intptr_t{0x10});
    struct Case {
        const char* label;
        uint32_t style;
        HMENU menu;
        int32_t width, height;  // outer size for a 100 x 50 client area
    };
    // A thick frame adds 4 on each side, a thin one 1, and a caption or a menu adds 19 to the
    // height. With all of them the height is 50 + 8 + 19 + 19 = 96, and the width is 100 + 8 =
    // 108.
    const Case cases[] = {
        {"thick frame", WS_POPUP | WS_THICKFRAME, nullptr, 108, 58},
        {"caption (thin frame)", WS_POPUP | WS_CAPTION, nullptr, 102, 71},
        {"thick frame and caption", WS_OVERLAPPEDWINDOW, nullptr, 108, 77},
        {"menu, no frame", WS_POPUP, menu, 100, 69},
        {"thick frame, caption and menu", WS_OVERLAPPEDWINDOW, menu, 108, 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The starting size of 500 x 500 must leave no trace in the result, while the position
        // (30, 40) must be kept.
        HWND window = Make(c.style, 30, 40, 500, 500, c.menu);
        ASSERT_TRUE(SetWindowClientSize(window, 100, 50));
        EXPECT_EQ(Outer(window), (PortRect{30, 40, 30 + c.width, 40 + c.height}));
        EXPECT_TRUE(Facts(window).updateErase) << "the window is repainted";
    }
    EXPECT_FALSE(SetWindowClientSize(nullptr, 100, 50));
}

TEST_F(PortWindowTest, FrameInsetsAndBounds) {
    HWND window = Framed();
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(GetWindowFrameInsets(window, &left, &top, &right, &bottom));
    EXPECT_EQ(left, 4);
    // The top inset is the frame and the caption together, 4 + 19.
    EXPECT_EQ(top, 23);
    EXPECT_EQ(right, 4);
    EXPECT_EQ(bottom, 4);
    EXPECT_FALSE(GetWindowFrameInsets(window, &left, nullptr, &right, &bottom));

    PortRect r;
    // With true the outer rectangle comes back in client coordinates: it starts at (-4, -23) and
    // ends at (300 - 4, 200 - 23) = (296, 177). With false it is the client area itself, starting
    // at (0, 0).
    ASSERT_TRUE(GetWindowBounds(window, true, &r));
    EXPECT_EQ(r, (PortRect{-4, -23, 296, 177}));
    ASSERT_TRUE(GetWindowBounds(window, false, &r));
    EXPECT_EQ(r, (PortRect{0, 0, 292, 173}));
    EXPECT_FALSE(GetWindowBounds(nullptr, true, &r));
}

TEST_F(PortWindowTest, MovingKeepsOrSetsTheSize) {
    HWND window = Framed();
    // The target is partly off the 1024 x 768 screen, to the left and below, and must not be
    // clamped. The 300 x 200 size is kept, giving right 280 and bottom 800.
    const PortPoint to{-20, 600};
    ASSERT_TRUE(MoveWindowTo(window, &to));
    EXPECT_EQ(Outer(window), (PortRect{-20, 600, 280, 800}));
    // The last two values are edges, not a size: the window becomes 10 x 20.
    const PortRect rect{1, 2, 11, 22};
    ASSERT_TRUE(SetWindowRect(window, &rect));
    EXPECT_EQ(Outer(window), rect);
    EXPECT_FALSE(MoveWindowTo(window, nullptr));
    EXPECT_FALSE(SetWindowRect(nullptr, &rect));
}

TEST_F(PortWindowTest, BeginWindowDragStartsTheCaptionDragOnlyWithThePrimaryButtonDown) {
    HWND window = Framed();
    struct Case {
        const char* label;
        bool buttonDown;
        const PortPoint* point;
        bool dragged;
        LPARAM packed;
    };
    const PortPoint at{7, 9};
    const PortPoint negative{-1, -2};
    // The expected value holds y in the high 16 bits and x in the low 16. For (-1, -2) that is
    // 0xFFFE and 0xFFFF, and the result is not sign-extended into the upper half of a 64-bit
    // LPARAM.
    const Case cases[] = {
        {"a point", true, &at, true, (9 << 16) | 7},
        {"negative coordinates keep 16 bits each", true, &negative, true, LPARAM{0xFFFEFFFF}},
        {"the cursor", true, nullptr, true, (40 << 16) | 30},
        {"button up", false, &at, false, 0},
    };
    // Must precede the loop: the case with a null point takes its coordinates from the cursor.
    ASSERT_TRUE(SetCursorPos(30, 40));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32SetKeyDown(VK_LBUTTON, c.buttonDown);
        PortRect client;
        // The call succeeds and fills the client rectangle even with the button up; only the drag
        // message depends on the button. The rectangle is in screen coordinates: 104 + 292 = 396
        // and 73 + 173 = 246.
        ASSERT_TRUE(BeginWindowDrag(window, c.point, &client));
        EXPECT_EQ(client, (PortRect{104, 73, 396, 246}));
        // Taking the calls also empties the record, which is why each case can expect exactly one.
        const std::vector<Win32DefaultCall> calls = Win32TakeDefaultCalls();
        if (!c.dragged) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].message, WM_NCLBUTTONDOWN);
        EXPECT_EQ(calls[0].first, WPARAM{HTCAPTION});
        EXPECT_EQ(calls[0].second, c.packed);
    }
    Win32SetKeyDown(VK_LBUTTON, true);
    EXPECT_TRUE(BeginWindowDrag(window, nullptr, nullptr));
    EXPECT_FALSE(BeginWindowDrag(nullptr, &at, nullptr));
    // Of the two calls above only the first sent a message, so the output rectangle is optional
    // and a null window starts no drag.
    EXPECT_EQ(Win32TakeDefaultCalls().size(), 1u);
}

TEST_F(PortWindowTest, StateOperationsMakeTheirPlatformCalls) {
    HWND window = Make(WS_POPUP, 0, 0, 50, 50);
    struct Case {
        const char* label;
        bool (*operation)(HWND);
        std::function<bool(const Win32WindowFacts&)> check;
    };
    // The order matters, because all cases act on one window that starts hidden: hide follows
    // show, restore follows minimize and enable follows disable, so each has a state to undo. The
    // numbers are the Win32 show commands, and 0x43 combines SWP_NOSIZE, SWP_NOMOVE and
    // SWP_SHOWWINDOW.
    const Case cases[] = {
        {"show", ShowPortWindow, [](const auto& f) { return f.lastShowCommand == 5 && f.visible; }},
        {"hide", HidePortWindow, [](const auto& f) { return f.lastShowCommand == 0 && !f.visible; }},
        {"maximize", MaximizePortWindow, [](const auto& f) { return f.lastShowCommand == 3; }},
        {"minimize", MinimizePortWindow, [](const auto& f) { return f.lastShowCommand == 6 && f.iconic; }},
        {"restore", RestorePortWindow, [](const auto& f) { return f.lastShowCommand == 9 && !f.iconic; }},
        {"disable", DisablePortWindow, [](const auto& f) { return (f.style & WS_DISABLED) != 0; }},
        {"enable", EnablePortWindow, [](const auto& f) { return (f.style & WS_DISABLED) == 0; }},
        {"topmost", SetWindowTopmost,
         [](const auto& f) { return f.lastInsertAfter == HWND_TOPMOST && f.lastPositionFlags == 0x43; }},
        {"not topmost", ClearWindowTopmost,
         [](const auto& f) { return f.lastInsertAfter == HWND_NOTOPMOST && f.lastPositionFlags == 0x43; }},
        {"update", UpdatePortWindow, [](const auto& f) { return f.updateCalls == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(c.operation(window));
        // The facts are read after the operation and before the null call, so the check sees the
        // effect of this case alone.
        EXPECT_TRUE(c.check(Facts(window)));
        EXPECT_FALSE(c.operation(nullptr));
    }
    EXPECT_TRUE(FocusPortWindow(window));
    EXPECT_EQ(GetFocus(), window);
    EXPECT_FALSE(FocusPortWindow(nullptr));
    EXPECT_EQ(GetFocus(), window) << "a null window changes nothing";
    EXPECT_TRUE(BringPortWindowToFront(window));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_FALSE(BringPortWindowToFront(nullptr));

    EXPECT_TRUE(IsPortWindow(window));
    EXPECT_TRUE(IsPortWindowEnabled(window));
    HidePortWindow(window);
    EXPECT_FALSE(IsPortWindowVisible(window));
    ShowPortWindow(window);
    EXPECT_TRUE(IsPortWindowVisible(window));
    DisablePortWindow(window);
    EXPECT_FALSE(IsPortWindowEnabled(window));
    EXPECT_FALSE(IsPortWindow(nullptr));
    EXPECT_FALSE(IsPortWindowEnabled(nullptr));
    EXPECT_FALSE(IsPortWindowVisible(nullptr));
    EXPECT_FALSE(PortWindowStubQuery());
}

TEST_F(PortWindowTest, IconFontAndInstanceAreHandedToTheWindow) {
    // A handle above 32 bits: the instance must come back whole.
    const auto instance = reinterpret_cast<HINSTANCE>(uintptr_t{0x123456789A0});
    HWND window = Make(WS_POPUP, 0, 0, 50, 50, nullptr, instance);
    const auto icon = reinterpret_cast<HICON>(uintptr_t{0x4000});
    // Only the address of this local matters; the window is expected to hold it as its font value.
    int fontRecord = 0;
    // The null attempts come before any icon is set, so the empty big icon below shows that
    // nothing was stored.
    EXPECT_FALSE(SetPortWindowIcon(window, nullptr));
    EXPECT_FALSE(SetPortWindowFont(window, nullptr));
    EXPECT_EQ(Facts(window).bigIcon, nullptr);
    ASSERT_TRUE(SetPortWindowIcon(window, icon));
    ASSERT_TRUE(SetPortWindowFont(window, &fontRecord));
    const Win32WindowFacts facts = Facts(window);
    // One call sets both the big and the small icon.
    EXPECT_EQ(facts.bigIcon, icon);
    EXPECT_EQ(facts.smallIcon, icon);
    EXPECT_EQ(facts.font, reinterpret_cast<WPARAM>(&fontRecord));
    EXPECT_TRUE(facts.fontRedraw);
    EXPECT_FALSE(SetPortWindowIcon(nullptr, icon));
    EXPECT_EQ(GetWindowInstance(window), instance);
    EXPECT_EQ(GetWindowInstance(nullptr), nullptr);
}

TEST_F(PortWindowTest, WindowTextsReadAtMostTheBufferAndCopyAtMost255Characters) {
    HWND window = Make(WS_POPUP, 0, 0, 50, 50);
    HWND other = Make(WS_POPUP, 0, 0, 50, 50);
    ASSERT_TRUE(SetPortWindowText(window, "Hello"));
    // Room for the longest read below, 7 characters, plus the terminator. The length passed to the
    // helper does not count that terminator.
    char buffer[8];
    // Filled with a visible character so that an empty string afterwards proves the helper wrote
    // the terminator, even though it returned false.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(GetPortWindowText(window, buffer, 0)) << "length 0 reads nothing";
    EXPECT_STREQ(buffer, "");
    ASSERT_TRUE(GetPortWindowText(window, buffer, 3));
    EXPECT_STREQ(buffer, "Hel") << "three characters and a NUL";
    ASSERT_TRUE(GetPortWindowText(window, buffer, 7));
    EXPECT_STREQ(buffer, "Hello");
    ASSERT_TRUE(SetPortWindowText(window, ""));
    std::memset(buffer, 'x', sizeof buffer);
    // False therefore does not always mean a bad argument: an empty title gives the same result,
    // with the buffer still terminated.
    EXPECT_FALSE(GetPortWindowText(window, buffer, 7)) << "an empty title reads nothing";
    EXPECT_STREQ(buffer, "");

    // Longer than the 255 characters that a copy carries, so the other window ends up with a
    // shortened title.
    const std::string longTitle(300, 'a');
    ASSERT_TRUE(SetPortWindowText(window, longTitle.c_str()));
    ASSERT_TRUE(CopyWindowText(window, other));
    EXPECT_EQ(Facts(other).title, std::string(255, 'a'));
    ASSERT_TRUE(SetPortWindowText(window, ""));
    EXPECT_FALSE(CopyWindowText(window, other));
    EXPECT_EQ(Facts(other).title, std::string(255, 'a')) << "nothing read, nothing copied";

    EXPECT_FALSE(GetPortWindowText(nullptr, buffer, 7));
    EXPECT_FALSE(GetPortWindowText(window, nullptr, 7));
    EXPECT_FALSE(SetPortWindowText(nullptr, "x"));
    EXPECT_FALSE(CopyWindowText(nullptr, other));
    EXPECT_FALSE(CopyWindowText(window, nullptr));
}

TEST_F(PortWindowTest, TimersAreKeptAndKilled) {
    HWND window = Make(WS_POPUP, 0, 0, 50, 50);
    gTimerCalls.clear();
    ASSERT_TRUE(SetPortTimer(window, 7, 250, TimerProc));
    uint32_t milliseconds = 0;
    ASSERT_TRUE(Win32FindTimer(window, 7, &milliseconds, nullptr));
    EXPECT_EQ(milliseconds, 250u);
    EXPECT_TRUE(gTimerCalls.empty()) << "a timer fires only when a test says";
    ASSERT_TRUE(Win32FireTimer(window, 7));
    // The braces make a vector with the single element 7, not one of seven zeros. The callback has
    // already run when the fire call returns.
    EXPECT_EQ(gTimerCalls, std::vector<uintptr_t>{7});
    EXPECT_TRUE(KillPortTimer(window, 7));
    // The first kill removed the timer, so a second one finds nothing and reports false.
    EXPECT_FALSE(KillPortTimer(window, 7));
    EXPECT_FALSE(SetPortTimer(nullptr, 7, 250, TimerProc));
    EXPECT_FALSE(KillPortTimer(nullptr, 7));
    // The handle variable keeps its non-null value, so the next call covers a dead window and not
    // the null check above.
    DestroyWindow(window);
    EXPECT_FALSE(SetPortTimer(window, 8, 250, TimerProc)) << "a destroyed window gets no timer id";
}

TEST_F(PortWindowTest, ValidationAndInvalidationOfTheClientArea) {
    // Without a frame or caption the client area is the full 100 x 80, which is the limit for the
    // clipping below.
    HWND window = Make(WS_POPUP, 0, 0, 100, 80);
    const PortRect part{10, 10, 30, 20};
    ASSERT_TRUE(InvalidatePortRect(window, &part));
    Win32WindowFacts facts = Facts(window);
    EXPECT_EQ((PortRect{facts.update.left, facts.update.top, facts.update.right, facts.update.bottom}), part);
    EXPECT_TRUE(facts.updateErase);
    ASSERT_TRUE(ValidatePortRect(window, &part));
    // Validating exactly the invalid part leaves an empty update rectangle, whose right edge reads
    // 0.
    EXPECT_EQ(Facts(window).update.right, 0);
    const PortRect beyond{90, 70, 500, 500};
    ASSERT_TRUE(InvalidatePortRect(window, &beyond));
    facts = Facts(window);
    EXPECT_EQ((PortRect{facts.update.left, facts.update.top, facts.update.right, facts.update.bottom}),
              (PortRect{90, 70, 100, 80}))
        << "clipped to the client area";
    ASSERT_TRUE(ValidateClientArea(window));
    EXPECT_EQ(Facts(window).update.right, 0);
    EXPECT_FALSE(Facts(window).updateErase);
    EXPECT_FALSE(InvalidatePortRect(window, nullptr));
    EXPECT_FALSE(ValidatePortRect(nullptr, &part));
    EXPECT_FALSE(ValidateClientArea(nullptr));
}

TEST_F(PortWindowTest, WindowFromPointFindsTheNewestVisibleTopLevelWindow) {
    // This window and the next overlap from 50 to 100 on both axes, so (60, 60) lies in both and
    // the newer one must win.
    HWND back = Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND front = Make(WS_POPUP | WS_VISIBLE, 50, 50, 100, 100);
    // It is also the newest window and covers all the points below, so a lookup that ignored
    // visibility would return it each time.
    Make(WS_POPUP, 0, 0, 500, 500);  // hidden: never found
    const PortPoint inBoth{60, 60};
    const PortPoint inBack{10, 10};
    // The front window spans x from 50 up to but not including 150, and the back one ends at 100,
    // so neither contains this point.
    const PortPoint rightEdge{150, 60};
    EXPECT_EQ(PortWindowFromPoint(&inBoth), front);
    EXPECT_EQ(PortWindowFromPoint(&inBack), back);
    EXPECT_EQ(PortWindowFromPoint(&rightEdge), nullptr) << "the right edge lies outside";
    EXPECT_EQ(PortWindowFromPoint(nullptr), nullptr);
}

}  // namespace
