/*
 * Checks PString, which keeps one buffer readable both as a length-prefixed string and as a C
 * string, and PStringTokenizer, which splits such a text and reads numbers from it. A buffer made
 * to fit has the text's length plus 2 bytes, for the count byte in front and the terminator
 * behind. The real length is kept apart from the count byte, which stops at 255. The tokenizer
 * moves a position through its text, and each Next call uses up one token, whether or not a number
 * could be read from it.
 */
#include "engine/port/PString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/base/CommaLocale.h"

namespace {

// Goes by the count byte alone, so a text longer than 255 characters comes back cut.
std::string Prefixed(const PString& s) {
    return std::string(reinterpret_cast<const char*>(s.LengthPrefixed()) + 1, s.LengthPrefixed()[0]);
}

TEST(PStringTest, LongTextsKeepTheirWholeLengthBehindAClampedCount) {
    const std::string text(300, 'q');
    PString s(text.c_str());
    EXPECT_EQ(s.LengthPrefixed()[0], 255);
    EXPECT_EQ(s.Length(), 300);
    EXPECT_EQ(std::string(s.CString()), text);
    EXPECT_EQ(Prefixed(s), text.substr(0, 255));

    // 1 + 254 characters bring the count exactly to 255. Two more raise the length to 257, while
    // the count stays where it is.
    PString joined("a");
    joined.AppendText(std::string(254, 'b').c_str());
    EXPECT_EQ(joined.LengthPrefixed()[0], 255);
    joined.AppendText("cd");
    EXPECT_EQ(joined.LengthPrefixed()[0], 255);
    EXPECT_EQ(joined.Length(), 257);
    EXPECT_EQ(std::string(joined.CString()), "a" + std::string(254, 'b') + "cd");
}

TEST(PStringTest, ConstructorsSizeTheirBuffers) {
    struct Case {
        const char* label;
        PString s;
        int32_t length;
        int32_t capacity;
    };
    PString source("hello");
    // The casts choose the constructor: an int32_t is a capacity, a const char pointer is a text.
    // Capacities are the request plus 2: 10 gives 12, "hello" gives 7 and a null text gives 2. The
    // default is 32.
    Case cases[] = {
        {"default", PString(), 0, 32},
        {"capacity", PString(int32_t(10)), 0, 12},
        {"text", PString("hello"), 5, 7},
        {"null text", PString(static_cast<const char*>(nullptr)), 0, 2},
        {"copy", PString(source), 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.s.Length(), c.length);
        EXPECT_EQ(c.s.Capacity(), c.capacity);
        EXPECT_EQ(c.s.LengthPrefixed()[0], c.length);
        EXPECT_EQ(c.s.CString()[c.length], '\0');
    }
}

TEST(PStringTest, AssignReusesTheBufferOnlyForTextsNotLonger) {
    PString s("abcdef");
    const unsigned char* buffer = s.LengthPrefixed();
    s.Assign("xyz");
    EXPECT_EQ(s.LengthPrefixed(), buffer);  // same buffer, same capacity
    EXPECT_EQ(s.Capacity(), 8);
    EXPECT_EQ(Prefixed(s), "xyz");
    EXPECT_EQ(std::string(s.CString()), "xyz");
    // The old capacity of 8 would have held four characters, but the choice goes by the current
    // length, so the capacity drops to 4 + 2 = 6. Pointers into the old buffer must not be used
    // after such a call.
    s.Assign("abcd");  // longer than the current length (3): a fresh buffer
    EXPECT_EQ(s.Capacity(), 6);
    EXPECT_EQ(std::string(s.CString()), "abcd");
    s.Assign(nullptr);
    EXPECT_EQ(s.Length(), 0);
    EXPECT_EQ(s.LengthPrefixed()[0], 0);
}

TEST(PStringTest, OtherSetters) {
    PString s;
    // The result is the string's own buffer, starting at the count byte, and not a copy for the
    // caller to free.
    unsigned char* buffer = s.SetText("path");
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer, s.LengthPrefixed());
    EXPECT_EQ(s.Capacity(), 6);

    // There is no terminator, and the X lies beyond the count of 3, so it must not be taken over.
    const unsigned char prefixed[] = {3, 'a', 'b', 'c', 'X'};
    s.AssignLengthPrefixed(prefixed);
    EXPECT_EQ(std::string(s.CString()), "abc");
    EXPECT_EQ(s.Capacity(), 5);

