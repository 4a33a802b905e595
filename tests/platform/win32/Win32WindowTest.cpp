/*
 * Tests the window layer without a real desktop: classes, window creation and destruction,
 * geometry, message queue, timers, focus and window text. The fixture resets process state and
 * registers one class, "TestClass", whose procedure records what it receives, so tests can check
 * which messages arrived and in what order. Sent messages, including those from creation and
 * destruction, reach that procedure at once, while posted ones wait in a queue that tests inspect
 * by peeking or by taking them all. Functions such as Win32FailWindowCreations arm a failure for
 * the next call to use up.
 */
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32WindowTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

// Records the messages a test window receives.
std::vector<std::pair<HWND, uint32_t>> gReceived;
// What RecordingProc returns for WM_CREATE. A test sets -1 to refuse creation; SetUp puts it back
// to 0, which accepts.
LRESULT gCreateAnswer = 0;

// Window procedure of the test class. It answers 42 to WM_USER, a value no other path returns, so
// a test can tell that SendMessageA brought back the procedure's own result.
LRESULT RecordingProc(HWND window, uint32_t message, WPARAM, LPARAM second) {
    gReceived.emplace_back(window, message);
    if (message == WM_CREATE) {
        EXPECT_NE(second, 0) << "WM_CREATE carries the creation record";
        return gCreateAnswer;
    }
    return message == WM_USER ? 42 : 0;
}

// Base fixture for the window tests. The base SetUp has to run first: it resets process state,
// which also frees the class name, and a class registered before it would be lost.
class Win32WindowTest : public Win32UserTest {
protected:
    void SetUp() override {
        Win32UserTest::SetUp();
        // These two variables belong to the test file, not to process state, so the base reset
        // does not touch them.
        gReceived.clear();
        gCreateAnswer = 0;
        WNDCLASSA windowClass;
        windowClass.lpfnWndProc = RecordingProc;
        windowClass.lpszClassName = "TestClass";
        // Registration fails for a name already taken, so this also shows that the reset before
        // each test dropped the class of the previous one.
        ASSERT_NE(RegisterClassA(&windowClass), 0);
    }

