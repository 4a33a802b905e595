/*
 * Holds number parsing and printf-style formatting that ignore the process locale to the behaviour
 * of the C library. Parsing is checked against a table of expected values and lengths, then
 * against strtod, strtof, strtoll and sscanf over a large list of number-like words. Formatting is
 * checked by running the same arguments through the tested formatter and vsnprintf and comparing
 * the texts. The library calls are a valid reference only while the process is in the "C" locale,
 * in which a program starts; the last test switches to a comma locale and therefore compares with
 * literals instead.
 */
#include "base/LocaleFreeNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/base/CommaLocale.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReadCase {
    const char* text;
    double value;  // NaN: a NaN (sign in negativeNan)
    // Counts characters from the start of the text, leading blanks included: two blanks and "3"
    // give 3.
    int used;      // -1: no number
};

// The syntax, value by value.
const ReadCase kReadCases[] = {
    {"1.5", 1.5, 3},         {"+1.5", 1.5, 4},        {"-1.5", -1.5, 4},       {".5", 0.5, 2},
    {"+.5", 0.5, 3},         {"-.5", -0.5, 3},        {"5.", 5.0, 2},          {"1e5", 1e5, 3},
    {"1E5", 1e5, 3},         {"1e+5", 1e5, 4},        {"2.5e-3", 2.5e-3, 6},   {"1e", 1.0, 1},
    {"1e+", 1.0, 1},         {"1ex", 1.0, 1},         {"0x1p3", 8.0, 5},       {"0X10", 16.0, 4},
    {"0x.8", 0.5, 4},        {"0x1p", 1.0, 3},        {"0x", 0.0, 1},          {"0xg", 0.0, 1},
    {"0x-1", 0.0, 1},        {"0xinf", 0.0, 1},       {"inf", kInf, 3},        {"-INF", -kInf, 4},
    {"infinity", kInf, 8},   {"infinit", kInf, 3},    {"nan", NAN, 3},         {"nan(12)", NAN, 7},
    {"nan(", NAN, 3},        {"1e400", kInf, 5},      {"-1e400", -kInf, 6},    {"1e-400", 0.0, 6},
    {"-1e-400", -0.0, 7},    {"0x1p99999", kInf, 9},  {"  3", 3.0, 3},         {" \t\n\v\f\r3", 3.0, 7},
    {"1,5", 1.0, 1},         {"100ergs", 100.0, 3},   {"1.5.5", 1.5, 3},       {"+", 0, -1},
    {"-", 0, -1},            {".", 0, -1},            {"+-1", 0, -1},          {"--1", 0, -1},
    {"abc", 0, -1},          {"", 0, -1},             {"e5", 0, -1},           {"1e-4000000000000", 0.0, 16},
    {"000000000000000000000000000001e-330", 0.0, 35},
};