    struct Case {
        const char* label;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"plain bytes", "hello", "hello"},
        {"a final 0 is the terminator", std::string("hi\0", 3), "hi"},
        {"nothing", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The size is given separately, so a zero byte at the end reaches SetBytes: "hi" with its
        // terminator is 3 bytes but gives length 2.
        EXPECT_TRUE(s.SetBytes(c.bytes.data(), int32_t(c.bytes.size())));
        EXPECT_EQ(s.Length(), int32_t(c.text.size()));
        EXPECT_EQ(std::string(s.CString()), c.text);
        EXPECT_EQ(Prefixed(s), c.text);
    }
    // A null pointer with a positive size and a negative size are both refused.
    EXPECT_FALSE(s.SetBytes(nullptr, 3));
    EXPECT_FALSE(s.SetBytes("x", -1));

    PString other("other text");
    s = other;
    EXPECT_EQ(std::string(s.CString()), "other text");
    EXPECT_EQ(s.Capacity(), 12);
    PString& self = s;
    // Assigning a string to itself must keep the text; releasing the old buffer before copying
    // would lose it.
    s = self;
    EXPECT_EQ(std::string(s.CString()), "other text");
}

TEST(PStringTest, CharAtOutsideTheTextGivesTheLastCharacter) {
    PString s("abc");
    EXPECT_EQ(*s.CharAt(0), 'a');
    EXPECT_EQ(*s.CharAt(2), 'c');
    EXPECT_EQ(s.CharAt(3), s.CharAt(2));
    EXPECT_EQ(s.CharAt(100), s.CharAt(2));
    EXPECT_EQ(s.CharAt(-1), s.CharAt(2));
    PString empty;
    // With no last character, the address one before the text is given, which is the count byte.
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(empty.CharAt(0)), empty.LengthPrefixed());
}

TEST(PStringTest, JoiningTexts) {
    PString a("ab");
    PString b("cde");
    // Concat builds a new string of 2 + 3 characters in 7 bytes and leaves a as it was, which the
    // next two checks rely on.
    PString joined = a.Concat(b);
    EXPECT_EQ(std::string(joined.CString()), "abcde");
    EXPECT_EQ(joined.Capacity(), 7);
    EXPECT_EQ(std::string(a.ConcatText("!").CString()), "ab!");
    EXPECT_EQ(std::string(a.ConcatText(nullptr).CString()), "ab");

    PString roomy(int32_t(20));
    const unsigned char* buffer = roomy.LengthPrefixed();
    roomy.AppendText("x");
    // Append returns the new length: 1 + 3 = 4, and then 4 + 4 = 8 when the string is added to
    // itself.
    EXPECT_EQ(roomy.Append(b), 4);
    EXPECT_EQ(roomy.LengthPrefixed(), buffer);  // fits: written in place
    EXPECT_EQ(Prefixed(roomy), "xcde");
    EXPECT_EQ(roomy.Append(roomy), 8);  // itself
    EXPECT_EQ(std::string(roomy.CString()), "xcdexcde");

    PString tight("ab");
    // The source is the very buffer being replaced: 4 bytes must become 6, so the old characters
    // have to be read before that buffer goes.
    tight.Append(tight);  // grows
    EXPECT_EQ(std::string(tight.CString()), "abab");
    EXPECT_EQ(tight.Capacity(), 6);
    tight.AppendText(nullptr);
    tight.AppendText(tight.CString() + 2);  // its own characters
    EXPECT_EQ(std::string(tight.CString()), "ababab");
}