    // Creates a window of the test class. Without a parent it is a top-level window, and WS_CHILD
    // then fails with null; with a parent, WS_CHILD makes a child and WS_POPUP an owned top-level
    // window.
    HWND Create(uint32_t style, int x, int y, int w, int h, HWND parent = nullptr, const char* title = "t") {
        return CreateWindowExA(0, "TestClass", title, style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
};

TEST_F(Win32WindowTest, MessageQueueRefusesSizesAboveTheLimit) {
    EXPECT_TRUE(SetMessageQueue(256));
    EXPECT_EQ(Win32MessageQueueSize(), 256);
    Win32SetMessageQueueLimit(100);
    EXPECT_FALSE(SetMessageQueue(101));
    EXPECT_TRUE(SetMessageQueue(100));
    EXPECT_FALSE(SetMessageQueue(0));
    // Refused sizes leave the last accepted one in force: neither 101, over the limit, nor 0
    // replaced the 100. The limit itself is allowed.
    EXPECT_EQ(Win32MessageQueueSize(), 100);
}

TEST_F(Win32WindowTest, ClassesRegisterOnceIgnoringCase) {
    WNDCLASSA again;
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "testclass";
    EXPECT_EQ(RegisterClassA(&again), 0) << "the name is taken, whatever its case";
    again.lpszClassName = "Other";
    again.lpfnWndProc = nullptr;
    EXPECT_EQ(RegisterClassA(&again), 0) << "a class needs a procedure";
    again.lpfnWndProc = RecordingProc;
    // Arms one failure. The next registration uses it up although its class is valid, and the same
    // call then succeeds.
    Win32FailClassRegistrations(1);
    EXPECT_EQ(RegisterClassA(&again), 0);
    EXPECT_NE(RegisterClassA(&again), 0);
    ASSERT_NE(Win32FindWindowClass("OTHER"), nullptr);
    // Lookup ignores case, but the stored name keeps the spelling it was registered with.
    EXPECT_STREQ(Win32FindWindowClass("other")->lpszClassName, "Other");
    EXPECT_NE(Win32FindWindowClass(kMdiClientClass), nullptr) << "predefined";
}

TEST_F(Win32WindowTest, ClientAreaIsTheWindowLessItsFrame) {
    struct Case {
        const char* label;
        uint32_t style;
        RECT client;
    };
    // 400 x 300 windows; thick frame 4, border 1, caption 19.
    const Case cases[] = {
        {"plain popup", WS_POPUP, {0, 0, 400, 300}},
        {"border", WS_POPUP | WS_BORDER, {0, 0, 398, 298}},
        {"caption (border and dialog frame)", WS_CAPTION, {0, 0, 398, 279}},
        {"overlapped window", WS_OVERLAPPEDWINDOW, {0, 0, 392, 273}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HWND window = Create(c.style, 10, 20, 400, 300);
        ASSERT_NE(window, nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        // For the overlapped window the thick frame takes 4 on each side, 400 - 8 = 392 wide, and
        // the caption takes 19 more from the height, 300 - 8 - 19 = 273. With a caption alone the
        // 1-wide border gives 398 and 300 - 2 - 19 = 279.
        EXPECT_EQ(client.right, c.client.right);
        EXPECT_EQ(client.bottom, c.client.bottom);
        RECT outer;
        ASSERT_TRUE(GetWindowRect(window, &outer));
        EXPECT_EQ(outer.left, 10);
        // Window rectangles are in screen coordinates with exclusive ends: 20 + 300 = 320.
        EXPECT_EQ(outer.bottom, 320);
    }
}

TEST_F(Win32WindowTest, ChildCoordinatesAreRelativeToTheParentClientArea) {
    HWND frame = Create(WS_OVERLAPPEDWINDOW, 100, 50, 400, 300);
    HWND child = Create(WS_CHILD, 10, 5, 50, 40, frame);
    ASSERT_NE(child, nullptr);
    POINT point{1, 2};
    ASSERT_TRUE(ClientToScreen(child, &point));
    // Frame client origin: (100 + 4, 50 + 4 + 19); child origin 10, 5 further.
    EXPECT_EQ(point.x, 115);
    // 50 + 4 + 19 gives the frame's client top of 73, then 5 for the child and 2 for the point.
    // The child has no frame, so its client origin is its window origin.
    EXPECT_EQ(point.y, 80);
    ASSERT_TRUE(ScreenToClient(child, &point));
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
    RECT outer;
    ASSERT_TRUE(GetWindowRect(child, &outer));
    // The same sum without the point: 104 + 10 = 114 across and 73 + 5 = 78 down.
    EXPECT_EQ(outer.left, 114);
    EXPECT_EQ(outer.top, 78);
    EXPECT_EQ(Create(WS_CHILD, 0, 0, 1, 1), nullptr) << "a child needs a parent";
}

TEST_F(Win32WindowTest, DestroyingAWindowDestroysItsChildrenAfterIt) {
    HWND frame = Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    HWND child = Create(WS_CHILD, 0, 0, 10, 10, frame);
    HWND grandchild = Create(WS_CHILD, 0, 0, 5, 5, child);
    HWND other = Create(WS_POPUP, 0, 0, 5, 5);
    // Drops the messages recorded while the windows were created, so the list below holds those of
    // the destruction alone.
    gReceived.clear();
    ASSERT_TRUE(DestroyWindow(frame));
    const std::vector<std::pair<HWND, uint32_t>> expected = {
        {frame, WM_DESTROY}, {child, WM_DESTROY}, {grandchild, WM_DESTROY}};
    // Parents come before their children, so a procedure handling WM_DESTROY can still expect its
    // child windows to exist.
    EXPECT_EQ(gReceived, expected);
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_TRUE(IsWindow(other));
    EXPECT_FALSE(DestroyWindow(frame)) << "already gone";
    EXPECT_FALSE(DestroyWindow(GetDesktopWindow()));
    // The unrelated popup remains; the desktop window is not counted.
    EXPECT_EQ(Win32WindowCount(), 1);
}

TEST_F(Win32WindowTest, CreationCanBeRefusedByTheProcedureOrATest) {
    // The procedure's answer of -1 to WM_CREATE makes creation fail, and the half-made window has
    // to be removed again, as the count of 0 shows.
    gCreateAnswer = -1;
    EXPECT_EQ(Create(WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(Win32WindowCount(), 0);
    gCreateAnswer = 0;
    // Armed for one creation: the first attempt fails, the second goes through.
    Win32FailWindowCreations(1);
    EXPECT_EQ(Create(WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_NE(Create(WS_POPUP, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(Win32WindowTest, FindWindowSeesTopLevelWindowsOnly) {
    HWND frame = Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, "Frame");
    Create(WS_CHILD, 0, 0, 10, 10, frame, "Child");
    // A null argument matches anything. The child has the same class, yet the search by class
    // returns its top-level frame.
    EXPECT_EQ(FindWindowA("testclass", nullptr), frame);
    EXPECT_EQ(FindWindowA(nullptr, "Frame"), frame);
    EXPECT_EQ(FindWindowA(nullptr, "Child"), nullptr);
    EXPECT_EQ(FindWindowA("TestClass", "frame"), nullptr) << "titles match exactly";
}

TEST_F(Win32WindowTest, GetDlgItemFindsADirectChildByItsId) {
    // For a child window the menu parameter of CreateWindowExA carries its id, so the number is
    // passed as a handle.
    auto id = [](intptr_t value) { return reinterpret_cast<HMENU>(value); };
    HWND dialog = Create(WS_POPUP, 0, 0, 100, 100, nullptr, "Dialog");
    HWND edit = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 10, 10, dialog, id(1002), nullptr, nullptr);
    HWND group = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 50, 50, dialog, id(7), nullptr, nullptr);
    HWND inner = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 5, 5, group, id(1003), nullptr, nullptr);
    // Shares id 1002 with edit, to show which one a lookup picks and what happens once the first
    // is gone.
    HWND twin = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 10, 10, dialog, id(1002), nullptr, nullptr);
    ASSERT_TRUE(edit && group && inner && twin);

    const struct {
        const char* label;
        HWND dialog;
        int32_t id;
        HWND expected;
    } cases[] = {
        {"a child of the dialog", dialog, 1002, edit},  // the first made of two with the id
        {"another child", dialog, 7, group},
        {"a grandchild is not an item", dialog, 1003, nullptr},
        {"the grandchild in its own parent", group, 1003, inner},
        {"no child has the id", dialog, 99, nullptr},
        {"a null dialog", nullptr, 1002, nullptr},
    };
    // The lookup goes one level deep and in creation order: inner is found through group but not
    // through dialog.
    for (const auto& c : cases) EXPECT_EQ(GetDlgItem(c.dialog, c.id), c.expected) << c.label;

    ASSERT_TRUE(DestroyWindow(edit));
    EXPECT_EQ(GetDlgItem(dialog, 1002), twin) << "the other child with the id remains";
    ASSERT_TRUE(DestroyWindow(dialog));
    EXPECT_EQ(GetDlgItem(dialog, 1002), nullptr) << "a destroyed dialog";
}

TEST_F(Win32WindowTest, SentMessagesRunTheProcedurePostedOnesWait) {
    HWND window = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SendMessageA(window, WM_USER, 0, 0), 42);
    // Sending to a null window runs no procedure and gives 0.
    EXPECT_EQ(SendMessageA(nullptr, WM_USER, 0, 0), 0);
    EXPECT_TRUE(PostMessageA(window, WM_USER + 1, 7, 8));
    // A message for no window is accepted and queued like one for a window.
    EXPECT_TRUE(PostMessageA(nullptr, WM_USER + 2, 0, 0));
    DestroyWindow(window);
    EXPECT_FALSE(PostMessageA(window, WM_USER, 0, 0));
    const std::vector<Win32PostedMessage> posted = Win32TakePostedMessages();
    // The message posted before the window was destroyed stays in the queue; the one posted
    // afterwards was refused and never entered it.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].message, WM_USER + 1u);
    EXPECT_EQ(posted[0].first, 7u);
    // Taking the messages empties the queue.
    EXPECT_TRUE(Win32TakePostedMessages().empty());
}

TEST_F(Win32WindowTest, ShowCommandsSetVisibilityAndIconicState) {
    HWND window = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_FALSE(IsWindowVisible(window));
    // ShowWindow returns whether the window was visible before the call, not whether the call
    // worked. The window starts hidden, so this gives false, and the restore below gives true
    // because a minimized window counts as visible.
    EXPECT_FALSE(ShowWindow(window, SW_MINIMIZE));
    EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(ShowWindow(window, SW_RESTORE));
    EXPECT_FALSE(IsIconic(window));
    ShowWindow(window, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(window));
    ASSERT_TRUE(SetWindowPos(window, HWND_TOP, 5, 6, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW));
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, 5);
    // SWP_NOSIZE makes the zero width and height ignored: the window keeps its width of 10, so the
    // right edge is 5 + 10.
    EXPECT_EQ(outer.right, 15);
    EXPECT_TRUE(IsWindowVisible(window));
}

TEST_F(Win32WindowTest, DesktopFollowsTheScreen) {
    Win32SetScreenSize(800, 600);
    RECT desktop;
    // The desktop takes its size from the current screen setting, so resizing the screen needs no
    // window call.
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, 800);
    EXPECT_EQ(desktop.bottom, 600);
}

}  // namespace

namespace {

// Posts four messages whose wParam values 1 to 4 number them in queue order, then checks which one
// each filter finds.
TEST_F(Win32WindowTest, PeekFindsTheOldestMessageOfARangeAndWindow) {
    HWND a = Create(WS_POPUP, 0, 0, 10, 10);
    HWND b = Create(WS_POPUP, 0, 0, 10, 10);
    ASSERT_TRUE(PostMessageA(a, WM_KEYDOWN, 1, 0));
    ASSERT_TRUE(PostMessageA(b, WM_LBUTTONDOWN, 2, 0));
    ASSERT_TRUE(PostMessageA(a, WM_LBUTTONUP, 3, 0));
    ASSERT_TRUE(PostMessageA(nullptr, WM_USER, 4, 0));
    struct Case {
        const char* label;
        HWND window;
        uint32_t first, last;
        bool found;
        WPARAM expectedFirst;
    };
    // A first and last of 0 mean no range, and a null window matches messages for any window as
    // well as those posted to none. With both filters set, a message has to pass both: in the
    // mouse range, window a skips message 2, which is for b, and gets 3.
    const Case cases[] = {
        {"any message", nullptr, 0, 0, true, 1},
        {"mouse range", nullptr, WM_MOUSEMOVE, WM_MOUSELAST, true, 2},
        {"mouse range of window a", a, WM_MOUSEMOVE, WM_MOUSELAST, true, 3},
        {"one number", nullptr, WM_USER, WM_USER, true, 4},
        {"range ends are included", nullptr, WM_LBUTTONUP, WM_LBUTTONUP, true, 3},
        {"empty range", nullptr, WM_CHAR, WM_CHAR, false, 0},
        {"window without messages in range", b, WM_KEYDOWN, WM_KEYLAST, false, 0},
    };
    for (const Case& c : cases) {
        MSG message;
        // PM_NOREMOVE leaves the queue as it was, so each case sees the same four messages.
        EXPECT_EQ(PeekMessageA(&message, c.window, c.first, c.last, PM_NOREMOVE), c.found) << c.label;
        if (c.found) {
            EXPECT_EQ(message.wParam, c.expectedFirst) << c.label;
        }
    }
    // Without a place to put the message the call reports none, even though messages are waiting.
    EXPECT_FALSE(PeekMessageA(nullptr, nullptr, 0, 0, PM_NOREMOVE));
    // Looking removes nothing; PM_REMOVE takes exactly the message found.
    MSG message;
    // The oldest mouse message is number 2, for window b. It leaves from the middle of the queue,
    // and 1, 3 and 4 keep their order.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSELAST, PM_REMOVE));
    EXPECT_EQ(message.hwnd, b);
    EXPECT_EQ(message.message, WM_LBUTTONDOWN);
    const std::vector<Win32PostedMessage> left = Win32TakePostedMessages();
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0].first, 1u);
    EXPECT_EQ(left[1].first, 3u);
    EXPECT_EQ(left[2].first, 4u);
}

TEST_F(Win32WindowTest, ManyMessagesDrainInOrder) {
    constexpr int kCount = 100000;
    // wParam carries the index, so a lost, repeated or reordered message shows up as a mismatch in
    // the loop below.
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(PostMessageA(nullptr, WM_MOUSEMOVE, static_cast<WPARAM>(i), 0));
    MSG message;
    int taken = 0;
    // Ends when no message in the mouse range is left; the count after it catches a loop that
    // stopped early.
    while (PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSELAST, PM_REMOVE)) {
        ASSERT_EQ(message.wParam, static_cast<WPARAM>(taken));
        ++taken;
    }
    EXPECT_EQ(taken, kCount);
}

