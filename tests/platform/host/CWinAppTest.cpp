/*
 * Checks two services of the application object: a profile store that reads back what was written,
 * and a wait cursor whose nested requests reach ui.cursor as one change on and one off.
 */
#include "platform/host/CWinApp.h"

#include <gtest/gtest.h>

#include "tests/platform/host/HostTestFixture.h"

namespace {

using CWinAppTest = HostTest;

TEST_F(CWinAppTest, ProfileHoldsWhatTheHostProgramWrites) {
    CWinApp* app = AfxGetApp();
    EXPECT_STREQ(app->GetProfileString("Advanced", "VorizPath", "Voriz.exe"), "Voriz.exe");
    EXPECT_STREQ(app->GetProfileString("Advanced", "VorizPath"), "");
    EXPECT_EQ(app->GetProfileInt("Advanced", "VorizPreload", 7), 7u);

    EXPECT_TRUE(app->WriteProfileString("Advanced", "VorizPath", "C:\\Voriz\\Voriz.exe"));
    EXPECT_TRUE(app->WriteProfileInt("Advanced", "VorizPreload", 1));
    // Section and key match whatever their case.
    EXPECT_STREQ(app->GetProfileString("advanced", "VORIZPATH", "x"), "C:\\Voriz\\Voriz.exe");
    EXPECT_EQ(app->GetProfileInt("ADVANCED", "vorizpreload", 7), 1u);

    app->WriteProfileString("Advanced", "Text", "not a number");
    // The default is for a missing key only; text that is no number reads as 0.
    EXPECT_EQ(app->GetProfileInt("Advanced", "Text", 7), 0u);
    // A null value removes the key.
    app->WriteProfileString("Advanced", "VorizPath", nullptr);
    EXPECT_STREQ(app->GetProfileString("Advanced", "VorizPath", "gone"), "gone");
    EXPECT_FALSE(app->WriteProfileString(nullptr, "Key", "value"));
}

TEST_F(CWinAppTest, WaitCursorNestsAndIgnoresAnUnmatchedEnd) {
    CWinApp* app = AfxGetApp();
    app->EndWaitCursor();
    app->BeginWaitCursor();
    app->BeginWaitCursor();
    app->EndWaitCursor();
    // The unmatched End leaves no debt, and the second Begin and first matching End record
    // nothing.
    EXPECT_EQ(ui.cursor, std::vector<bool>({true}));
    app->EndWaitCursor();
    app->EndWaitCursor();
    EXPECT_EQ(ui.cursor, std::vector<bool>({true, false}));
}

}  // namespace