TEST(PStringTest, Equality) {
    struct Case {
        const char* a;
        const char* b;
        int equal;
    } cases[] = {{"", "", 1}, {"ab", "abc", 0}, {"abc", "abc", 1}, {"abc", "abd", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        PString a(c.a), b(c.b);
        EXPECT_EQ(PStringEquals(a, b), c.equal);
        EXPECT_EQ(PStringDiffers(a, b), 1 - c.equal);
    }
    // Made with room for 50 characters, against a string whose buffer just fits.
    PString roomy(int32_t(50));
    roomy.AppendText("abc");
    EXPECT_EQ(PStringEquals(roomy, PString("abc")), 1);  // capacity does not matter
}

std::vector<std::string> Tokens(const std::string& text, const char* delimiters) {
    PStringTokenizer t;
    t.Assign(text.c_str());
    std::vector<std::string> out;
    while (t.NextToken(delimiters)) out.push_back(t.Token());
    return out;
}

TEST(PStringTokenizerTest, SplitsAtDelimiters) {
    using V = std::vector<std::string>;
    // A delimiter string is a set of characters. A token ends at the first of them, and the run
    // that follows is skipped, so "12,," gives one token and "a, b ,c" gives three. A delimiter at
    // the very start still gives an empty token. An empty set gives the whole text. Of 300
    // characters 254 are kept and the rest are dropped, so the next token is x.
    struct Case {
        std::string text;
        const char* delimiters;
        V tokens;
    } cases[] = {
        {"12,34", ",", V{"12", "34"}},
        {"1,2,3", ",", V{"1", "2", "3"}},
        {"12,,", ",", V{"12"}},
        {",a", ",", V{"", "a"}},
        {"a, b ,c", ", ", V{"a", "b", "c"}},
        {"", ",", V{}},
        {"abc", "", V{"abc"}},
        {std::string(300, 't') + ",x", ",", V{std::string(254, 't'), "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(Tokens(c.text, c.delimiters), c.tokens);
    }
}

// NextFloat reads a token as scanf's "%f" does in the "C" locale.
TEST(PStringTokenizerTest, FloatSyntax) {
    // Reading may stop early, as in "5x", but an unfinished "infin" or a bare "0x" fails.
    struct Case {
        const char* token;
        bool read;
        float value;
    } const cases[] = {
        {"1.5", true, 1.5f},      {"+2.5", true, 2.5f},   {".5", true, 0.5f},       {"-.25", true, -0.25f},
        {"1e3", true, 1000.0f},   {"1e+", true, 1.0f},    {"5x", true, 5.0f},       {"0x10", true, 16.0f},
        {"0x.", true, 0.0f},      {"0x", false, 0.0f},    {"inf", true, HUGE_VALF}, {"infin", false, 0.0f},
        {"1e99", true, HUGE_VALF}, {"3,5", true, 3.0f},   {"-", false, 0.0f},       {"abc", false, 0.0f},
    };
    for (const Case& c : cases) {
        PStringTokenizer t;
        t.Assign(c.token);
        // The odd starting value shows that a failed read leaves the caller's variable alone.
        float value = -9.0f;
        EXPECT_EQ(t.NextFloat(&value, " "), c.read) << c.token;
        EXPECT_EQ(value, c.read ? c.value : -9.0f) << c.token;
    }
}

TEST(PStringTokenizerTest, NumbersReadAlikeUnderACommaLocale) {
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    PStringTokenizer t;
    t.Assign("1.5 2,5 -3");
    float f = 0.0f;
    int32_t i = 0;
    EXPECT_TRUE(t.NextFloat(&f, " "));
    EXPECT_EQ(f, 1.5f);
    // Reading stops at the comma, but the whole token "2,5" is used up, so the next call meets -3.
    EXPECT_TRUE(t.NextFloat(&f, " "));
    EXPECT_EQ(f, 2.0f);
    EXPECT_TRUE(t.NextInt(&i, " "));
    EXPECT_EQ(i, -3);
}

TEST(PStringTokenizerTest, NumbersAndPositions) {
    PStringTokenizer t;
    EXPECT_EQ(t.Capacity(), 257);
    t.Assign("1.5 -7 x 99999999999 end");
    float f = 0;
    int32_t i = 0;
    EXPECT_TRUE(t.NextFloat(&f, " "));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(t.NextInt(&i, " "));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(t.NextInt(&i, " "));  // "x": no number, token used up
    EXPECT_EQ(i, -7);
    EXPECT_TRUE(t.NextInt(&i, " "));
    EXPECT_EQ(i, INT32_MAX);  // clamped, not undefined
    // The extra byte is for the terminator.
    char copy[PStringTokenizer::kMaxTokenLength + 1];
    EXPECT_TRUE(t.NextTokenCopy(copy, " "));
    EXPECT_STREQ(copy, "end");
    EXPECT_FALSE(t.NextToken(" "));

    // The text has 24 characters, so 23 is the last valid index. Anything outside, negative
    // included, goes to 23 instead of failing. Setting the position also empties the current
    // token.
    struct Case {
        int32_t index;
        int32_t position;
    } cases[] = {{0, 0}, {4, 4}, {23, 23}, {24, 23}, {1000, 23}, {-5, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        t.SetPosition(c.index);
        EXPECT_EQ(t.Position(), c.position);
        EXPECT_STREQ(t.Token(), "");
    }
    // Index 4 is the minus sign, so the next token is read from there.
    t.SetPosition(4);
    EXPECT_TRUE(t.NextToken(" "));
    EXPECT_STREQ(t.Token(), "-7");

    PStringTokenizer empty;
    empty.SetPosition(3);
    // An empty text has no last character to fall back on, so the position is 0.
    EXPECT_EQ(empty.Position(), 0);
    EXPECT_FALSE(empty.NextToken(","));
}

}  // namespace