TEST_F(Win32WindowTest, ClassNameIsCutToTheBuffer) {
    HWND window = Create(WS_POPUP, 0, 0, 10, 10);
    // Filled with x, so the terminator the call writes is what ends the string in the checks
    // below.
    char name[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(GetClassNameA(window, name, sizeof name), 9);
    EXPECT_STREQ(name, "TestClass");
    // The size counts the terminator, so 5 bytes hold 4 characters; the return value is the number
    // of characters copied without it.
    EXPECT_EQ(GetClassNameA(window, name, 5), 4);
    EXPECT_STREQ(name, "Test");
    // One byte has room for the terminator alone, so the name becomes empty and the count is 0.
    EXPECT_EQ(GetClassNameA(window, name, 1), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(GetClassNameA(window, name, 0), 0);
    EXPECT_EQ(GetClassNameA(window, nullptr, 16), 0);
    EXPECT_EQ(GetClassNameA(nullptr, name, 16), 0);
}

}  // namespace

namespace {

TEST_F(Win32WindowTest, WindowWalksOwnersAndStyleWords) {
    HWND frame = Create(WS_OVERLAPPEDWINDOW, 0, 0, 100, 100);
    // The parent passed with WS_POPUP becomes the owner: the window stays top-level and is later
    // found through GW_OWNER, not GW_CHILD.
    HWND owned = Create(WS_POPUP, 0, 0, 10, 10, frame);
    HWND first = Create(WS_CHILD, 0, 0, 10, 10, frame);
    HWND second = Create(WS_CHILD, 0, 0, 10, 10, frame);
    HWND grandchild = Create(WS_CHILD, 0, 0, 5, 5, first);
    EXPECT_EQ(GetWindow(frame, GW_CHILD), first) << "an owned popup is no child";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr) << "the grandchild is not a sibling";
    EXPECT_EQ(GetWindow(first, GW_CHILD), grandchild);
    // Top-level windows are walked as children of the desktop, the first created coming first.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), frame);
    EXPECT_EQ(GetWindow(frame, GW_HWNDNEXT), owned) << "top-level windows are siblings";
    EXPECT_EQ(GetWindow(owned, GW_OWNER), frame);
    EXPECT_EQ(GetWindow(first, GW_OWNER), nullptr);
    EXPECT_EQ(GetParent(first), frame);
    Win32SetWindowOwner(second, owned);
    EXPECT_EQ(GetWindow(second, GW_OWNER), owned);
    EXPECT_EQ(GetWindow(nullptr, GW_CHILD), nullptr);
    // An unknown relation gives null instead of some neighbouring window.
    EXPECT_EQ(GetWindow(frame, 99), nullptr);

    // The words are returned signed, while style constants such as WS_POPUP use the top bit; the
    // cast to unsigned makes the comparison exact.
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(frame, GWL_STYLE)), WS_OVERLAPPEDWINDOW);
    // Setting a word returns its previous value, here the style the window was created with.
    EXPECT_EQ(static_cast<uint32_t>(SetWindowLongA(frame, GWL_STYLE, static_cast<int32_t>(WS_POPUP))),
              WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(frame, GWL_STYLE)), WS_POPUP);
    // Returns the previous extended style, 0 as given by Create; here 0 is a value and not a sign
    // of failure.
    EXPECT_EQ(SetWindowLongA(frame, GWL_EXSTYLE, 0x100), 0);
    EXPECT_EQ(GetWindowLongA(frame, GWL_EXSTYLE), 0x100);
    EXPECT_EQ(GetWindowLongA(frame, -4), 0) << "other words are not kept";
    EXPECT_EQ(GetWindowLongA(nullptr, GWL_STYLE), 0);
}

