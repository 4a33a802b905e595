/*
 * Checks the filling of %c, %s and %d in a pattern from a list of typed arguments. A placeholder
 * is replaced only if the next argument has its type; otherwise it stays in the text as written,
 * and the result is cut at a maximum length.
 */
#include "engine/port/TextPattern.h"

#include <gtest/gtest.h>

namespace {

TEST(TextPatternTest, FillsOnlyPlaceholdersThatMatchTheirArgument) {
    const PatternArgument code[4] = {PatternArgument::Char('P'), PatternArgument::Char('A'),
                                     PatternArgument::Char('R'), PatternArgument::Char('M')};
    const PatternArgument text = PatternArgument::Str("name");
    const PatternArgument mixed[2] = {PatternArgument::Str("JPEG"), PatternArgument::Int(-40000)};
    struct Case {
        const char* label;
        const char* pattern;
        const PatternArgument* arguments;
        int32_t count;
        size_t maxChars;
        const char* expected;
    };
    // A placeholder that does not match uses up no argument: in "%s%c" the %c still gets 'P', the
    // first one. In the cut case "abcdef" takes 6 of the 8 characters, leaving room for "na".
    const Case cases[] = {
        {"four characters", "Error '%c%c%c%c'. ", code, 4, 255, "Error 'PARM'. "},
        {"a text", "%s is missing", &text, 1, 255, "name is missing"},
        {"text and number", "%s: at most %d", mixed, 2, 255, "JPEG: at most -40000"},
        {"a %s where a character is due stays as written", "%s%c", code, 4, 255, "%sP"},
        {"too few arguments", "%c%c", code, 1, 255, "P%c"},
        {"percent signs", "100%% %x %", code, 4, 255, "100% %x %"},
        {"cut", "abcdef%s", &text, 1, 8, "abcdefna"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FillTextPattern(c.pattern, c.arguments, c.count, c.maxChars), c.expected) << c.label;
    const PatternArgument zero = PatternArgument::Char('\0');
    EXPECT_EQ(FillTextPattern("ab%ccd", &zero, 1, 255), "ab") << "a character 0 ends the text";
    EXPECT_EQ(FillTextPattern(nullptr, nullptr, 0, 255), "");
}

}  // namespace
