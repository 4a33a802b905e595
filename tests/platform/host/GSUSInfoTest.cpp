/*
 * Checks the global input scale, the global movie frame and the scoped switch to a decimal point.
 * These and the C locale are process-wide, so the tests reset or restore them.
 */
#include "platform/host/GSUSInfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/host/GString.h"
#include "tests/platform/host/HostTestFixture.h"

namespace {

using GSUSInfoTest = HostTest;

TEST_F(GSUSInfoTest, InputScaleAndMovieFrameStartAtTheirDefaults) {
    EXPECT_EQ(GSUSInfo::InputScale(), 1.0);
    GSUSInfo::InputScale(2.54);
    EXPECT_EQ(GSUSInfo::InputScale(), 2.54);
    EXPECT_EQ(MovieController::gGlobalController.current_frame(), 0);
    MovieController::gGlobalController.set_current_frame(12);
    EXPECT_EQ(MovieController::gGlobalController.current_frame(), 12);
    // The reset must bring back both globals, or values would leak from one test into the next.
    HostResetStateForTesting();
    EXPECT_EQ(GSUSInfo::InputScale(), 1.0);
    EXPECT_EQ(MovieController::gGlobalController.current_frame(), 0);
}

TEST_F(GSUSInfoTest, ANSIDecimalPointSwitchesTheDecimalCommaForItsLifetime) {
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.utf8"))
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_STREQ(GString::Format("%.1f", 1.5).str, "1,5");
    {
        ANSIDecimalPoint point;
        EXPECT_STREQ(GString::Format("%.1f", 1.5).str, "1.5");
        {
            // Nested switches must not end the outer one: the point still holds after the inner
            // object goes, and the comma returns with the outer.
            ANSIDecimalPoint inner;
            EXPECT_STREQ(GString::Format("%.1f", 2.5).str, "2.5");
        }
        EXPECT_STREQ(GString::Format("%.1f", 1.5).str, "1.5");
    }
    EXPECT_STREQ(GString::Format("%.1f", 1.5).str, "1,5");
    std::setlocale(LC_NUMERIC, before.c_str());
}

}  // namespace
