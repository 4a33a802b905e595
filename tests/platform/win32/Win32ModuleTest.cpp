/*
 * Checks that strings registered for the executable load into caller buffers with the right length
 * and cut, and that accelerators, icons and menus asked for by name come back null.
 */
#include "platform/win32/Win32Module.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Win32ModuleTesting.h"
#include "tests/platform/win32/Win32UserFixture.h"

namespace {

using Win32ModuleTest = Win32UserTest;

TEST_F(Win32ModuleTest, StringsOfTheExecutable) {
    HINSTANCE executable = GetModuleHandleA(nullptr);
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);
    Win32SetModuleString(2176, "Voriz");
    struct Case {
        const char* label;
        HINSTANCE instance;
        uint32_t id;
        int32_t size;
        // The number of characters copied, without the NUL: a size of 4 leaves room for 3, "Vor".
        int32_t result;
        std::string text;
    };
    const Case cases[] = {
        {"whole", executable, 2176, 82, 5, "Voriz"},
        {"null instance is the executable", nullptr, 2176, 82, 5, "Voriz"},
        {"cut to the buffer", executable, 2176, 4, 3, "Vor"},
        {"one byte holds the NUL only", executable, 2176, 1, 0, ""},
        {"absent", executable, 2177, 82, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char buffer[128];
        // Filled with 'x' so that the terminator has to come from LoadStringA, even when the
        // string is absent.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(LoadStringA(c.instance, c.id, buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer), c.text);
    }
    char untouched = 'x';
    // With size 0 there is no room even for the NUL, so nothing may be written.
    EXPECT_EQ(LoadStringA(executable, 2176, &untouched, 0), 0);
    EXPECT_EQ(untouched, 'x');
    // Null text removes the string again.
    Win32SetModuleString(2176, nullptr);
    char buffer[8];
    EXPECT_EQ(LoadStringA(executable, 2176, buffer, 8), 0);
    EXPECT_EQ(LoadAcceleratorsA(executable, "VizAcc"), nullptr);
    EXPECT_EQ(LoadIconA(executable, "AppIcon"), nullptr);
    EXPECT_EQ(LoadMenuA(executable, "VizMenu"), nullptr);
}

}  // namespace