TEST(LocaleFreeNumbersTest, ReadsTheStrtodSyntax) {
    for (const ReadCase& c : kReadCases) {
        // No case in the table expects -7, so finding it afterwards proves that a failed parse
        // left the output alone.
        double value = -7.0;
        const char* end = ParseDouble(c.text, value);
        if (c.used < 0) {
            EXPECT_EQ(end, nullptr) << c.text;
            EXPECT_EQ(value, -7.0) << c.text;
            continue;
        }
        ASSERT_NE(end, nullptr) << c.text;
        EXPECT_EQ(end - c.text, c.used) << c.text;
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(value)) << c.text;
        } else {
            EXPECT_EQ(value, c.value) << c.text;
            // -0.0 == 0.0 holds, so the sign needs its own check: "-1e-400" must underflow to
            // minus zero.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

// Words that mix the characters of numbers, for comparison with the C
// library.
std::vector<std::string> NumberLikeWords() {
    // Three sources: the table's texts, 20000 generated words and a list of hard cases. The seed
    // is fixed, so a failing word turns up again on the next run.
    std::vector<std::string> words;
    for (const ReadCase& c : kReadCases) words.emplace_back(c.text);
    const char alphabet[] = "0123456789.+-eExXpPinfatyINF( )9";
    uint32_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        std::string w;
        const int length = 1 + static_cast<int>(state % 12);
        for (int k = 0; k < length; ++k) {
            // The low bits of such a generator repeat after short periods, so the character is
            // picked from bit 16 upwards. The - 1 keeps the alphabet's terminator out of the
            // words.
            state = state * 1103515245u + 12345u;
            w += alphabet[(state >> 16) % (sizeof alphabet - 1)];
        }
        words.push_back(w);
    }
    // The first entries lie at the ends of the float and double ranges: 3.4028235e38 rounds to the
    // largest float, while 3.4028236e38 is nearer to the next step and overflows to infinity.
    for (const char* w : {"1e38", "3.4028235e38", "3.4028236e38", "1e-45", "7e-46", "1.4e-45", "1e-40",
                          "1.17549435e-38", "2.2250738585072014e-308", "4.9e-324", "2e-324", "1.7976931348623158e308",
                          "1.7976931348623159e308", "0.1", "123456789012345678901234567890", "-0", "-0.0e7",
                          // Round the edges of the short exact form: digits and decimals at and past the
                          // widths where mantissa and power stop being exact in float and in double.
                          "1234567", "12345678", "0.1234567", ".12345678", "9999999", "16777217", "0.0000001",
                          "1.0000001", "0.3", "-0.7", "7.", "-.0", "0.0000000001", "0.00000000001", "2.675",
                          "1.00000005960464477539", "123456789012345", "1234567890123456", "9007199254740993",
                          "0.000000000000000000001", "0.0000000000000000000001", "0.30000000000000004",
                          "0.1e1", "12.5E2", "3.5x", "4.25,1", "8388607.5", "0.000000000000001", "1e22", "1e23",
                          "1e-22", "1e-23", "12345e-20", "1.5e-10", "3e0005", "3e00005", "7e+4", "2e10", "2e11",
                          "2e-10", "2e-11", "5.e5", "1e5.5", "9e-0", "1e+22x",
                          // Integers about the 64-bit limit, where digits stop adding without a check.
                          "999999999999999999", "9999999999999999999", "99999999999999999999",
                          "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                          "-9223372036854775809", "18446744073709551617", "-18446744073709551617",
                          "0000000000000000000000000000000042", "+000000000000000000009223372036854775807x"})
        words.emplace_back(w);
    return words;
}

// Plain == would call two NaNs different and the two zeros equal; here NaNs match when their signs
// do, and zeros only with the same sign.
bool SameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// strtod, strtof and strtoll in the "C" locale are the reference.
TEST(LocaleFreeNumbersTest, MatchesTheCLibraryInTheCLocale) {
    for (const std::string& w : NumberLikeWords()) {
        const char* text = w.c_str();
        char* cEnd = nullptr;
        const double expected = std::strtod(text, &cEnd);
        double value = 0.0;
        const char* end = ParseDouble(text, value);
        // When there is no number, strtod sets its end to the start of the text where ParseDouble
        // returns null, so null is mapped to text before comparing.
        EXPECT_EQ(end ? end : text, cEnd) << '"' << w << '"';
        if (end) {
            EXPECT_TRUE(SameNumber(value, expected)) << '"' << w << "\" " << value << " " << expected;
        }

        // Compared with strtof rather than with the double narrowed, since rounding first to
        // double and then to float can differ from rounding once.
        const float expectedFloat = std::strtof(text, &cEnd);
        float f = 0.0f;
        end = ParseFloat(text, f);
        EXPECT_EQ(end ? end : text, cEnd) << '"' << w << '"';
        if (end) {
            EXPECT_TRUE(SameNumber(f, expectedFloat)) << '"' << w << "\" " << f << " " << expectedFloat;
        }

        // Out of range, strtoll consumes all the digits and gives the nearest limit.
        // "18446744073709551617" is 2^64 + 1, which unchecked 64-bit arithmetic would turn into 1;
        // the largest int64_t is wanted.
        const long long expectedInteger = std::strtoll(text, &cEnd, 10);
        int64_t n = 0;
        end = ParseInteger(text, n);
        EXPECT_EQ(end ? end : text, cEnd) << '"' << w << '"';
        if (end) {
            EXPECT_EQ(n, expectedInteger) << '"' << w << '"';
        }
    }
}

