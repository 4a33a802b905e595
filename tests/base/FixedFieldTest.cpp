/*
 * Checks the copying of text into a fixed-size char field: what does not fit is cut, a terminator
 * always follows if the field has room for one, and the return value is the number of characters
 * kept. A table covers ordinary lengths; a second test covers overlap and fields too small for
 * text.
 */
#include "base/FixedField.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FixedFieldTest, CutsTerminatesAndClearsTheRest) {
    struct Case {
        const char* label;
        const char* text;
        size_t length;  // SIZE_MAX: the terminated form
        const char* expected;
        size_t kept;
    } const cases[] = {
        {"fits", "abc", SIZE_MAX, "abc", 3},
        {"exactly one short of the field", "abcdefg", SIZE_MAX, "abcdefg", 7},
        {"as long as the field", "abcdefgh", SIZE_MAX, "abcdefg", 7},
        {"longer", "abcdefghijkl", SIZE_MAX, "abcdefg", 7},
        {"null text", nullptr, SIZE_MAX, "", 0},
        {"empty", "", SIZE_MAX, "", 0},
        {"counted piece", "abcdef", 2, "ab", 2},
        {"counted piece past the field", "abcdefghijkl", 10, "abcdefg", 7},
        {"terminator inside the count", "ab\0cd", 5, "ab", 2},
    };
    for (const Case& c : cases) {
        char field[8];
        // Filled first, so that a byte the copy fails to clear shows up below.
        std::memset(field, 'X', sizeof field);
        const size_t kept = c.length == SIZE_MAX ? CopyToField(field, c.text) : CopyToField(field, 8, c.text, c.length);
        EXPECT_EQ(kept, c.kept) << c.label;
        EXPECT_STREQ(field, c.expected) << c.label;
        for (size_t i = kept; i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << c.label << " byte " << i;
    }
}

TEST(FixedFieldTest, OverlappingAndDegenerateFields) {
    char text[16] = "xxhello";
    // The source starts at the field's third byte, so a careless copy would overwrite text it has
    // yet to read.
    EXPECT_EQ(CopyToField(text, 4, text + 2), 3u);  // overlap
    EXPECT_STREQ(text, "hel");
    char one[1] = {'Z'};
    EXPECT_EQ(CopyToField(one, "abc"), 0u);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(CopyToField(nullptr, 8, "abc"), 0u);
    char untouched[2] = {'A', 'B'};
    // With size 0 not even a terminator may be written.
    EXPECT_EQ(CopyToField(untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched[0], 'A');
}

}  // namespace
