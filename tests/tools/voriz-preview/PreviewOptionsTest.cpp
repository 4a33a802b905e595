/*
 * Checks how voriz-preview's command line is turned into options, a help request or a usage error,
 * without starting the program. The cases pass argument lists, without the program's name, to
 * ParsePreviewOptions and compare the outcome first, then the options or the exact error text. The
 * usage text and the lookup of display modes by name are checked directly, and no state is shared
 * between the tests.
 */
#include "tools/voriz-preview/PreviewOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/output/HelpTextTestSupport.h"

namespace vorizpreview {
namespace {

using Outcome = ParsedPreviewCommandLine::Outcome;

TEST(PreviewOptionsTest, OptionsAndTheirDefaults) {
    ParsedPreviewCommandLine p = ParsePreviewOptions({"a.pz3", "b.png"});
    ASSERT_EQ(p.outcome, Outcome::Run);
    EXPECT_EQ(p.options.scene, "a.pz3");
    EXPECT_EQ(p.options.out, "b.png");
    EXPECT_EQ(p.options.frame, 1);
    EXPECT_EQ(p.options.width, 640);
    EXPECT_EQ(p.options.height, 480);
    EXPECT_FALSE(p.options.shadows);
    // 0 is also what DisplayModeByName gives for a name it does not know, so no real mode may take
    // that number.
    EXPECT_EQ(p.options.displayMode, 0);
    EXPECT_TRUE(p.options.vorizDir.empty());

    p = ParsePreviewOptions({"--frame", "15", "--size", "160x120", "--shadows", "--mode", "flatlined", "-q",
                             "--voriz-dir", "V", "a.pz3", "b.png"});
    ASSERT_EQ(p.outcome, Outcome::Run) << p.error;
    EXPECT_EQ(p.options.frame, 15);
    EXPECT_EQ(p.options.width, 160);
    EXPECT_EQ(p.options.height, 120);
    EXPECT_TRUE(p.options.shadows);
    // The name is given in lower case: --mode ignores case, as DisplayModeByName does.
    EXPECT_EQ(p.options.displayMode, 15);
    EXPECT_TRUE(p.options.quiet);
    EXPECT_EQ(p.options.vorizDir, "V");
    EXPECT_EQ(ParsePreviewOptions({"-h"}).outcome, Outcome::Help);
    // Help wins even after both file names; it is not counted as a third one, which would be a
    // usage error.
    EXPECT_EQ(ParsePreviewOptions({"a", "b", "--help"}).outcome, Outcome::Help);
}

TEST(PreviewOptionsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // The values sit on both sides of each limit: 0 and 8192 fall just outside 1 to 8191. "-3"
    // after --frame is read as its value, not as an unknown option, and a lone "--frame" is
    // reported before the absent file names.
    const Case cases[] = {
        {{"--frame", "0", "a", "b"}, "--frame 0: frames count from 1"},
        {{"--frame", "-3", "a", "b"}, "--frame -3: frames count from 1"},
        {{"--frame", "x", "a", "b"}, "--frame needs a whole number"},
        {{"--frame"}, "--frame needs a whole number"},
        {{"--size", "0x10", "a", "b"}, "--size needs WIDTHxHEIGHT, each from 1 to 8191"},
        {{"--size", "8192x10", "a", "b"}, "--size needs WIDTHxHEIGHT, each from 1 to 8191"},
        {{"--size", "640", "a", "b"}, "--size needs WIDTHxHEIGHT, each from 1 to 8191"},
        {{"--size", "64x48x2", "a", "b"}, "--size needs WIDTHxHEIGHT, each from 1 to 8191"},
        {{"--mode", "USEPARENT", "a", "b"}, "--mode USEPARENT: not a display mode"},
        {{"--mode", "CUSTOMRENDERED", "a", "b"}, "--mode CUSTOMRENDERED: not a display mode"},
        {{"--voriz-dir"}, "--voriz-dir needs a folder"},
        {{"--colour", "a", "b"}, "unknown option --colour"},
        {{"a"}, "give one scene and one output file"},
        {{"a", "b", "c"}, "give one scene and one output file"},
    };
    for (const Case& c : cases) {
        const ParsedPreviewCommandLine p = ParsePreviewOptions(c.args);
        // The expected error labels a failure, and EXPECT lets the remaining cases run.
        EXPECT_EQ(p.outcome, Outcome::UsageError) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
}

// A signal ends the run with 128 + its number, and the help says so.
TEST(PreviewOptionsTest, HelpGivesTheExitStatusOfASignal) {
    // SIGINT is 2 and SIGTERM 15, hence 128 + 2 = 130 and 128 + 15 = 143.
    vorizoutput::testing::ExpectHelpGivesTheStatusOfASignal(PreviewUsageText(), "130 (143 for SIGTERM)");
}

TEST(PreviewOptionsTest, HelpSentencesAreWhole) { vorizoutput::testing::ExpectHelpProseIsFilled(PreviewUsageText()); }

TEST(PreviewOptionsTest, DisplayModesByName) {
    EXPECT_EQ(DisplayModeByName("SHADED"), 5);
    EXPECT_EQ(DisplayModeByName("wireframe"), 1);
    EXPECT_EQ(DisplayModeByName("CartoonNoLine"), 16);
    EXPECT_EQ(DisplayModeByName("TEXTURESHADED"), 10);
    EXPECT_EQ(DisplayModeByName(""), 0);
    // The trailing space makes the name unknown: names are matched whole, without trimming.
    EXPECT_EQ(DisplayModeByName("BACKFACE "), 0);
}

}  // namespace
}  // namespace vorizpreview
