/*
 * Covers GString's construction, assignment and comparison, and printf-style formatting through
 * the static Format and the member format. Null counts as empty text when constructed from,
 * assigned or compared, while str itself stays a valid pointer.
 */
#include "platform/host/GString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GStringTest, PointerIsNeverNullAndCopiesAreIndependent) {
    GString empty;
    ASSERT_NE(empty.str, nullptr);
    EXPECT_TRUE(empty.empty());
    EXPECT_TRUE(GString(static_cast<const char*>(nullptr)).empty());

    GString text("scene");
    GString copy(text);
    copy = "other";
    EXPECT_STREQ(text.str, "scene");
    const GString& alias = text;
    text = alias;
    // The source lies in the buffer being replaced, so the assignment must not lose it before
    // copying.
    text = text.str;  // its own characters
    EXPECT_TRUE(text == "scene");
    EXPECT_FALSE(text == "Scene");
    text = static_cast<const char*>(nullptr);
    EXPECT_TRUE(text == static_cast<const char*>(nullptr));
    EXPECT_TRUE(text.empty());
}

TEST(GStringTest, FormatFollowsPrintfRules) {
    EXPECT_STREQ(GString::Format("%d ms.%sFPS: %d", 120, "\r\n", 30).str, "120 ms.\r\nFPS: 30");
    EXPECT_STREQ(GString::Format("[%5s|%-4d|%04x|%.2f|%c|%%]", "ab", 7, 255, 2.5, 'z').str, "[   ab|7   |00ff|2.50|z|%]");
    EXPECT_STREQ(GString::Format("%s / %s", "Figure 1", "Skin").str, "Figure 1 / Skin");
}

TEST(GStringTest, FormatHasNoLengthLimit) {
    const std::string name(5000, 'n');
    const GString text = GString::Format("Can't open Voriz file '%s': %d", name.c_str(), -2);
    EXPECT_EQ(std::string(text.str), "Can't open Voriz file '" + name + "': -2");
    // The width pads the one digit with 8999 spaces.
    EXPECT_EQ(GString::Format("%9000d", 1).length(), 9000u);
}

TEST(GStringTest, PercentSignsInsideArgumentsStayText) {
    EXPECT_STREQ(GString::Format("'%s': %d", "100%%s %d.pz3", 5).str, "'100%%s %d.pz3': 5");
}

TEST(GStringTest, FormatOfAnAbsentStringGivesEmptyText) {
    GString text("stale");
    // No text is expected under this number, so format answers false and must also clear the old
    // content.
    EXPECT_FALSE(text.format(nullptr, 4711, 1));
    EXPECT_TRUE(text.empty());
}

}  // namespace
