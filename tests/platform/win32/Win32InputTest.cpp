/*
 * Checks the emulated keyboard state, the cursor and the US key layout. Win32SetKeyDown,
 * Win32MarkKeyPressed and Win32SetKeyToggled take the place of a keyboard, and the tests read the
 * result through the ordinary Win32 calls. Order matters, because GetAsyncKeyState clears the
 * press it reports.
 */
#include "platform/win32/Win32Input.h"

#include <gtest/gtest.h>

#include "platform/win32/Win32InputTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32InputTest = Win32UserTest;

TEST_F(Win32InputTest, NothingIsPressedUntilATestSaysSo) {
    for (int32_t key = 0; key < kWin32VirtualKeyCount; ++key) {
        EXPECT_EQ(GetAsyncKeyState(key), 0) << key;
        EXPECT_EQ(GetKeyState(key), 0) << key;
    }
    // The codes just below and just above the valid range answer 0 as well.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(kWin32VirtualKeyCount), 0);
}

TEST_F(Win32InputTest, AsyncStateReportsAPressOnce) {
    Win32SetKeyDown(VK_MENU, true);
    // Bit 15 means the key is down now, and bit 0 that it was pressed since the last call. The
    // cast is needed because the returned value is signed and negative when bit 15 is set.
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_MENU)), 0x8001) << "down, and pressed since last asked";
    EXPECT_EQ(static_cast<uint16_t>(GetAsyncKeyState(VK_MENU)), 0x8000) << "the press was reported";
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    Win32SetKeyDown(VK_MENU, false);
    Win32MarkKeyPressed(VK_ESCAPE);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1) << "pressed and released since last asked";
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
    // The low bit means different things in the two calls: a toggle in GetKeyState, a recent press
    // in GetAsyncKeyState.
    Win32SetKeyToggled(VK_CAPITAL, true);
    EXPECT_EQ(GetKeyState(VK_CAPITAL), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_CAPITAL), 0) << "a toggle is not a press";
}

TEST_F(Win32InputTest, CursorStaysOnTheScreen) {
    POINT point;
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 0);
    struct Case {
        int32_t x, y, expectedX, expectedY;
    };
    // The expected values are those of a 1024 x 768 screen. Each axis is clamped separately: -5
    // becomes 0, 5000 becomes 767 and 2000 becomes 1023.
    const Case cases[] = {{10, 20, 10, 20}, {-5, 5000, 0, 767}, {2000, -1, 1023, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        SetCursorPos(c.x, c.y);
        GetCursorPos(&point);
        EXPECT_EQ(point.x, c.expectedX);
        EXPECT_EQ(point.y, c.expectedY);
    }
    EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(Win32InputTest, CursorDisplayCountAndSystemCursors) {
    // The count starts at 0, and each call returns it after the change.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_EQ(Win32CursorDisplayCount(), -1);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    EXPECT_EQ(LoadCursorA(nullptr, "Arrow"), nullptr) << "named cursors belong to a module";
    EXPECT_EQ(LoadCursorA(nullptr, MakeIntResource(1)), nullptr);
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_EQ(SetCursor(nullptr), arrow);
}

}  // namespace

namespace {

TEST_F(Win32InputTest, UsLayoutMapsCharactersAndKeys) {
    struct Case {
        const char* label;
        char character;
        int16_t scan;     // VkKeyScanA
        uint32_t mapped;  // MapVirtualKeyA of the key's low byte
    };
    // The low byte of scan is the virtual key and 0x100 means shift, so 'Q' is 0x100 + 0x51.
    // Mapping the low byte back gives the unshifted character: ':' scans as 0x1BA, and 0xBA maps
    // to ';'. Letters map to capitals either way.
    const Case cases[] = {
        {"lower letter", 'a', 0x41, 'A'},
        {"last letter", 'z', 0x5A, 'Z'},
        {"upper letter needs shift", 'Q', 0x151, 'Q'},
        {"digit", '0', 0x30, '0'},
        {"digit nine", '9', 0x39, '9'},
        {"shifted digit", '!', 0x131, '1'},
        {"space", ' ', 0x20, ' '},
        {"semicolon", ';', 0xBA, ';'},
        {"colon", ':', 0x1BA, ';'},
        {"minus", '-', 0xBD, '-'},
        {"backslash", '\\', 0xDC, '\\'},
        {"quote", '"', 0x1DE, '\''},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VkKeyScanA(c.character), c.scan) << c.label;
        EXPECT_EQ(MapVirtualKeyA(static_cast<uint32_t>(c.scan & 0xFF), MAPVK_VK_TO_CHAR), c.mapped) << c.label;
    }
    EXPECT_EQ(VkKeyScanA('\x80'), -1) << "no key gives it";
    EXPECT_EQ(VkKeyScanA('\0'), -1);
    EXPECT_EQ(MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_CHAR), 0u) << "a key without a character";
    EXPECT_EQ(MapVirtualKeyA(0x41, 0), 0u) << "scan-code modes are not kept";
    // This is 'A' with the shift flag still attached, so callers must mask a VkKeyScanA result
    // before mapping it.
    EXPECT_EQ(MapVirtualKeyA(0x141, MAPVK_VK_TO_CHAR), 0u) << "not a virtual key";
}

}  // namespace
