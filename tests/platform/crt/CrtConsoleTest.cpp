/*
 * Checks that console writes are captured in order, embedded zero byte included, and that a null
 * text adds nothing.
 */
#include "platform/crt/CrtConsole.h"

#include <gtest/gtest.h>

#include "platform/crt/CrtConsoleTesting.h"

TEST(CrtConsole, CaptureTakesEveryWriteWholeAndInOrder) {
    CrtConsoleCapture capture;
    CrtWriteStandardOutput("Plugin: ", 8);
    CrtWriteStandardOutput(std::string("a\0b\n", 4));
    CrtWriteStandardOutput(nullptr, 3);
    EXPECT_EQ(capture.Text(), std::string("Plugin: a\0b\n", 12));
}