// scanf's "%f" gives up on a few texts strtod reads in part.
TEST(LocaleFreeNumbersTest, ScanfStrictMatchesSscanf) {
    NumberSyntax strict;
    strict.scanfStrict = true;
    for (const std::string& w : NumberLikeWords()) {
        float expected = -7.0f;
        const int matched = std::sscanf(w.c_str(), "%f", &expected);
        float value = -7.0f;
        const char* end = ParseFloat(w.c_str(), value, strict);
        // sscanf returns 0 when the text does not match and EOF when it runs out first, so only 1
        // means that a number was read.
        EXPECT_EQ(end != nullptr, matched == 1) << '"' << w << '"';
        if (end && matched == 1) {
            EXPECT_TRUE(SameNumber(value, expected)) << '"' << w << '"';
        }
    }
}

TEST(LocaleFreeNumbersTest, ScanfStrictRefusesCutNumbers) {
    NumberSyntax strict;
    strict.scanfStrict = true;
    // "infin" has begun the longer word and is cut short, so it is refused; in "infx" the x cannot
    // continue the word and "inf" stands.
    const struct {
        const char* text;
        bool read;
    } cases[] = {{"0x", false}, {"0xg", false}, {"0x.", true}, {"0x1p", true}, {"infin", false},
                 {"infx", true}, {"infinity", true}, {"1e+", true}, {"nan(", true}};
    for (const auto& c : cases) {
        float value = 0.0f;
        EXPECT_EQ(ParseFloat(c.text, value, strict) != nullptr, c.read) << c.text;
        EXPECT_NE(ParseFloat(c.text, value), nullptr) << c.text;  // strtod reads a part of each
    }
}

TEST(LocaleFreeNumbersTest, SyntaxOptions) {
    NumberSyntax noBlanksNoHex;
    noBlanksNoHex.skipBlanks = false;
    noBlanksNoHex.hex = false;
    double value = -1.0;
    EXPECT_EQ(ParseDouble(" 1", value, noBlanksNoHex), nullptr);
    const char* text = "0x1p3";
    // With hex off the number ends before the x: one character is used and the value is 0.
    EXPECT_EQ(ParseDouble(text, value, noBlanksNoHex), text + 1);
    EXPECT_EQ(value, 0.0);
    // Bounded by last, not by a terminator.
    text = "12345";
    EXPECT_EQ(ParseDouble(text, text + 2, value), text + 2);
    EXPECT_EQ(value, 12.0);
    int64_t n = 0;
    EXPECT_EQ(ParseInteger(text, text + 3, n), text + 3);
    EXPECT_EQ(n, 123);
    EXPECT_EQ(ParseInteger(" 7", text, n, false), nullptr);
    EXPECT_EQ(ParseDouble(nullptr, value), nullptr);
    // The TextTo functions have no way to report failure: null and text without a number give 0,
    // and whatever follows a number is ignored.
    EXPECT_EQ(TextToDouble(nullptr), 0.0);
    EXPECT_EQ(TextToDouble("x"), 0.0);
    EXPECT_EQ(TextToDouble(" -2.5e1z"), -25.0);
    // Clamped, not cut: the low 32 bits of 99999999999 would read as 1215752191.
    EXPECT_EQ(TextToInt32("99999999999"), INT32_MAX);
    EXPECT_EQ(TextToInt32("-99999999999"), INT32_MIN);
    EXPECT_EQ(TextToInt32("12abc"), 12);
}

// Declared apart from the definition because GCC takes the attribute in this place on a
// declaration only. It makes the compiler check the arguments against the format.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = FormatTextV(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0) return "<refused>";
    // The formatter returns the length of the whole text even when it cuts it, so this also fails
    // if a case outgrows the 512 bytes.
    EXPECT_EQ(static_cast<size_t>(length), std::strlen(text));
    return text;
}

