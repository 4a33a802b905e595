/*
 * Checks the conversion of numbers to text and back with a configurable decimal separator.
 * FormatLocalNumber writes into one shared buffer, and ParseLocalNumber changes the caller's text
 * in place before reading it. Both keep the separator they read first until the port state is
 * renewed, so a test must set the separator before its first conversion.
 */
#include "engine/port/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxNumberFormat.h"
#include "platform/toolbox/ToolboxNumberFormatTesting.h"
#include "tests/base/CommaLocale.h"

namespace {

TEST(NumberTextTest, FormatCodes) {
    PortStateScope state;
    ResetAllProcessState();
    struct Case {
        int16_t code;
        const char* text;
    };
    // Codes 1, 2, 3 and 5 give that many decimals, and code 0 rounds the tie 2.5 to the even 2.
    // Codes 6 and 9 give three decimals padded to that width. The others fall back to six
    // decimals.
    const Case cases[] = {
        {0, "2"}, {1, "2.5"}, {2, "2.50"}, {3, "2.500"}, {5, "2.50000"},
        {6, " 2.500"}, {9, "    2.500"}, {7, "2.500000"}, {8, "2.500000"}, {-1, "2.500000"}, {10, "2.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(FormatLocalNumber(2.5f, c.code), c.text);
    }
    // One buffer, shared.
    const char* first = FormatLocalNumber(1.0f, 0);
    EXPECT_EQ(first, FormatLocalNumber(3.0f, 0));
    EXPECT_STREQ(first, "3");
    // The longest case: a sign, 39 digits, the point and six decimals make 47 characters, and the
    // strict comparison leaves room for the terminator.
    EXPECT_LT(std::string(FormatLocalNumber(-3.4e38f, 7)).size(), static_cast<size_t>(kNumberTextBytes));
}

TEST(NumberTextTest, SeparatorIsReadOnceByEachRoutine) {
    PortStateScope state;
    ToolboxSetDecimalSeparator(',');
    char text[] = "1,25";
    EXPECT_DOUBLE_EQ(ParseLocalNumber(text), 1.25);
    EXPECT_STREQ(text, "1.25");  // rewritten in place
    EXPECT_STREQ(FormatLocalNumber(2.5f, 2), "2,50");
    ToolboxSetDecimalSeparator('.');
    char again[] = "3,5";
    EXPECT_DOUBLE_EQ(ParseLocalNumber(again), 3.5);  // still the copy read first
    ToolboxSetDecimalSeparator('\0');                // no record
    // A new scope makes the routines drop the comma they had kept; with no record they use a
    // point.
    PortStateScope fresh;
    char plain[] = "4.75";
    EXPECT_DOUBLE_EQ(ParseLocalNumber(plain), 4.75);
    EXPECT_STREQ(FormatLocalNumber(4.75f, 2), "4.75");
    EXPECT_EQ(ParseLocalNumber(nullptr), 0.0);
    ResetAllProcessState();
}

// The text is read as the C library's atof reads it in the "C" locale.
TEST(NumberTextTest, ParseSyntax) {
    PortStateScope state;
    ResetAllProcessState();
    struct Case {
        const char* text;
        double value;
    } const cases[] = {
        {"1.5", 1.5},   {"+2.5", 2.5},        {".5", 0.5},   {"-.5", -0.5}, {"1e3", 1000.0}, {"1E-2x", 0.01},
        {"1e+", 1.0},   {"  7", 7.0},         {"0x1p4", 16.0}, {"0x", 0.0}, {"inf", HUGE_VAL}, {"-Infinity", -HUGE_VAL},
        {"1e999", HUGE_VAL}, {"1e-999", 0.0}, {"abc", 0.0},  {"", 0.0},     {"+-1", 0.0},    {"3,5", 3.0},
    };
    for (const Case& c : cases) {
        // The parser may rewrite its argument, so it gets a writable copy, not the literal.
        std::string text = c.text;
        EXPECT_EQ(ParseLocalNumber(text.data()), c.value) << c.text;
    }
    char nan[] = "nan";
    EXPECT_TRUE(std::isnan(ParseLocalNumber(nan)));
}

// A host process may set a locale with a decimal comma; only the library's
// separator counts.
TEST(NumberTextTest, CommaLocaleOfTheProcessChangesNothing) {
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    PortStateScope state;
    ResetAllProcessState();
    char text[] = "1.25";
    EXPECT_EQ(ParseLocalNumber(text), 1.25);
    EXPECT_STREQ(FormatLocalNumber(2.5f, 2), "2.50");
    EXPECT_STREQ(FormatLocalNumber(-1.5f, 9), "   -1.500");
}

}  // namespace