TEST_F(Win32WindowTest, AdjustWindowRectExAddsTheFrameRuleAndAMenu) {
    struct Case {
        const char* label;
        uint32_t style;
        bool menu;
        RECT adjusted;  // of the client rectangle (0, 0, 100, 50)
    };
    const Case cases[] = {
        {"no frame", WS_POPUP, false, {0, 0, 100, 50}},
        {"thin frame", WS_POPUP | WS_BORDER, false, {-1, -1, 101, 51}},
        {"thick frame and caption", WS_OVERLAPPEDWINDOW, false, {-4, -23, 104, 54}},
        {"menu", WS_POPUP, true, {0, -19, 100, 50}},
    };
    // The thick frame moves each side out by 4 and the caption takes 19 more at the top, so the
    // top becomes -(4 + 19) = -23, while the right and bottom become 104 and 54. A menu adds 19 at
    // the top alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RECT r{0, 0, 100, 50};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, 0));
        EXPECT_EQ(r.left, c.adjusted.left);
        EXPECT_EQ(r.top, c.adjusted.top);
        EXPECT_EQ(r.right, c.adjusted.right);
        EXPECT_EQ(r.bottom, c.adjusted.bottom);
        // The window made from it has that client area (menus aside).
        if (c.menu) continue;
        // Checks the round trip with GetClientRect: the thick-framed case makes a 108 x 77 window,
        // and 108 - 8 = 100 by 77 - 8 - 19 = 50 gives the client size back.
        HWND w = Create(c.style, r.left, r.top, r.right - r.left, r.bottom - r.top);
        RECT client;
        ASSERT_TRUE(GetClientRect(w, &client));
        EXPECT_EQ(client.right, 100);
        EXPECT_EQ(client.bottom, 50);
    }
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, false, 0));
}