// Without the format check, for formats the checker would refuse.
std::string FormatUnchecked(const char* format, ...) {
    char text[64];
    va_list arguments;
    va_start(arguments, format);
    const int32_t length = FormatTextV(text, sizeof text, format, arguments);
    va_end(arguments);
    return length < 0 ? "<refused>" : text;
}

std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormat(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The arguments are expanded twice, once per formatter, so they must have no side effects. The
// message shows them as written.
#define EXPECT_FORMATS_LIKE_C(...) EXPECT_EQ(Format(__VA_ARGS__), CFormat(__VA_ARGS__)) << #__VA_ARGS__

TEST(LocaleFreeNumbersTest, FormatsLikePrintfInTheCLocale) {
    EXPECT_FORMATS_LIKE_C("v %f %f %f\n", 1.5, -0.25, 1e20);
    // Ties and near-ties: 2.5 is exact and goes to the even "2", while 1.005 is stored slightly
    // below its decimal value and gives "1.00".
    EXPECT_FORMATS_LIKE_C("%.0f %.1f %.2f %.3f %.4f %.5f %6.3f %9.3f %.6f", 2.5, 0.05, 1.005, -3.0, 1e-5, 7.0, 1.5,
                          -1234.5678, 0.1f);
    // %g changes to an exponent when that reaches the precision, 6 by default: 100000.0 stays
    // "100000" and 1e6 becomes "1e+06".
    EXPECT_FORMATS_LIKE_C("%e %E %.3e %g %G %.10g %g %g", 12345.678, 1e-300, 0.0, 1e-5, 1e100, 1.0 / 3.0, 100000.0,
                          1e6);
    // The 0 flag does not apply to infinities: %08f pads -inf with blanks.
    EXPECT_FORMATS_LIKE_C("%f %F %f %e %g %+f %08f %-8f|", kInf, -kInf, static_cast<double>(NAN), -kInf, kInf, 1.0,
                          -kInf, kInf);
    EXPECT_FORMATS_LIKE_C("%+08.2f|% f|%-10.3f|%010f|%+e|%Lf", -1.5, 2.0, 3.25, -0.5, 1.0, 1.5L);
    // Zeros go between sign and digits, so %05d gives "-0007" for -7. A zero at precision 0 prints
    // no digit at all.
    EXPECT_FORMATS_LIKE_C("%d %i %5d %-5d| %05d %+d % d %.3d %.0d|", 42, -42, 7, 7, -7, 7, 7, 5, 0);
    // The # prefix is left off a zero, and counts towards the width otherwise: %#08x gives
    // "0x000abc".
    EXPECT_FORMATS_LIKE_C("%u %x %X %#x %#X %o %#o %#o %08x %#08x", 4000000000u, 255u, 255u, 255u, 0u, 8u, 8u, 0u,
                          0xABCu, 0xABCu);
    // The smallest long long has no positive counterpart, so a formatter cannot simply negate it
    // before printing. It is written as a subtraction because its digits alone do not fit the
    // type.
    EXPECT_FORMATS_LIKE_C("%hhd %hd %ld %lld %zu %jd %td %hhu %hu", static_cast<signed char>(-100),
                          static_cast<short>(-30000), -5L, -9223372036854775807LL - 1, static_cast<size_t>(12),
                          static_cast<intmax_t>(-3), static_cast<ptrdiff_t>(-4), static_cast<unsigned char>(200),
                          static_cast<unsigned short>(60000));
    // An int passed for a narrow conversion is narrowed as C does.
    EXPECT_EQ(FormatUnchecked("%hhd %hd %hhu %hu", 300, 70000, 257, 65537), "44 4464 1 1");
    // A negative width passed for * means left-aligned at its absolute value, so -4 gives the 9
    // three blanks after it.
    EXPECT_FORMATS_LIKE_C("%s|%.3s|%8s|%-8s|%c|%3c|%%|%.*s|%*d|%-*d|%.*f", "text", "abcdef", "r", "l", 'x', 'y', 2,
                          "abc", 4, 9, -4, 9, 2, 3.14159);
    EXPECT_FORMATS_LIKE_C("usemtl %.*s%s", 31, "a_material_name_longer_than_31_characters", "\n");
    // A refused format gives a negative length instead of partial text. "%#f" is valid for printf
    // but not supported here, and %n, which would store through a pointer argument, is refused as
    // well.
    EXPECT_EQ(FormatUnchecked("%n"), "<refused>");
    EXPECT_EQ(Format("%#f", 1.0), "<refused>");
    EXPECT_EQ(FormatUnchecked("%"), "<refused>");
}

TEST(LocaleFreeNumbersTest, FormatsManyValuesLikePrintf) {
    uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 5000; ++i) {
        // An xorshift step; the state must start nonzero, or it would stay zero.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits over 2^53 give a fraction in [0, 1) that a double holds exactly. It is
        // scaled by 2^-100 to 2^99, and the lowest bit picks the sign.
        const double value = std::ldexp(static_cast<double>(state >> 11) / 9007199254740992.0, static_cast<int>(state % 200) - 100) *
                             ((state & 1) ? -1.0 : 1.0);
        const int precision = static_cast<int>(state % 12);
        EXPECT_FORMATS_LIKE_C("%f|%.*f|%.*e|%.*g|%g", value, precision, value, precision, value, precision, value,
                              value);
        const auto f = static_cast<float>(value);
        EXPECT_FORMATS_LIKE_C("%f", static_cast<double>(f));
    }
}

