/*
 * Fixes how plain and gzip streams read and write text. Each StreamReadTest runs over a plain
 * file, over the gzip class reading plain bytes and over the gzip class reading gzip, and expects
 * the same characters, numbers and lines. The StreamFileTest cases cover opening, writing through
 * a temporary file that replaces the target on a good close, failed writes and damaged input. Two
 * of them replay one mixed series of reads on both classes and compare the transcripts.
 * Single-character hold-back and bounded buffers run through all of it.
 */
#include "engine/fileio/FileStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/FileStreamTesting.h"
#include "engine/fileio/GzFileStream.h"
#include "engine/fileio/OpenStream.h"
#include "platform/win32/Win32File.h"
#include "tests/base/CommaLocale.h"
#include "tests/engine/fileio/FileIoTestSupport.h"

namespace {

// The three ways a text reaches the shared operations.
enum class Source { kPlainFile, kGzOverPlain, kGzOverGzip };

class StreamReadTest : public FileIoTest, public ::testing::WithParamInterface<Source> {
protected:
    // The mode is binary, so CR and LF reach the reader as written. Each call writes the same
    // in.txt, so a test must be finished with one stream before it asks for the next.
    StreamPtr Over(const std::string& text) {
        const Source s = GetParam();
        const std::string path = Put("in.txt", s == Source::kGzOverGzip ? Gzip(text) : text);
        StreamPtr stream(s == Source::kPlainFile ? new FileStream(path.c_str(), "rb")
                                                 : static_cast<FileStream*>(new GzFileStream(path.c_str(), "rb")));
        EXPECT_TRUE(stream->IsOpen());
        return stream;
    }
    // Every character left in the stream.
    static std::string Rest(FileStream& s) {
        // Getc hands out a held-back character first, so that character is part of the result. The
        // end is tested on the 32-bit value before the cast to char, which keeps a byte 255 from
        // looking like the end. The stream is used up afterwards.
        std::string out;
        for (int32_t c = s.Getc(); c != kStreamEnd; c = s.Getc()) out += static_cast<char>(c);
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(AllSources, StreamReadTest,
                         ::testing::Values(Source::kPlainFile, Source::kGzOverPlain, Source::kGzOverGzip),
                         [](const ::testing::TestParamInfo<Source>& source) {
                             // The returned word becomes the last part of the test's name, so a
                             // failing run shows which source it read.
                             switch (source.param) {
                                 case Source::kPlainFile: return std::string("Plain");
                                 case Source::kGzOverPlain: return std::string("GzOverPlain");
                                 case Source::kGzOverGzip: return std::string("GzOverGzip");
                             }
                             return std::string("Unknown");
                         });

TEST_P(StreamReadTest, GetcUngetcAndEveryByteValue) {
    // The text is put together piece by piece because a zero byte inside a literal would end it
    // when a std::string is made from it.
    std::string text = "ab";
    text += '\xFF';
    text += '\0';
    text += "z";
    StreamPtr s = Over(text);
    EXPECT_EQ(s->Getc(), 'a');
    // One character can be held; a second Ungetc is refused and changes nothing.
    EXPECT_TRUE(s->Ungetc('a'));
    EXPECT_FALSE(s->Ungetc('q'));
    EXPECT_EQ(s->Getc(), 'a');
    // Holding the end holds nothing.
    EXPECT_TRUE(s->Ungetc(kStreamEnd));
    EXPECT_EQ(s->Getc(), 'b');
    EXPECT_EQ(s->Getc(), 0xFF);  // a byte 255 is text, not the end
    EXPECT_EQ(s->Getc(), 0);
    EXPECT_EQ(s->Getc(), 'z');
    EXPECT_EQ(s->Getc(), kStreamEnd);
    EXPECT_EQ(s->Getc(), kStreamEnd);
    EXPECT_FALSE(s->HasReadError());
}

TEST_P(StreamReadTest, ReadLong) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;     // when ok
        const char* rest;  // what stays in the stream
    };
    // Once a minus or a digit is taken the read succeeds, even without digits: "-x" gives 0 and
    // leaves the x. A plus is not accepted as a start. Reading stops at the first character that
    // does not fit, so "12.5" gives 12 and leaves ".5", and values beyond 32 bits stop at the
    // nearest limit.
    const Case cases[] = {
        {"-12x", true, -12, "x"},
        {"  \t\r\n 42 7", true, 42, " 7"},
        {"-", true, 0, ""},
        {"-x", true, 0, "x"},
        {"+5", false, 0, "+5"},
        {"x1", false, 0, "x1"},
        {"", false, 0, ""},
        {"12.5", true, 12, ".5"},
        {"99999999999", true, INT32_MAX, ""},
        {"-99999999999", true, INT32_MIN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StreamPtr s = Over(c.text);
        // 777 appears in no case, so it shows whether a refused read left the caller's variable
        // alone.
        int32_t value = 777;
        EXPECT_EQ(s->ReadLong(&value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 777);  // a failed read keeps the old value
        EXPECT_EQ(Rest(*s), c.rest);
    }
    StreamPtr s = Over(" 5 -6");
    int32_t a = 0, b = 0;
    EXPECT_TRUE(s->ReadInt(&a));
    EXPECT_TRUE(s->ReadInt(&b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -6);
}

TEST_P(StreamReadTest, ReadDouble) {
    struct Case {
        const char* text;
        bool ok;
        double value;
        const char* rest;
    };
    // In "4e++1" the reader takes "4e+", the second plus stops it, and an exponent without digits
    // counts for nothing, so the value is 4 and "+1" stays. A sign in the middle is taken right
    // after the e and nowhere else, as "5-3" shows. An exponent too large gives infinity but still
    // counts as read.
    const Case cases[] = {
        {"1.5e-2,", true, 0.015, ","},
        {"3e+2", true, 300.0, ""},
        {"1e+06 2", true, 1e6, " 2"},   // as "%g" writes a million
        {"4e++1", true, 4.0, "+1"},     // one sign only
        {"1.2.3", true, 1.2, ".3"},
        {"2.5e-3", true, 0.0025, ""},
        {"-0.5 1", true, -0.5, " 1"},
        {"5-3", true, 5.0, "-3"},
        {"1e5e3", true, 1e5, "e3"},
        {"-", true, 0.0, ""},
        {".", true, 0.0, ""},
        {".25", true, 0.25, ""},
        {"x", false, 0.0, "x"},
        {"+1", false, 0.0, "+1"},
        {"", false, 0.0, ""},
        {"1e999", true, HUGE_VAL, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StreamPtr s = Over(c.text);
        double value = 777.0;
        EXPECT_EQ(s->ReadDouble(&value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : 777.0);
        EXPECT_EQ(Rest(*s), c.rest);
    }
    StreamPtr s = Over("0.1 x");
    float f = 9.0f;
    EXPECT_TRUE(s->ReadFloat(&f));
    EXPECT_EQ(f, 0.1f);
    // The refused read leaves f as it was and keeps the x in the stream.
    EXPECT_FALSE(s->ReadFloat(&f));
    EXPECT_EQ(f, 0.1f);
}

// A host process may set a locale with a decimal comma: numbers read alike.
TEST_P(StreamReadTest, NumbersReadAlikeUnderACommaLocale) {
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    StreamPtr s = Over("1.5 -2.25e1 .5 12 3,5");
    double a = 0, b = 0, c = 0;
    int32_t n = 0;
    EXPECT_TRUE(s->ReadDouble(&a));
    EXPECT_TRUE(s->ReadDouble(&b));
    EXPECT_TRUE(s->ReadDouble(&c));
    EXPECT_TRUE(s->ReadLong(&n));
    EXPECT_EQ(a, 1.5);
    EXPECT_EQ(b, -22.5);
    EXPECT_EQ(c, 0.5);
    EXPECT_EQ(n, 12);
    // A comma ends a number even when the locale uses it as the decimal sign, so "3,5" gives 3 and
    // leaves ",5".
    EXPECT_TRUE(s->ReadDouble(&a));
    EXPECT_EQ(a, 3.0);
    EXPECT_EQ(Rest(*s), ",5");
}

TEST_P(StreamReadTest, NumberTextIsBoundedByScratch) {
    // 3,000 digits: the scratch area holds 2,047 characters of a number; the
    // number stops there and the rest stays in the stream.
    const std::string digits(3000, '7');
    // With 2,047 characters taken, 3,000 - 2,047 = 953 digits stay. A second ReadLong would go on
    // with them as a number of its own.
    const std::string rest(3000 - (kStreamScratchBytes - 1), '7');
    {
        StreamPtr s = Over(digits + " end");
        int32_t value = 0;
        EXPECT_TRUE(s->ReadLong(&value));
        EXPECT_EQ(value, INT32_MAX);
        EXPECT_EQ(Rest(*s), rest + " end");
    }
    {
        StreamPtr s = Over("0." + digits);
        double value = 0;
        EXPECT_TRUE(s->ReadDouble(&value));
        EXPECT_NEAR(value, 0.7777777, 1e-6);
        // The "0." takes two of the 2,047 places, so 3,002 - 2,047 = 955 digits are left over.
        EXPECT_EQ(Rest(*s).size(), digits.size() + 2 - (kStreamScratchBytes - 1));
    }
}

// Number text reads to the value the locale-free parser gives the same text,
// bit for bit: short decimals, long mantissas, large and small powers, signs
// and zeros alike.
TEST_P(StreamReadTest, NumbersReadAsTheirTextParses) {
    // The fixed seed produces the same texts on each run, so a mismatch can be repeated.
    std::mt19937 random(52);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + pick(10));
        return d;
    };
    std::vector<std::string> reals;
    std::vector<std::string> integers;
    for (int i = 0; i < 4000; ++i) {
        std::string r = pick(3) == 0 ? "-" : "";
        r += digits(pick(4) == 0 ? pick(20) : pick(4));
        if (pick(3) != 0) r += "." + digits(pick(4) == 0 ? pick(20) : pick(7));
        if (pick(4) == 0) r += std::string(pick(2) ? "e" : "E") + (pick(3) == 0 ? "" : pick(2) ? "-" : "+") + digits(pick(4));
        reals.push_back(r.empty() ? "0" : r);
        integers.push_back((pick(3) == 0 ? "-" : "") + digits(1 + pick(pick(5) == 0 ? 25 : 9)));
    }
    // All pairs go into one stream, separated by a blank or a line end. A read that took too much
    // or too little would therefore upset the number after it as well.
    std::string text;
    for (size_t i = 0; i < reals.size(); ++i) text += reals[i] + " " + integers[i] + "\n";
    StreamPtr s = Over(text);
    for (size_t i = 0; i < reals.size(); ++i) {
        SCOPED_TRACE(reals[i] + " " + integers[i]);
        double expected = 0.0;
        // Texts such as "-" or "." hold no digits. The parser refuses them, while ReadDouble
        // answers true with 0, so 0 is what must be expected.
        if (!ParseDouble(reals[i].c_str(), expected)) expected = 0.0;
        double value = 777.0;
        ASSERT_TRUE(s->ReadDouble(&value));
        // Comparing bits tells -0.0 from 0.0, which == treats as equal.
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected));
        int64_t wide = 0;
        ASSERT_NE(ParseInteger(integers[i].c_str(), wide), nullptr);
        int32_t n = 0;
        ASSERT_TRUE(s->ReadLong(&n));
        // ReadLong stops at the 32-bit limits instead of wrapping, so the wide value is clamped
        // before the comparison.
        EXPECT_EQ(n, static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX)));
    }
}