// The invalid area is kept as one bounding rectangle, not as an exact region. Invalidating grows
// it to cover both areas, and validating shrinks it only where the rest is still a rectangle.
TEST_F(Win32WindowTest, UpdateRectangleKeepsTheBoundsOfWhatIsInvalid) {
    HWND w = Create(WS_POPUP, 0, 0, 100, 100);
    // Asks for the facts anew on each call, so every check sees the state left by the latest step.
    const auto update = [&] {
        Win32WindowFacts facts;
        EXPECT_TRUE(Win32GetWindowFacts(w, &facts));
        return std::vector<int32_t>{facts.update.left, facts.update.top, facts.update.right, facts.update.bottom};
    };
    const RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    ASSERT_TRUE(InvalidateRect(w, &a, false));
    ASSERT_TRUE(InvalidateRect(w, &b, false));
    EXPECT_EQ(update(), (std::vector<int32_t>{10, 10, 70, 80}));
    // Covers the full height of the invalid area and its left part, from 10 to 30, so what remains
    // is a rectangle again and starts at 30.
    const RECT leftBand{0, 0, 30, 100};
    ASSERT_TRUE(ValidateRect(w, &leftBand));
    EXPECT_EQ(update(), (std::vector<int32_t>{30, 10, 70, 80})) << "a band across it cuts it";
    // Lies wholly inside the invalid area; what remains around it still has the same bounds.
    const RECT middle{40, 40, 45, 45};
    ASSERT_TRUE(ValidateRect(w, &middle));
    EXPECT_EQ(update(), (std::vector<int32_t>{30, 10, 70, 80})) << "a hole keeps the bounds";
    // A null rectangle validates the whole client area, which leaves the update rectangle empty.
    ASSERT_TRUE(ValidateRect(w, nullptr));
    EXPECT_EQ(update(), (std::vector<int32_t>{0, 0, 0, 0}));
    ASSERT_TRUE(MoveWindow(w, 5, 5, 40, 30, true));
    // Update rectangles are in client coordinates, so the new position 5, 5 does not appear in
    // them.
    EXPECT_EQ(update(), (std::vector<int32_t>{0, 0, 40, 30})) << "a repainting move invalidates the client area";
    EXPECT_FALSE(InvalidateRect(nullptr, nullptr, true));
    EXPECT_FALSE(ValidateRect(nullptr, nullptr));
}