TEST(LocaleFreeNumbersTest, CutsAtTheCapacityAndReportsTheWholeLength) {
    char text[6];
    std::memset(text, 'X', sizeof text);
    // "12345-abc" has nine characters; the field keeps five and the terminator.
    EXPECT_EQ(FormatText(text, sizeof text, "%d-%s", 12345, "abc"), 9);
    EXPECT_STREQ(text, "12345");
    // A null buffer of size 0 only measures: "1.000000" has eight characters.
    EXPECT_EQ(FormatText(nullptr, 0, "%f", 1.0), 8);
    char one[1] = {'X'};
    EXPECT_EQ(FormatText(one, 1, "abc"), 3);
    EXPECT_EQ(one[0], '\0');

    std::string sunk;
    // Pieces are appended by their count, so the sink does not depend on a terminator, and text
    // may arrive over several calls.
    auto sink = [](void* context, const char* piece, size_t n) {
        static_cast<std::string*>(context)->append(piece, n);
        return true;
    };
    auto formatTo = [&](const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        const bool ok = FormatTextTo(sink, &sunk, format, arguments);
        va_end(arguments);
        return ok;
    };
    // The padding makes the output longer than a small internal buffer might hold: 300 for the
    // field, 1 for the bar and 8 for the number.
    EXPECT_TRUE(formatTo("%-300s|%f", "x", 0.5));
    EXPECT_EQ(sunk.size(), 301u + 8u);
    EXPECT_EQ(sunk.substr(300), "|0.500000");
}

// A host process may set a locale with a decimal comma: nothing here changes.
TEST(LocaleFreeNumbersTest, CommaLocaleChangesNothing) {
    ScopedCommaLocale locale;
    // Must come before the cases, which would prove nothing if the locale were not in force.
    ASSERT_COMMA_LOCALE(locale);
    double value = 0.0;
    const char* text = "1.5e2,5";
    // The point is still the decimal sign and the comma ends the number, so "1.5e2" is used, five
    // characters.
    EXPECT_EQ(ParseDouble(text, value), text + 5);
    EXPECT_EQ(value, 150.0);
    float f = 0.0f;
    EXPECT_NE(ParseFloat("-.25", f), nullptr);
    EXPECT_EQ(f, -0.25f);
    char out[64];
    FormatText(out, sizeof out, "%f %.2e %g %6.3f", 1.5, 1234.5, 0.5, -2.0);
    EXPECT_STREQ(out, "1.500000 1.23e+03 0.5 -2.000");
}

}  // namespace