// Decimals where a conversion that rounds twice, or not at all, goes wrong
// read as the C library's strtod gives them, bit for bit, whether the text
// takes the short in-buffer path or the general parser.
TEST_P(StreamReadTest, TrickyDecimalsReadAsStrtodGivesThem) {
    const char* const cases[] = {
        "0.1", "0.3", "-0", "-0.0", "0", "0.", ".0", "-.5",
        "123456789012345",                  // 15 digits: exact
        "1234567890123456",                 // 16 digits: general path
        "0.000000000000001",                // 15 fraction digits
        "0.0000000000000001",               // 16 fraction digits
        "9007199254740993",                 // 2^53 + 1: halfway, rounds to even
        "9007199254740995",                 // 2^53 + 3: halfway, rounds up to even
        "9007199254740993.0000000000000001",  // just above halfway
        "3.14159265358979323846264338327950288419716939937510",
        "1e22", "1e23", "-1e22", "1e-22", "1e-23", "8.589973e9", "5.e5", "1e5.5", "-4.25E+2", "1e-0005",
        "1e00005", "123456789012345e-22", "123456789012345e-23",
        "1.7976931348623157e308",           // largest finite
        "1.7976931348623158e308",           // rounds down to the largest finite
        "1.7976931348623159e308",           // overflows
        "1e400", "-1e400", "1e-400", "-1e-400",
        "2.2250738585072014e-308",          // smallest normal
        "2.2250738585072011e-308",          // largest subnormal region
        "4.9406564584124654e-324",          // smallest subnormal
        "2.4703282292062327e-324",          // just below half of it: 0
        "2.4703282292062328e-324",          // just above half of it
        "0.00000000000000000000000000000000000000000000001",
        "100000000000000000000000000000000000000000000000000000000000000000000",
    };
    std::string text;
    // The texts share one stream, so each must be taken up to its line end. For "1e5.5" strtod
    // stops after 1e5, but the reader has to take the ".5" along too: left in the stream, it would
    // be read as 0.5 in place of the following -425.
    for (const char* c : cases) text += std::string(c) + "\n";
    StreamPtr s = Over(text);
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        const double expected = std::strtod(c, nullptr);
        double value = 777.0;
        ASSERT_TRUE(s->ReadDouble(&value));
        EXPECT_EQ(std::bit_cast<uint64_t>(value), std::bit_cast<uint64_t>(expected));
    }
}

