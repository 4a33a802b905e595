/*
 * Checks what the port layer reports about the host: Windows version, dialog colour, frame sizes,
 * string resources and message boxes. The tests set up simulated Win32 facts first and then query
 * the port functions. Version answers are cached in the port state, so a test that needs another
 * version has to call Fresh, which replaces that state before anything is asked.
 */
#include "engine/port/SystemFacts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStateTesting.h"
#include "platform/win32/Win32MessageBoxTesting.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32ScreenTesting.h"
#include "platform/win32/Win32SystemTesting.h"

namespace {

// GetVersion: build in the high word (top bit set off NT), minor, major.
constexpr uint32_t kNT351 = 0x04213303;
// The low byte is the major version 4, the next the minor 0; the high word 0x0565 has its top bit
// clear, which marks NT.
constexpr uint32_t kNT40 = 0x05650004;
// Also major version 4, but the high word 0xC3B6 has its top bit set, so it is not NT.
constexpr uint32_t kWindows95 = 0xC3B60004;
// Major 3, minor 0x0A = 10, top bit set: neither Windows 4 nor NT, the one case that counts as
// old.
constexpr uint32_t kWin32s = 0x80000A03;

class SystemFactsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAllProcessState(); }
    void TearDown() override { ResetAllProcessState(); }
    // Fresh port state too: the version facts are cached there.
    void Fresh(uint32_t version) {
        ResetAllProcessState();
        state_.reset();  // scopes end in the reverse order of their start
        // make_unique builds the new scope before an assignment destroys the old one, so without
        // the reset above the two scopes would overlap.
        state_ = std::make_unique<PortStateScope>();
        // Set after the resets and before any query, because the first query fixes the answer.
        Win32SetVersion(version);
        const int32_t metrics[][2] = {{SM_CXFRAME, 4}, {SM_CXEDGE, 2}, {SM_CYMENU, 19}, {SM_CYFRAME, 4},
                                      {SM_CYCAPTION, 18}, {SM_CYSMCAPTION, 15}, {SM_CYBORDER, 1},
                                      {SM_CYEDGE, 2}, {SM_CXBORDER, 1}};
        for (const auto& m : metrics) Win32SetSystemMetric(m[0], m[1]);
        // A Win32 colour holds blue, green, red from the high byte down: red 0x30, green 0x20,
        // blue 0x10.
        Win32SetSysColor(15, 0x00102030);
    }
    std::unique_ptr<PortStateScope> state_;
};

TEST_F(SystemFactsTest, VersionsColoursAndFrames) {
    struct Case {
        const char* label;
        uint32_t version;
        int32_t windows4, nt, old;
        uint16_t red, green, blue;
        uint16_t width, heightFlag0, heightFlag1;
    };
    // Windows 4 metrics: width 4 + 2; without the flag 19 + 2 x (4 + 18) = 63,
    // with it 15 + 4 + 19 + 1 + 18 + 2 = 59. Earlier: width 2 x 4; without
    // the flag 4 + 19 + 1 + 18 = 42, with it 63.
    const Case cases[] = {
        {"NT 3.51", kNT351, 0, 1, 0, 0xFFFF, 0xFFFF, 0xFFFF, 8, 42, 63},
        {"NT 4.0", kNT40, 1, 1, 0, 0x3030, 0x2020, 0x1010, 6, 63, 59},
        {"Windows 95", kWindows95, 1, 0, 0, 0x3030, 0x2020, 0x1010, 6, 63, 59},
        {"Win32s", kWin32s, 0, 0, 1, 0xFFFF, 0xFFFF, 0xFFFF, 8, 42, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fresh(c.version);
        EXPECT_EQ(IsWindows4OrLater(), c.windows4);
        EXPECT_EQ(IsWindowsNT(), c.nt);
        EXPECT_EQ(IsWindowsNT(), PortOSKind() == kPortOSWindowsNT ? 1 : 0) << "one rule for NT";
        EXPECT_EQ(IsOldWindows(), c.old);
        uint16_t rgb[3] = {};
        // From Windows 4 on, each 8-bit part is repeated to fill 16 bits, 0x30 giving 0x3030;
        // earlier versions get white whatever the system colour.
        GetDialogBackgroundColor(&rgb[0], &rgb[1], &rgb[2]);
        EXPECT_EQ(rgb[0], c.red);
        EXPECT_EQ(rgb[1], c.green);
        EXPECT_EQ(rgb[2], c.blue);
        // is480 starts at 9 so that the 0 expected below must have been written by the call.
        uint16_t width = 0, height = 0, is480 = 9;
        EXPECT_EQ(GetFrameMetrics(&width, &height, 0, &is480), 768);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.heightFlag0);
        EXPECT_EQ(is480, 0);
        GetFrameMetrics(&width, &height, 1, &is480);
        EXPECT_EQ(height, c.heightFlag1);
    }
    Win32SetScreenSize(640, 480);
    uint16_t is480 = 0;
    // Width and height may be null; the screen height is still returned and the flag still
    // written.
    EXPECT_EQ(GetFrameMetrics(nullptr, nullptr, 0, &is480), 480);
    EXPECT_EQ(is480, 1);
}

