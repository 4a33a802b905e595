/*
 * Pins down the results of small C-style text routines: parsing and formatting decimals, copying,
 * comparing, lowercasing and searching, plus an index search that asks the toolbox library. Most
 * of it is tables of input and expected value, with weight on the edges: null and empty text,
 * counts below 1, and the ends of the 16-bit and 32-bit ranges. Only the index search touches
 * process state, so only that test resets it.
 */
#include "engine/port/CTextRoutines.h"

#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"

namespace {

// Only a '-' in first place sets the sign and other non-digits are passed over: "-1a2" reads as 12
// and is then negated, and in "--5" the second '-' is skipped. Null gives 0 like empty text.
TEST(CTextRoutinesTest, ParsesEveryDigitWithAnOptionalLeadingMinus) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"-1a2", -12},
        {"12-3", 123},  // a '-' after the start is skipped like any other character
        {"--5", -5},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"4294967297", 1},  // wraps at 32 bits
        {"99999999999999999999", 1661992959},  // 10^20 - 1 modulo 2^32
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSignedDecimal(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(ParseSignedDecimal(nullptr), 0);
}

TEST(CTextRoutinesTest, FormatsTheWholeShortRange) {
    struct Case {
        int16_t value;
        const char* expected;
    };
    const Case cases[] = {{0, "0"}, {10000, "10000"}, {-5, "-5"}, {-32768, "-32768"}, {32767, "32767"}, {7, "7"}};
    for (const Case& c : cases) {
        char buffer[16];
        // Filled with 'x' so that the string comparison holds only if the routine writes its own
        // NUL.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        char* end = FormatShortDecimal(buffer, c.value);
        EXPECT_STREQ(buffer, c.expected);
        // The routine returns the place of the NUL, for -5 buffer + 2, so that a caller can append
        // there.
        EXPECT_EQ(end, buffer + std::string(c.expected).size());
        EXPECT_EQ(*end, '\0');
    }
}

TEST(CTextRoutinesTest, SmallStringHelpers) {
    char buffer[16] = "zzzzzzzzzzzzzzz";
    EXPECT_EQ(CopyCString(buffer, "abc"), buffer + 3);
    EXPECT_STREQ(buffer, "abc");

    // 1 means equal and 0 different, the reverse of what a memcmp result suggests. With nothing to
    // compare the answer is equal.
    EXPECT_EQ(CompareBytes("abcx", "abcy", 3), 1);
    EXPECT_EQ(CompareBytes("abcx", "abcy", 4), 0);
    EXPECT_EQ(CompareBytes("a", "b", 0), 1) << "count below 1";
    EXPECT_EQ(CompareBytes("a", "b", -4), 1);

    // '[' comes right after 'Z' in ASCII and is the sixth byte, so it tests the upper edge of the
    // range within the count.
    char mixed[] = "AbC-Z[@";
    LowercaseBytes(mixed, 6);
    EXPECT_STREQ(mixed, "abc-z[@") << "only A-Z change, only the first count bytes";
    char upper[] = "ABC";
    LowercaseBytes(upper, 2);
    EXPECT_STREQ(upper, "abC");

    // A character that is not found gives the length of the text, which is why empty text gives 0.
    EXPECT_EQ(IndexOfChar("abc", 'z'), 3);
    EXPECT_EQ(IndexOfChar("abc", 'b'), 1);
    EXPECT_EQ(IndexOfChar("", 'a'), 0);
    EXPECT_EQ(IndexOfChar("abca", 'a'), 0);
}

TEST(CTextRoutinesTest, FindFirstIndexAsksTheLibrary) {
    ResetAllProcessState();
    // The library accepts index 5 and 9 for value 7, nothing for other values.
    ToolboxSetIndexTest([](int32_t value, int16_t index) { return value == 7 && (index == 5 || index == 9); });
    struct Case {
        const char* label;
        int32_t value;
        int16_t end, start;
        int16_t expected;
    };
    const Case cases[] = {
        {"first accepted", 7, 20, 0, 5},
        {"from after the first", 7, 20, 6, 9},
        {"end is exclusive", 7, 9, 6, 9},
        {"none accepted: end", 8, 20, 0, 20},
        {"start not below end: start", 7, 3, 5, 5},
        {"the whole 16-bit range", 8, INT16_MAX, INT16_MIN, INT16_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(FindFirstIndex(c.value, c.end, c.start), c.expected) << c.label;
    // Takes the index test installed above away again, so that it does not reach later tests.
    ResetAllProcessState();
}

}  // namespace