TEST_P(StreamReadTest, ReadToken) {
    StreamPtr s = Over("  abcdef\tgh\n");
    char token[4];
    // Four bytes hold a, b, c and the closing zero. The c is also held back, so the next token
    // starts with it and reads "cdef"; joining the pieces of a cut token would therefore double a
    // character.
    EXPECT_TRUE(s->ReadToken(token, sizeof token));
    EXPECT_STREQ(token, "abc");
    // A full buffer holds back its last character.
    char big[64];
    EXPECT_TRUE(s->ReadToken(big, sizeof big));
    EXPECT_STREQ(big, "cdef");
    EXPECT_EQ(s->Getc(), '\t');  // the blank that ended the token was held back
    EXPECT_TRUE(s->ReadToken(big, sizeof big));
    EXPECT_STREQ(big, "gh");
    // At the end of the text the token is refused and the buffer is set to an empty string, so
    // nothing from the previous token stays in it.
    EXPECT_FALSE(s->ReadToken(big, sizeof big));
    EXPECT_STREQ(big, "");

    // Below 2 characters of room only blanks are skipped.
    StreamPtr t = Over("   xy");
    // With one byte there is room for the closing zero and no character. The blanks are gone
    // afterwards but the x is still there to be read.
    char one[1] = {'q'};
    EXPECT_FALSE(t->ReadToken(one, sizeof one));
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(t->Getc(), 'x');
}

