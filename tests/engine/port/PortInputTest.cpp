#include "engine/port/PortInput.h"

#include <gtest/gtest.h>

#include "engine/port/PortEnvironment.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

using PortInputTest = PortPlatformTest;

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
        Win32SetKeyToggled(c.key, true);
        EXPECT_EQ(c.query(), 1);
    }
}

TEST_F(PortInputTest, MouseButtonsFollowTheSwapSetting) {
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
    HWND window = CreateWindowExA(0, "Plain", "", WS_POPUP, 100, 200, 300, 300, nullptr, nullptr, nullptr, nullptr);
    const PortPoint target{10, 20};
    ASSERT_TRUE(SetMousePosition(window, &target));
    PortPoint point;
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
    ShowPortCursor();
    ASSERT_TRUE(PortEnvironmentStartup(0, 0));
    // With one, only changes of its flag count.
    const Step kept[] = {{"show while shown", true, 0},
                         {"hide", false, -1},
                         {"hide twice", false, -1},
                         {"one show shows it again", true, 0},
                         {"show again", true, 0}};
    for (const Step& s : kept) {
        SCOPED_TRACE(s.label);
        s.show ? ShowPortCursor() : HidePortCursor();
        EXPECT_EQ(Win32CursorDisplayCount(), s.count);
    }
    PortEnvironmentShutdown();

    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(SetPortCursor(arrow), nullptr);
    EXPECT_EQ(SetPortCursor(nullptr), arrow);
}

}  // namespace