TEST_F(Win32WindowTest, TimersWithAndWithoutAWindow) {
    HWND w = Create(WS_POPUP, 0, 0, 10, 10);
    EXPECT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
    // A window and an id together name one timer, so a second call with the same pair changes the
    // interval to 300 instead of adding a timer.
    EXPECT_EQ(SetTimer(w, 5, 300, nullptr), 5u) << "replaced";
    uint32_t milliseconds = 0;
    ASSERT_TRUE(Win32FindTimer(w, 5, &milliseconds, nullptr));
    EXPECT_EQ(milliseconds, 300u);
    gReceived.clear();
    // Firing by hand needs no clock: with no callback set, WM_TIMER reaches the window procedure
    // before the call returns.
    ASSERT_TRUE(Win32FireTimer(w, 5));
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].second, WM_TIMER);
    // Without a window the id passed in is not used as the timer's name; the caller has to keep
    // the returned one to kill the timer.
    const uintptr_t first = SetTimer(nullptr, 5, 100, nullptr);
    const uintptr_t second = SetTimer(nullptr, 5, 100, nullptr);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second) << "timers without a window get new ids";
    EXPECT_TRUE(KillTimer(nullptr, first));
    DestroyWindow(w);
    EXPECT_FALSE(Win32FindTimer(w, 5, nullptr, nullptr)) << "a window's timers go with it";
    // Setting a timer on a destroyed window fails, and 0 is the value that says so.
    EXPECT_EQ(SetTimer(w, 6, 100, nullptr), 0u);
    EXPECT_FALSE(Win32FireTimer(w, 5));
}