TEST_P(StreamReadTest, ReadLine) {
    struct Case {
        const char* label;
        std::string text;
        int32_t size;
        std::vector<std::string> lines;  // successive ReadLine results
    };
    // The size includes the closing zero, so 4 bytes return at most 3 characters. A CR LF pair is
    // kept together while there is room; otherwise its LF comes back as a line of its own. A
    // return of 0 means the end of the text or a size below 2.
    const Case cases[] = {
        {"LF", "ab\ncd", 64, {"ab\n", "cd", ""}},
        {"CR LF taken whole", "ab\r\ncd\n", 64, {"ab\r\n", "cd\n"}},
        {"CR alone", "ab\rcd\n", 64, {"ab\r", "cd\n"}},
        {"LF CR is two line ends", "ab\n\rcd", 64, {"ab\n", "\r", "cd"}},
        {"full buffer continues", "abcdef\n", 4, {"abc", "def", "\n"}},
        {"no room for the LF of CR LF", "ab\r\nc", 4, {"ab\r", "\n", "c"}},
        {"size below 2", "abc", 1, {"", ""}},
        // Lines longer than a sixteen-character stretch, their ends on either
        // side of one.
        {"long LF", std::string(40, 'a') + "\nb", 64, {std::string(40, 'a') + "\n", "b"}},
        {"LF first of a stretch", std::string(16, 'a') + "\n", 64, {std::string(16, 'a') + "\n"}},
        {"CR last of a stretch", std::string(31, 'a') + "\rb", 64, {std::string(31, 'a') + "\r", "b"}},
        {"long CR LF", std::string(20, 'a') + "\r\nb", 64, {std::string(20, 'a') + "\r\n", "b"}},
        {"long line cut by the buffer", std::string(37, 'a') + "\n", 20,
         {std::string(19, 'a'), std::string(18, 'a') + "\n", ""}},
        {"long line ends at the buffer's end", std::string(18, 'a') + "\r\n", 20,
         {std::string(18, 'a') + "\r", "\n", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        for (const std::string& expected : c.lines) {
            // The buffer starts full of Q, so a missing closing zero, or an untouched buffer at
            // size 1, would show in the text compared below.
            std::vector<char> buffer(static_cast<size_t>(c.size) + 1, 'Q');
            const int32_t n = s->ReadLine(buffer.data(), c.size);
            EXPECT_EQ(n, static_cast<int32_t>(expected.size()));
            EXPECT_EQ(std::string(buffer.data()), expected);
        }
    }
    // A zero byte ends a line and is counted.
    std::string zero("ab");
    zero += '\0';
    zero += "cd";
    StreamPtr s = Over(zero);
    char buffer[16];
    // The count is the way to notice the zero byte: it says 3 where the length of the string says
    // 2.
    EXPECT_EQ(s->ReadLine(buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(s->ReadLine(buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "cd");
    // Also past the first sixteen characters.
    std::string longZero(20, 'a');
    longZero += '\0';
    longZero += "cd";
    StreamPtr t = Over(longZero);
    char wide[64];
    EXPECT_EQ(t->ReadLine(wide, sizeof wide), 21);
    EXPECT_EQ(std::string(wide), std::string(20, 'a'));
    EXPECT_EQ(t->ReadLine(wide, sizeof wide), 2);
    EXPECT_STREQ(wide, "cd");
}

TEST_P(StreamReadTest, ReadRestOfLine) {
    struct Case {
        const char* label;
        const char* text;
        const char* value;
        const char* rest;
    };
    // Leading blanks are skipped, but not past the line end, or an empty value would return "next"
    // from the following line. Trailing line ends, blanks and tabs are then trimmed, and an
    // opening quote is dropped, along with a closing one if the value has both. A quote at the end
    // alone belongs to the value.
    const Case cases[] = {
        {"quoted with blanks", "   \"a b\"  \r\nnext", "a b", "next"},
        {"empty rest takes the line end", "\r\nnext", "", "next"},
        {"blanks then LF", " \t \nnext", "", "next"},
        {"opening quote only", "\"abc\n", "abc", ""},
        {"closing quote only is kept", "abc\"\n", "abc\"", ""},
        {"single quote", "\"\n", "", ""},
        {"trailing form feed stops the trimming", "abc\f \n", "abc\f", ""},
        {"no line end", "  tail", "tail", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        char buffer[64];
        EXPECT_EQ(s->ReadRestOfLine(buffer, sizeof buffer), static_cast<int32_t>(std::strlen(c.value)));
        EXPECT_STREQ(buffer, c.value);
        EXPECT_EQ(Rest(*s), c.rest);
    }
}

// A value longer than the buffer is cut there, the rest of its line goes
// with it (never read as the next line), and the caller learns that it did
// not fit and what the whole value was. A raw line longer than the buffer
// whose value fits once its quotes and trailing blanks go fits.
TEST_P(StreamReadTest, ReadRestOfLineTakesTheWholeLine) {
    const std::string v20(20, 'v');
    // At 5,000 characters the line is longer than the stream's 2,048-byte scratch area, so it
    // cannot be gathered in one piece.
    const std::string far(5000, 'w');
    struct Case {
        const char* label;
        std::string text;
        std::string value;  // in a buffer of 20 bytes
        bool fitted;
        std::string whole;
        std::string rest;
    };
    // Twenty bytes hold 19 characters and the closing zero. In the trailing blanks case the raw
    // line has 18 letters and 11 blanks, which is over the limit, yet the value fits once it is
    // trimmed. The length is therefore judged after quotes and blanks are gone.
    const Case cases[] = {
        {"19 characters fit", v20.substr(1) + "\nnext", v20.substr(1), true, v20.substr(1), "next"},
        {"20 characters are cut", v20 + "\nnext", v20.substr(1), false, v20, "next"},
        {"far longer, across many reads", far + "\r\nnext", far.substr(0, 19), false, far, "next"},
        {"quoted 19 characters fit", "\"" + v20.substr(1) + "\"\nnext", v20.substr(1), true, v20.substr(1), "next"},
        {"quoted 20 characters are cut", "\"" + v20 + "\"\nnext", v20.substr(1), false, v20, "next"},
        {"trailing blanks past the buffer", v20.substr(2) + "          \t\nnext", v20.substr(2), true,
         v20.substr(2), "next"},
        {"CR LF at the buffer's end", v20.substr(1) + "\r\nnext", v20.substr(1), true, v20.substr(1), "next"},
        {"no line end", far, far.substr(0, 19), false, far, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        char buffer[20];
        // The old text has to be cleared when the value fits, because an empty string is the sign
        // that nothing was cut. When something was cut, the string receives the whole value, not
        // just the missing tail.
        std::string overflow = "left from before";
        EXPECT_EQ(s->ReadRestOfLine(buffer, sizeof buffer, &overflow), static_cast<int32_t>(c.value.size()));
        EXPECT_EQ(std::string(buffer), c.value);
        EXPECT_EQ(overflow.empty(), c.fitted);
        EXPECT_EQ(overflow, c.fitted ? "" : c.whole);
        EXPECT_EQ(Rest(*s), c.rest);
    }
}

TEST_P(StreamReadTest, ReadWholeLineDropsWhatDoesNotFit) {
    StreamPtr s = Over(std::string(3000, 'a') + "\nb\r\nc");
    char buffer[8];
    std::string rest;
    EXPECT_EQ(s->ReadWholeLine(buffer, sizeof buffer, &rest), 7);
    EXPECT_EQ(std::string(buffer), std::string(7, 'a'));
    // Here the string receives only what the buffer could not hold, unlike in ReadRestOfLine:
    // 3,000 - 7 = 2,993 letters and the line end.
    EXPECT_EQ(rest, std::string(2993, 'a') + "\n");
    EXPECT_EQ(s->ReadWholeLine(buffer, 3, &rest), 2);
    EXPECT_EQ(std::string(buffer), "b\r") << "the LF of the pair goes with the line";
    EXPECT_EQ(rest, "\n");
    EXPECT_EQ(s->ReadWholeLine(buffer, sizeof buffer), 1);
    EXPECT_EQ(std::string(buffer), "c");

    // What is handed on of a line is bounded; the line still goes whole.
    StreamPtr huge = Over(std::string(kLineRestLimit + 5000, 'h') + "\nnext");
    // The text beyond the limit is dropped without a sign in the return value, so a rest of
    // exactly kLineRestLimit characters may be incomplete.
    EXPECT_EQ(huge->ReadWholeLine(buffer, sizeof buffer, &rest), 7);
    EXPECT_EQ(rest.size(), kLineRestLimit);
    EXPECT_EQ(Rest(*huge), "next");
}

TEST_P(StreamReadTest, ReadRawLineLineEnds) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> lines;
    };
    // LF, CR and both pairs each come back as one LF, and a last line without an end gets one. A
    // pair is two different characters, so "\n\r\n\n" splits into LF CR, LF and LF: three empty
    // lines. A backslash before a line end is replaced, together with that end, by two blanks:
    // "a\\\nb" becomes "a  b".
    const Case cases[] = {
        {"LF", "a\nb\n", {"a\n", "b\n"}},
        {"CR", "a\rb\r", {"a\n", "b\n"}},
        {"CR LF", "a\r\nb\r\n", {"a\n", "b\n"}},
        {"LF CR", "a\n\rb\n\r", {"a\n", "b\n"}},
        {"empty lines", "\n\r\n\n", {"\n", "\n", "\n"}},
        {"CR LF then LF is two ends", "a\r\n\nb", {"a\n", "\n", "b\n"}},
        {"last line without a line end is kept", "a\nlast", {"a\n", "last\n"}},
        {"continuation", "f 1 \\\n2 3\n", {"f 1   2 3\n"}},
        {"continuation over CR LF", "a\\\r\nb\r\n", {"a  b\n"}},
        {"only a backslash continues", "a\\\nb\nc\n", {"a  b\n", "c\n"}},
        {"continuation at the end", "a\\\n", {"a  \n"}},
        {"byte 255 is text", std::string("a\xFF" "b\nc\n"), {"a\xFF" "b\n", "c\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        char buffer[64];
        for (const std::string& expected : c.lines) {
            int32_t length = -1;
            ASSERT_TRUE(s->ReadRawLine(buffer, sizeof buffer, &length));
            // The string is built from the returned length, so that the length is checked along
            // with the text.
            EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), expected);
        }
        EXPECT_FALSE(s->ReadRawLine(buffer, sizeof buffer));
        EXPECT_STREQ(buffer, "");
    }
}

TEST_P(StreamReadTest, ReadRawLineCutsLongLinesWithoutLosingText) {
    // Pieces of 4 characters: the line comes back whole when joined, a CR LF
    // split between two calls still counts once, and a backslash at the cut
    // still continues the line.
    struct Case {
        const char* label;
        std::string text;
        std::string joined;
    };
    // A buffer of 4 gives pieces of 3. "abc\r\ndef" fills the first piece with "abc", so the CR LF
    // is met by the next call and must come out as a single LF. In "ab\\\ncd" the backslash is the
    // third character, and the reader has to look at what follows before it may hand it out.
    const Case cases[] = {
        {"long line", "abcdefghij\nk\n", "abcdefghij\nk\n"},
        {"pair split across calls", "abc\r\ndef\r\n", "abc\ndef\n"},
        {"backslash at the cut", "ab\\\ncd\n", "ab  cd\n"},
        {"backslash at a later cut", "abcde\\\nf\n", "abcde  f\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StreamPtr s = Over(c.text);
        std::string joined;
        char buffer[4];
        int32_t length = 0;
        int guard = 0;
        // The guard ends the loop if a read keeps answering true without getting further. Each
        // piece must hold at least one character, so a caller that joins pieces makes progress.
        while (s->ReadRawLine(buffer, sizeof buffer, &length) && ++guard < 100) {
            EXPECT_LE(length, 3);
            EXPECT_GT(length, 0);
            joined.append(buffer, static_cast<size_t>(length));
        }
        EXPECT_EQ(joined, c.joined);
    }
}

TEST_P(StreamReadTest, TellSizeAndRewind) {
    StreamPtr s = Over("hello\nworld\n");
    char buffer[16];
    ASSERT_TRUE(s->ReadRawLine(buffer, sizeof buffer));
    // The position counts characters of the text, so it is 6 after "hello\n" for gzip input too,
    // whatever number of packed bytes was read.
    EXPECT_EQ(s->Tell(), 6);
    if (GetParam() == Source::kPlainFile) {
        EXPECT_EQ(s->Size(), 12);
        EXPECT_EQ(s->Tell(), 6);  // Size leaves the position alone
    } else {
        // Over the gzip class the size is just one past the position and says nothing about how
        // long the text is, so it cannot be used to allocate a buffer for the whole text.
        EXPECT_EQ(s->Size(), 7);  // Tell plus 1
    }
    // The X was never in the file. If Rewind kept it, the next Getc would return it in place of
    // the h.
    EXPECT_TRUE(s->Ungetc('X'));
    EXPECT_TRUE(s->Rewind());
    // Nothing held back survives the rewind.
    EXPECT_EQ(s->Getc(), 'h');
    EXPECT_EQ(s->Tell(), 1);
}

TEST(FileStreamClosedTest, ClosedStreamsAnswerAsDocumented) {
    FileStream plain;
    GzFileStream gz;
    struct Case {
        const char* label;
        FileStream* s;
        int64_t tell;
        int64_t size;
    };
    // The gzip class answers 0 and 1 even when closed, the same position-plus-1 rule as for an
    // open stream, while the plain one reports -1 for both.
    const Case cases[] = {{"plain", &plain, -1, -1}, {"gz", &gz, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FileStream& s = *c.s;
        EXPECT_FALSE(s.IsOpen());
        // A closed stream gives 0, as a zero byte would, and not kStreamEnd. A loop that waits for
        // the end must therefore check IsOpen first.
        EXPECT_EQ(s.Getc(), 0);
        EXPECT_FALSE(s.Ungetc('a'));
        EXPECT_FALSE(s.SkipWhitespace());
        // The line reads return 0 and leave the buffer alone, whereas on an open stream at its end
        // ReadLine clears it. A caller that ignores the count would go on with old text.
        char buffer[8] = "keep";
        EXPECT_EQ(s.ReadLine(buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_EQ(s.ReadRestOfLine(buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "keep");
        EXPECT_FALSE(s.ReadToken(buffer, sizeof buffer));
        EXPECT_FALSE(s.ReadRawLine(buffer, sizeof buffer));
        int32_t l = 3;
        double d = 3;
        EXPECT_FALSE(s.ReadLong(&l));
        EXPECT_FALSE(s.ReadDouble(&d));
        EXPECT_EQ(l, 3);
        EXPECT_FALSE(s.Printf("x"));
        EXPECT_FALSE(s.Rewind());
        EXPECT_EQ(s.Tell(), c.tell);
        EXPECT_EQ(s.Size(), c.size);
        EXPECT_TRUE(s.Close());
        EXPECT_STREQ(s.path, "");
        EXPECT_STREQ(s.mode, "");
        EXPECT_EQ(s.pushback, kNoPushback);
    }
    EXPECT_TRUE(gz.IsCompressed());
}

using StreamFileTest = FileIoTest;

TEST_F(StreamFileTest, OpenStreamPicksModeAndKind) {
    struct Case {
        uint32_t flags;
        uint8_t compress;
        const char* mode;
        bool compressedKind;
    };
    // Reading uses the gzip class whatever the compress flag says, because that class also reads
    // plain files. The flag decides the class when writing or appending.
    const Case cases[] = {
        {kStreamRead, 0, "rb", true},          {kStreamRead, 1, "rb", true},
        {kStreamWrite, 0, "wb", false},        {kStreamWrite, 1, "wb", true},
        {kStreamAppend, 0, "ab", false},       {kStreamAppend, 1, "ab", true},
        {kStreamRead | kStreamText, 0, "rt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " compress " << int(c.compress));
        // The file is written anew for each case, so the reading cases find it and no case sees
        // what an earlier one wrote.
        const std::string path = Put("open.txt", "x");
        StreamPtr s(OpenStream(path.c_str(), c.flags, c.compress));
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->mode, c.mode);
        EXPECT_STREQ(s->path, path.c_str());
        EXPECT_EQ(dynamic_cast<GzFileStream*>(s.get()) != nullptr, c.compressedKind);
        EXPECT_TRUE(s->Close());
    }
    // Failing to open gives a null pointer, never a closed stream: for a missing file, for a
    // missing folder on the way, and for a path that is itself a folder.
    EXPECT_EQ(OpenStream(folder_.Win("missing.txt").c_str(), kStreamRead, 0), nullptr);
    EXPECT_EQ(OpenStream(folder_.Win("no\\folder\\new.txt").c_str(), kStreamWrite, 0), nullptr);
    folder_.MakeFolder("dir");
    EXPECT_EQ(OpenStream(folder_.Win("dir").c_str(), kStreamRead, 0), nullptr);
    EXPECT_EQ(OpenStream(folder_.Win("dir").c_str(), kStreamWrite, 0), nullptr);
}

TEST_F(StreamFileTest, WritesPlainCompressedAndAppended) {
    const std::string plain = folder_.Win("plain.txt");
    StreamPtr w(OpenStream(plain.c_str(), kStreamWrite, 0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Printf("v %f %d %s\n", 1.5, -3, "x"));
    EXPECT_TRUE(w->Close());
    EXPECT_EQ(Read("plain.txt"), "v 1.500000 -3 x\n");

    StreamPtr a(OpenStream(plain.c_str(), kStreamAppend, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->Printf("more\n"));
    EXPECT_TRUE(a->Close());
    EXPECT_EQ(Read("plain.txt"), "v 1.500000 -3 x\nmore\n");

    // Compressed: a text longer than the 2,048-byte scratch is written whole.
    const std::string big(5000, 'q');
    const std::string packed = folder_.Win("packed.txt");
    StreamPtr z(OpenStream(packed.c_str(), kStreamWrite, 1));
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(z->Printf("head %d\n", 7));
    EXPECT_TRUE(z->Printf("%s\n", big.c_str()));
    EXPECT_TRUE(z->Printf("%s", ""));
    // The position counts text before packing: 7 for "head 7\n", then 5,000 and a line end, 5,008
    // in all. The empty Printf adds nothing but still answers true.
    EXPECT_EQ(z->Tell(), static_cast<int64_t>(7 + big.size() + 1));
    // The file has its new bytes once the stream is closed, so the close must come before the read
    // below.
    EXPECT_TRUE(z->Close());
    const std::string bytes = Read("packed.txt");
    EXPECT_TRUE(IsGzip(bytes));
    EXPECT_EQ(Gunzip(bytes), "head 7\n" + big + "\n");

    // Both read back alike through OpenStream.
    for (const char* name : {"plain.txt", "packed.txt"}) {
        SCOPED_TRACE(name);
        StreamPtr r(OpenStream(folder_.Win(name).c_str(), kStreamRead, 0));
        ASSERT_NE(r, nullptr);
        char line[8192];
        EXPECT_TRUE(r->ReadRawLine(line, sizeof line));
        EXPECT_FALSE(r->HasReadError());
    }
    EXPECT_FALSE(z->Printf("closed"));
}

TEST_F(StreamFileTest, NumbersWriteAlikeUnderACommaLocale) {
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(compress));
        StreamPtr w(OpenStream(folder_.Win("numbers.txt").c_str(), kStreamWrite, compress));
        ASSERT_NE(w, nullptr);
        // The formats cover fixed, rounded, short and exponent forms, because each of them writes
        // a decimal sign that the locale could turn into a comma.
        EXPECT_TRUE(w->Printf("v %f %.2f %g %e %d\n", 1.5, -0.25, 1e-5, 1234.5, 7));
        EXPECT_TRUE(w->Close());
        const std::string bytes = Read("numbers.txt");
        EXPECT_EQ(compress ? Gunzip(bytes) : bytes, "v 1.500000 -0.25 1e-05 1.234500e+03 7\n");
    }
}

TEST_F(StreamFileTest, GzipAndPlainReadTheSame) {
    std::string text;
    // Line ends are mixed, LF on every third line and CR LF on the others; ReadRawLine turns both
    // into LF, so the two streams can be compared line by line.
    for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    Put("a.txt", text);
    Put("a.txz", Gzip(text));
    StreamPtr plain(OpenStream(folder_.Win("a.txt").c_str(), kStreamRead, 0));
    StreamPtr packed(OpenStream(folder_.Win("a.txz").c_str(), kStreamRead, 0));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(packed, nullptr);
    // Both streams are of the gzip class, since OpenStream uses it for reading, so both report
    // position 0 plus 1 and not their length.
    EXPECT_EQ(plain->Size(), 1);
    EXPECT_EQ(packed->Size(), 1);
    char a[64], b[64];
    int lines = 0;
    for (;;) {
        const bool more = plain->ReadRawLine(a, sizeof a);
        // The answer is compared before the loop ends, so a packed stream that runs on or stops
        // early is noticed.
        EXPECT_EQ(packed->ReadRawLine(b, sizeof b), more);
        if (!more) break;
        EXPECT_STREQ(a, b);
        ++lines;
    }
    EXPECT_EQ(lines, 3000);
    EXPECT_FALSE(plain->HasReadError());
    EXPECT_FALSE(packed->HasReadError());
}

// The transcript of a fixed round of reads until the end of the input.
std::string Transcript(FileStream& s) {
    std::string out;
    // The token and line buffers are kept small so that the longer items are cut, which brings
    // held-back characters into the transcript.
    char token[8];
    for (int op = 0;; ++op) {
        bool ok = false;
        switch (op % 5) {
            case 0: {
                double v = 0.0;
                ok = s.ReadDouble(&v);
                out += "d" + std::to_string(ok) + ":" + std::to_string(std::bit_cast<uint64_t>(v));
                break;
            }
            case 1: ok = s.ReadToken(token, sizeof token); out += std::string("t") + token; break;
            case 2: {
                int32_t n = 0;
                ok = s.ReadLong(&n);
                out += "l" + std::to_string(ok) + ":" + std::to_string(n);
                break;
            }
            case 3: {
                const int32_t c = s.Getc();  // whatever is held back or next
                // This step alone ends the transcript. The other reads near the end still record
                // their refusals, and since each round of five takes at least one character here,
                // the loop comes to an end.
                if (c == kStreamEnd) return out;
                out += "c" + std::to_string(c);
                break;
            }
            case 4: {
                char line[6];
                out += "r" + std::to_string(s.ReadLine(line, sizeof line)) + ":" + line;
                break;
            }
        }
        // Recording the position after each read reveals a character that was lost or held back
        // twice even if the values happen to agree.
        out += "@" + std::to_string(s.Tell()) + ' ';
    }
}

// Tokens, numbers, lines and blanks that straddle the compressed stream's read
// buffer read as over the plain stream, whichever of their characters falls
// last in the buffer: the same results, values, held-back characters and
// rest of the text, the position after every read.
TEST_F(StreamFileTest, ReadsAcrossTheReadBufferMatchThePlainStream) {
    const std::string items =
        "-12.5e-3 token 4711  -0.25\t1e+06 x9 . - 7e 123456789012 longertoken -\nab\r\ncd\ref\r"
        " -98765432109876543210 2.5.1 0.1234567890123456789 1e400 ";
    // Each extra blank at the front moves the items one place along, over the full length of their
    // repeating pattern, so each of their characters comes to lie at the buffer's edge in some
    // pass. The text exceeds the buffer by at least two patterns, so the edge is always crossed.
    for (size_t shift = 0; shift <= items.size(); ++shift) {
        SCOPED_TRACE(shift);
        std::string text(shift, ' ');
        while (text.size() < kGzBufferBytes + 2 * items.size()) text += items;
        const std::string path = Put("edge.txt", text);
        // The classes are made directly, because OpenStream would give a gzip stream for both and
        // leave nothing to compare with. Both read the same plain file.
        FileStream plain(path.c_str(), "rb");
        GzFileStream packed(path.c_str(), "rb");
        ASSERT_TRUE(plain.IsOpen());
        ASSERT_TRUE(packed.IsOpen());
        const std::string expected = Transcript(plain);
        ASSERT_EQ(Transcript(packed), expected);
    }
}

TEST_F(StreamFileTest, BlankRunsOfEveryLengthReadAsThePlainStream) {
    // Runs of 0 to 40 blanks of every kind, between words made of the bytes
    // on either side of the blank range (BS, SO, US, '!', 0x89, 0xFF).
    const char kBlanks[] = " \t\n\v\f\r";
    const std::string words[] = {"\x08", "\x0e", "\x1f", "!", "\x89", "\xff", "12", "-3.5"};
    std::string text;
    for (int run = 0; run <= 40; ++run) {
        // The run's length sets which kind of blank comes first and the kinds then rotate, so long
        // runs contain all six. The words rotate too, so each one follows runs of several lengths.
        for (int i = 0; i < run; ++i) text += kBlanks[(run + i) % 6];
        text += words[static_cast<size_t>(run) % std::size(words)];
    }
    // The leading tabs move each run by 0 to 23 places, which is more than one sixteen-character
    // stretch, so the runs start at each offset within one.
    for (size_t shift = 0; shift < 24; ++shift) {
        SCOPED_TRACE(shift);
        const std::string path = Put("blanks.txt", std::string(shift, '\t') + text);
        FileStream plain(path.c_str(), "rb");
        GzFileStream packed(path.c_str(), "rb");
        ASSERT_TRUE(plain.IsOpen());
        ASSERT_TRUE(packed.IsOpen());
        ASSERT_EQ(Transcript(packed), Transcript(plain));
    }
}

TEST_F(StreamFileTest, TruncatedOrCorruptGzipIsAnError) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "v " + std::to_string(i) + " 0 0\n";
    const std::string good = Gzip(text);
    // The cases below cut and change bytes at set places; this makes sure the packed data is long
    // enough for the middle to lie well between header and trailer.
    ASSERT_GT(good.size(), 200u);
    struct Case {
        const char* label;
        std::string bytes;
    };
    std::string badCrc = good;
    badCrc[good.size() - 6] ^= 0x55;  // inside the CRC of the trailer
    std::string badData = good;
    badData[good.size() / 2] = static_cast<char>(~badData[good.size() / 2]);
    std::string badLength = good;
    badLength[good.size() - 2] ^= 0x01;  // inside the length of the trailer
    // A gzip member ends with four bytes of CRC and four of length. Some of these cases therefore
    // leave the packed data whole, and the error can be found only when the trailer is checked
    // after the last line.
    const Case cases[] = {
        {"cut in half", good.substr(0, good.size() / 2)},
        {"trailer missing", good.substr(0, good.size() - 8)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 10)},
        {"CRC wrong", badCrc},
        {"data corrupt", badData},
        {"length wrong", badLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = Put("bad.gz", c.bytes);
        StreamPtr s(OpenStream(path.c_str(), kStreamRead, 0));
        ASSERT_NE(s, nullptr);
        char line[64];
        int guard = 0;
        while (s->ReadRawLine(line, sizeof line) && ++guard < 10000) {
        }
        // Opening succeeds and reading just stops, so a false from ReadRawLine does not tell
        // damage from a normal end. The caller has to ask HasReadError once the reads are over.
        EXPECT_TRUE(s->HasReadError());
        s->Close();
    }
    // The good file ends without an error.
    const std::string path = Put("good.gz", good);
    StreamPtr s(OpenStream(path.c_str(), kStreamRead, 0));
    char line[64];
    int count = 0;
    while (s->ReadRawLine(line, sizeof line)) ++count;
    EXPECT_EQ(count, 2000);
    EXPECT_FALSE(s->HasReadError());
    EXPECT_TRUE(s->Close());
}

TEST_F(StreamFileTest, PathAndModeAreCutToTheirFields) {
    GzFileStream s;
    // The path has 403 characters, more than the field holds, and the mode is cut to 7. Both
    // fields are filled in even though the open fails.
    std::string longPath = "T:\\" + std::string(400, 'p');
    EXPECT_FALSE(s.Open(longPath.c_str(), "rb0123456789"));
    EXPECT_EQ(std::strlen(s.path), static_cast<size_t>(kStreamPathBytes - 1));
    EXPECT_STREQ(s.mode, "rb01234");
    EXPECT_FALSE(s.IsOpen());
}

TEST(FileIoStateTest, CompressOutputFlagLivesInTheState) {
    EXPECT_EQ(GetCompressOutput(), 0);
    {
        // The scope gives the flag a state of its own, and leaving it brings the old one back. The
        // fixture holds such a scope, so a flag set in one test does not reach another.
        FileIoStateScope scope;
        SetCompressOutput(1);
        EXPECT_EQ(GetCompressOutput(), 1);
        EXPECT_EQ(scope.State().compressOutput, 1);
    }
    EXPECT_EQ(GetCompressOutput(), 0);
}


// A write that fails is kept: the bytes up to the failure are in the file,
// every later write answers false without writing, and so does the close.
TEST_F(StreamFileTest, FailedWritesAreKeptToTheClose) {
    // The first write, "line one\n", has 9 characters. With an allowance of 10 it goes through and
    // the second write fails after one character; with 4 or 0 the first fails already. The same
    // counts hold for gzip, so the allowance is measured on the text and not on packed bytes.
    const struct {
        const char* label;
        int64_t allowance;
        bool firstWritten;
    } cases[] = {
        {"fails inside the second write", 10, true},
        {"fails at the first byte", 0, false},
        {"fails inside the first write", 4, false},
    };
    for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << (compress ? " (gzip)" : " (plain)"));
            Put("failing.txt", "before");
            StreamPtr w(OpenStream(folder_.Win("failing.txt").c_str(), kStreamWrite, compress));
            ASSERT_NE(w, nullptr);
            // The limit is set after the open and before the first write, since it applies to the
            // stream as it is now.
            FailWritesAfter(*w, c.allowance);
            EXPECT_EQ(w->Printf("line %s\n", "one"), c.firstWritten);
            EXPECT_FALSE(w->Printf("line two\n"));
            EXPECT_TRUE(w->HasWriteError());
            EXPECT_FALSE(w->Printf("%s", "")) << "even an empty write answers the failure";
            EXPECT_FALSE(w->Close());
            // The partial text never replaces the file.
            EXPECT_EQ(Read("failing.txt"), "before");
        }
    }
    // Opened again, a stream writes afresh.
    GzFileStream again;
    ASSERT_TRUE(again.Open(folder_.Win("failing.txt").c_str(), "wb"));
    FailWritesAfter(again, 0);
    EXPECT_FALSE(again.Printf("x"));
    EXPECT_FALSE(again.Close());
    ASSERT_TRUE(again.Open(folder_.Win("failing.txt").c_str(), "wb"));
    // Opening the same object again clears the failure left by the writes before, so a stream may
    // be reused after a failed close.
    EXPECT_FALSE(again.HasWriteError());
}

// The names of the files in a host folder, sorted.
std::vector<std::string> FilesIn(const std::string& host) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(host)) names.push_back(entry.path().filename().string());
    // The file system returns entries in no fixed order, so the names are sorted before they are
    // compared as lists.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(StreamFileTest, WritingReplacesTheFileOnlyOnACleanClose) {
    enum class End { kClose, kDestroy, kAbandon, kFailedWrite };
    struct Case {
        const char* label;
        uint32_t flags;
        End end;
        const char* after;  // the text of the file afterwards
    };
    // Only an explicit Close after good writes replaces the file. Destroying the stream counts as
    // giving up, so code that leaves early keeps the old file, and appending follows the same
    // rule.
    const Case cases[] = {
        {"written and closed", kStreamWrite, End::kClose, "new\n"},
        {"appended and closed", kStreamAppend, End::kClose, "old\nnew\n"},
        {"destroyed without a close", kStreamWrite, End::kDestroy, "old\n"},
        {"abandoned, then closed", kStreamWrite, End::kAbandon, "old\n"},
        {"a failed write, then closed", kStreamWrite, End::kFailedWrite, "old\n"},
        {"appending destroyed without a close", kStreamAppend, End::kDestroy, "old\n"},
        {"appending abandoned", kStreamAppend, End::kAbandon, "old\n"},
    };
    for (uint8_t compress : {uint8_t{0}, uint8_t{1}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.label << (compress ? " (gzip)" : " (plain)"));
            folder_.MakeFolder("out");
            const std::string old = compress ? Gzip("old\n") : "old\n";
            Put("out/scene.pz3", old);
            StreamPtr w(OpenStream(folder_.Win("out\\scene.pz3").c_str(), c.flags, compress));
            ASSERT_NE(w, nullptr);
            EXPECT_STREQ(w->path, folder_.Win("out\\scene.pz3").c_str());
            EXPECT_TRUE(w->IsReplacing());
            // Two of the four characters of "new\n" get through, so the temporary file holds a
            // broken text at the time of the close.
            if (c.end == End::kFailedWrite) FailWritesAfter(*w, 2);
            EXPECT_EQ(w->Printf("new\n"), c.end != End::kFailedWrite);
            // While it is written, the file keeps its old bytes; the text goes
            // to one temporary file beside it.
            EXPECT_EQ(Read("out/scene.pz3"), old);
            // The two files are the target and the temporary one. The latter lies in the same
            // folder, so a writer needs the right to create files there.
            EXPECT_EQ(FilesIn(folder_.Host("out")).size(), 2u);
            // After Abandon the stream is still open to a Close, which must answer false and leave
            // the old file in place.
            if (c.end == End::kAbandon) w->Abandon();
            if (c.end == End::kDestroy)
                w.reset();
            else
                EXPECT_EQ(w->Close(), c.end == End::kClose);
            w.reset();
            // Read as the engine reads it: appended gzip is a second member.
            StreamPtr r(OpenStream(folder_.Win("out\\scene.pz3").c_str(), kStreamRead, 0));
            ASSERT_NE(r, nullptr);
            std::string text;
            for (int32_t ch = r->Getc(); ch != kStreamEnd; ch = r->Getc()) text += static_cast<char>(ch);
            EXPECT_TRUE(r->Close());
            r.reset();
            EXPECT_EQ(text, c.after);
            EXPECT_EQ(FilesIn(folder_.Host("out")), std::vector<std::string>{"scene.pz3"}) << "no temporary file stays";
            // The folder goes after each case, so a temporary file left by one case cannot be
            // counted in the next.
            std::filesystem::remove_all(folder_.Host("out"));
        }
    }
}

TEST_F(StreamFileTest, WritingRefusesWhatCannotBeReplacedAndMakesNothing) {
    folder_.MakeFolder("out/dir");
    Put("out/locked.pz3", "old");
    // A read-only file in a writable folder could still be swapped for another, so the attribute
    // has to be respected on purpose.
    ASSERT_TRUE(SetFileAttributesA(folder_.Win("out\\locked.pz3").c_str(), FILE_ATTRIBUTE_READONLY));
    const struct {
        const char* label;
        std::string path;
    } cases[] = {
        {"read-only file", folder_.Win("out\\locked.pz3")},
        {"folder", folder_.Win("out\\dir")},
        {"missing folder", folder_.Win("out\\none\\new.pz3")},
        {"name too long to keep", folder_.Win("out\\" + std::string(600, 'n'))},
    };
    for (const auto& c : cases) {
        for (uint32_t flags : {kStreamWrite, kStreamAppend}) {
            SCOPED_TRACE(testing::Message() << c.label << " flags " << flags);
            // The refusal comes at the open, before any text is written, so the caller need not
            // wait for the close to learn of it. The folder listing shows that no temporary file
            // was made on the way.
            EXPECT_EQ(OpenStream(c.path.c_str(), flags, 0), nullptr);
            EXPECT_EQ(OpenStream(c.path.c_str(), flags, 1), nullptr);
            EXPECT_EQ(FilesIn(folder_.Host("out")), (std::vector<std::string>{"dir", "locked.pz3"}));
        }
    }
    EXPECT_EQ(Read("out/locked.pz3"), "old");
}

TEST_F(StreamFileTest, AFileUnderAnotherCaseIsReplacedUnderItsOwnName) {
    folder_.MakeFolder("out");
    Put("out/Scene.PZ3", "old");
    StreamPtr w(OpenStream(folder_.Win("OUT\\scene.pz3").c_str(), kStreamWrite, 0));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Printf("new"));
    EXPECT_TRUE(w->Close());
    // Windows paths ignore case, so the open must find Scene.PZ3. The replacement keeps the name
    // on disk; using the caller's spelling could leave two files side by side where the host
    // folder tells case apart.
    EXPECT_EQ(FilesIn(folder_.Host("out")), std::vector<std::string>{"Scene.PZ3"});
    EXPECT_EQ(Read("out/Scene.PZ3"), "new");
}

}  // namespace
