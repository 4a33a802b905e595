/*
 * Drives the port's text functions through tables of inputs and expected results: conversions
 * between zero-terminated and length-prefixed text, changes in place, normalising, and extraction
 * between two delimiters. The fixture holds a fresh port state for each test. The extraction test
 * also needs a port context, acquired before the first call and unregistered at the end, because
 * it compares the context's count of bytes in use before and after.
 */
#include "engine/port/PortStateTesting.h"
#include "engine/port/PortText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/port/PortContext.h"
#include "engine/port/PortState.h"

namespace {

class PortTextTest : public ::testing::Test {
protected:
    PortStateScope state_;
};

// Builds the string from the count byte, not from a terminator, so a wrong count shows up as a
// wrong length.
std::string Pascal(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

TEST_F(PortTextTest, ConversionsBetweenZeroTerminatedAndLengthPrefixed) {
    struct Case {
        const char* label;
        std::string text;
        int32_t size;
        bool result;
        std::string expected;
    };
    // The size includes the count byte: size 4 leaves room for three characters, so "abcdef"
    // becomes "abc". One byte can count to 255 at most, which makes 256 the largest size accepted;
    // 257 and 0 are refused.
    const Case cases[] = {
        {"whole", "abc", 256, true, "abc"},
        {"cut to size - 1", "abcdef", 4, true, "abc"},
        {"255 at most", std::string(300, 'x'), 256, true, std::string(255, 'x')},
        {"size 1 holds the count only", "abc", 1, true, ""},
        {"size above 256", "abc", 257, false, ""},
        {"size 0", "abc", 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsigned char buffer[kPortPStringBytes] = {};
        EXPECT_EQ(PortCToPString(c.text.c_str(), buffer, c.size), c.result);
        if (c.result) {
            EXPECT_EQ(Pascal(buffer), c.expected);
        }
    }
    const unsigned char source[] = {5, 'h', 'e', 'l', 'l', 'o'};
    // Four bytes hold three characters and the terminator, so "hello" is cut to "hel".
    char out[4];
    EXPECT_TRUE(PortPToCString(source, out, sizeof out));
    EXPECT_STREQ(out, "hel");
    EXPECT_FALSE(PortPToCString(source, out, 0));
    EXPECT_FALSE(PortPToCString(nullptr, out, 4));
    // In place, both ways.
    char shared[16] = "in place";
    // Source and target overlap. The eight characters move up by one byte to make room for the
    // count, then down again for the terminator, so a copy in the wrong direction would overwrite
    // characters not yet read.
    ASSERT_TRUE(PortCToPString(shared, reinterpret_cast<unsigned char*>(shared), sizeof shared));
    EXPECT_EQ(Pascal(reinterpret_cast<unsigned char*>(shared)), "in place");
    ASSERT_TRUE(PortPToCString(reinterpret_cast<unsigned char*>(shared), shared, sizeof shared));
    EXPECT_STREQ(shared, "in place");
}

TEST_F(PortTextTest, InPlaceCharacterOperations) {
    char text[] = "aabXaYa";
    EXPECT_TRUE(PortRemoveChar(text, 'a'));
    EXPECT_STREQ(text, "bXY");
    // Two matches side by side catch a loop that steps on after a removal and so misses the
    // character that moved into the gap.
    char runs[] = "aab";
    PortRemoveChar(runs, 'a');
    EXPECT_STREQ(runs, "b");
    EXPECT_TRUE(PortReplaceChar(text, 'X', '-'));
    EXPECT_STREQ(text, "b-Y");
    EXPECT_TRUE(PortLowercase(text));
    EXPECT_STREQ(text, "b-y");
    EXPECT_TRUE(PortUppercase(text));
    EXPECT_STREQ(text, "B-Y");
    char empty[] = "";
    EXPECT_TRUE(PortLowercase(empty));
    EXPECT_FALSE(PortContainsChar(empty, 'a'));
    EXPECT_TRUE(PortContainsChar(text, '-'));
    // The terminator does not count as a character of the text.
    EXPECT_FALSE(PortContainsChar(text, '\0'));
    EXPECT_TRUE(PortStringsEqual("abc", "abc"));
    EXPECT_FALSE(PortStringsEqual("abc", "abcd"));
    EXPECT_FALSE(PortStringsEqual("abc", "ABC"));
    EXPECT_FALSE(PortStringsEqual(nullptr, "abc"));
    EXPECT_FALSE(PortRemoveChar(nullptr, 'a'));
    EXPECT_FALSE(PortUppercase(nullptr));
}

TEST_F(PortTextTest, NormaliseRemovesBlanksOutsideQuotesAndExpandsNewlines) {
    struct Case {
        const char* label;
        std::string input;
        std::string expected;  // the whole buffer
    };
    // The buffer keeps its size and the freed tail is filled with zeros. In the first case 15
    // characters shrink to 12: two blanks go, and the backslash and n inside the quotes become one
    // newline, which leaves three zeros.
    const Case cases[] = {
        {"keyword and quoted text", std::string("Set Name \"A\\nB\""),
         std::string("setname\"A\nB\"") + std::string(3, '\0')},
        {"tabs and case outside quotes", "\tKEY\tValue", std::string("keyvalue") + std::string(2, '\0')},
        {"blanks inside quotes stay", "\"A B\" C", std::string("\"A B\"c") + std::string(1, '\0')},
        {"backslash n outside quotes", "a\\n", "a\\n"},
        {"backslash at the last position", "\"x\\", "\"x\\"},
        {"only blanks", "   ", std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string buffer = c.input;
        EXPECT_TRUE(PortNormaliseText(buffer.data(), static_cast<int32_t>(buffer.size())));
        EXPECT_EQ(buffer, c.expected);
    }
    char one[] = "x";
    EXPECT_FALSE(PortNormaliseText(one, 0));
    EXPECT_FALSE(PortNormaliseText(nullptr, 4));
}

TEST_F(PortTextTest, ExtractBetweenDelimiters) {
    ASSERT_TRUE(PortContextAcquire());
    // Taken after the context exists, as the baseline that the count must return to after
    // successful and failed extractions alike.
    const int32_t inUse = GetCurrentPortContext()->bytesInUse;
    struct Case {
        const char* label;
        const char* text;
        const char* start;
        const char* end;
        int32_t capacity;
        bool result;
        std::string piece;
    };
    // The capacity counts characters without the terminator: "abcd" fits a capacity of 4 and
    // "abcde" does not. In the second case the first semicolon stands before "b=" and has to be
    // passed over.
    const Case cases[] = {
        {"found", "name=ball;size=2", "name=", ";", 10, true, "ball"},
        {"end after the start", "a;b=c;", "b=", ";", 10, true, "c"},
        {"exactly the capacity", "[abcd]", "[", "]", 4, true, "abcd"},
        {"too long", "[abcde]", "[", "]", 4, false, ""},
        {"empty piece", "[]", "[", "]", 0, true, ""},
        {"no start", "abc", "[", "]", 10, false, ""},
        {"no end", "[abc", "[", "]", 10, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The preset text proves that a failed extraction leaves the output untouched.
        char output[16] = "unchanged";
        EXPECT_EQ(PortExtractBetween(c.text, c.start, c.end, output, c.capacity), c.result);
        EXPECT_EQ(std::string(output), c.result ? c.piece : "unchanged");
        EXPECT_EQ(GetCurrentPortContext()->bytesInUse, inUse) << "the work copy is given back";
    }
    float value = 0;
    EXPECT_TRUE(PortExtractNumber("w=1.5;", "w=", ";", &value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_FALSE(PortExtractNumber("w=1.5", "w=", ";", &value));
    EXPECT_FALSE(PortExtractNumber("w=1.5;", "w=", ";", nullptr));
    EXPECT_EQ(GetCurrentPortContext()->bytesInUse, inUse);
    PortContextUnregister();
}

}  // namespace