TEST_F(Win32WindowTest, EnablingFocusTextsAndWindowFromPoint) {
    HWND w = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, "title");
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w);
    EXPECT_TRUE(IsWindowEnabled(w));
    // Returns whether the window was disabled before the call, so false here means it had been
    // enabled, not that the call failed.
    EXPECT_FALSE(EnableWindow(w, false));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, true)) << "it was disabled";
    // Returns the window that had the focus before, null at the start of the test.
    EXPECT_EQ(SetFocus(w), nullptr);
    EXPECT_EQ(SetFocus(child), w);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), nullptr) << "the focus goes with its window";

    char text[4];
    EXPECT_EQ(GetWindowTextLengthA(w), 5);
    // The 4-byte buffer holds 3 characters and the terminator, so "title" is cut to "tit".
    EXPECT_EQ(GetWindowTextA(w, text, sizeof text), 3);
    EXPECT_STREQ(text, "tit");
    EXPECT_EQ(GetWindowTextA(w, text, 0), 0);
    // A null text is taken as an empty one.
    ASSERT_TRUE(SetWindowTextA(w, nullptr));
    EXPECT_EQ(GetWindowTextLengthA(w), 0);

    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), w) << "top-level windows only";
    // The right edge is exclusive: a window 50 wide at x 0 covers 0 to 49.
    EXPECT_EQ(WindowFromPoint(POINT{50, 10}), nullptr);
    EXPECT_EQ(GetWindowLongA(w, GWL_HINSTANCE), 0);
    EXPECT_EQ(GetMenu(w), nullptr);
}

}  // namespace