TEST_F(SystemFactsTest, VersionFactsAreCached) {
    // Win32s answers 0 to both questions and NT 4.0 would answer 1 to both, so a second look at
    // the version would show.
    Fresh(kWin32s);
    EXPECT_EQ(IsWindows4OrLater(), 0);
    EXPECT_EQ(IsWindowsNT(), 0);
    Win32SetVersion(kNT40);
    EXPECT_EQ(IsWindows4OrLater(), 0) << "the first answer stays";
    EXPECT_EQ(IsWindowsNT(), 0);
}

TEST_F(SystemFactsTest, HostStrings) {
    Win32SetModuleString(77, "Hello world");
    Win32SetModuleString(78, std::string(2500, 'w').c_str());
    struct Case {
        const char* label;
        uint32_t id;
        int32_t maximum;
        std::string expected;
    };
    // The length is the smallest of the string's own, the maximum and 1999: for string 78 that is
    // the smallest of 2500, 3000 and 1999.
    const Case cases[] = {
        {"present", 77, 100, "Hello world"},
        {"absent", 99, 100, ""},
        {"longer than the maximum", 77, 5, "Hello"},
        {"longer than the most a host string gives", 78, 3000, std::string(1999, 'w')},
    };
    for (const Case& c : cases) {
        // One more than the maximum, for the terminating zero. The x filling makes a missing
        // terminator show in the comparison.
        std::string buffer(static_cast<size_t>(c.maximum) + 1, 'x');
        EXPECT_EQ(LoadHostString(buffer.data(), c.id, c.maximum), static_cast<int32_t>(c.expected.size())) << c.label;
        EXPECT_STREQ(buffer.c_str(), c.expected.c_str()) << c.label;
    }
}

TEST_F(SystemFactsTest, HostStringBoxesFallBackToString3400) {
    ShowHostStringBox(77);
    EXPECT_EQ(Win32MessageBoxCount(), 0) << "neither string: nothing shown";
    Win32SetModuleString(3400, "Something went wrong.");
    ShowHostStringBox(77);
    EXPECT_EQ(Win32MessageBoxCount(), 1);
    EXPECT_EQ(Win32LastMessageBox().text, "Something went wrong.");
    // Both strings exist now, and the requested one wins over 3400.
    Win32SetModuleString(77, std::string(600, 's').c_str());
    ShowHostStringBox(77);
    const Win32MessageBoxShown box = Win32LastMessageBox();
    EXPECT_EQ(box.text, std::string(511, 's')) << "at most 511 characters";
    EXPECT_FALSE(box.hasOwner);
    EXPECT_FALSE(box.hasCaption);
    EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
    // A text passed directly has a larger limit than a host string: 5000 characters are cut to
    // 4047.
    ShowTextBox(std::string(5000, 't').c_str());
    EXPECT_EQ(Win32LastMessageBox().text.size(), 4047u);
}

}  // namespace
