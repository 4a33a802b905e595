/*
 * Checks that floats survive the trip from number to scene text and back. One test compares
 * SceneNumber with fixed texts, then reads those texts from a file through a stream and writes
 * each result again. The second does the round trip in memory with ParseFloat, for values whose
 * text may have lost digits. The last repeats the formatting under a locale with a decimal comma.
 */
#include "engine/fileio/SceneNumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/LocaleFreeNumbers.h"
#include "engine/fileio/OpenStream.h"
#include "tests/base/CommaLocale.h"
#include "tests/engine/fileio/FileIoTestSupport.h"

namespace {

using SceneNumberTest = FileIoTest;

// Each value through "%g" and "%.7g": the text printf gives with the
// exponent's '+' dropped; the stream's number reader takes it whole, to the
// float nearest the text; writing that float again gives the same text.
TEST_F(SceneNumberTest, NumbersReadBackAsWritten) {
    // Most values are floats widened to double, so the text shows the float really held: 1e-45f is
    // the smallest denormal and prints as 1.4013e-45. 1e6 separates the two precisions: its
    // exponent 6 reaches the limit of six digits and gives "1e06", but not that of seven, which
    // gives "1000000".
    const struct {
        double value;
        const char* g;
        const char* g7;
    } cases[] = {
        {0.0, "0", "0"},
        {-0.0, "-0", "-0"},
        {static_cast<double>(1e-45f), "1.4013e-45", "1.401298e-45"},
        {static_cast<double>(1e-7f), "1e-07", "1e-07"},
        {static_cast<double>(5e-7f), "5e-07", "5e-07"},
        {static_cast<double>(2e-6f), "2e-06", "2e-06"},
        {static_cast<double>(1.0f / 3.0f), "0.333333", "0.3333333"},
        {static_cast<double>(0.3487f), "0.3487", "0.3487"},
        {1e6, "1e06", "1000000"},
        {1e7, "1e07", "1e07"},
        {static_cast<double>(3.4e38f), "3.4e38", "3.4e38"},
    };
    std::string text;
    std::vector<std::pair<std::string, int32_t>> expected;
    for (const auto& c : cases) {
        for (double sign : {1.0, -1.0}) {
            const double v = sign * c.value;
            for (int32_t digits : {kSceneNumberDigits, kSceneDeltaDigits}) {
                std::string want = digits == kSceneNumberDigits ? c.g : c.g7;
                // Negating the value flips the sign of the text, also for zeros: -1 times -0.0 is
                // 0.0, so "-0" loses its minus and "0" gains one.
                if (sign < 0) want = want[0] == '-' ? want.substr(1) : "-" + want;
                EXPECT_EQ(std::string(SceneNumber(v, digits).c_str()), want) << v << " with " << digits;
                text += want + "\n";
                // Has to grow in step with the text, as the loop below matches the stream's
                // numbers to these entries purely by order.
                expected.emplace_back(want, digits);
            }
        }
    }
    StreamPtr in(OpenStream(Put("numbers.txt", text).c_str(), kStreamRead, 0));
    ASSERT_NE(in, nullptr);
    for (const auto& [want, digits] : expected) {
        // A value not in the table, so a read that reports success without storing anything is
        // noticed.
        float read = 99.0f;
        ASSERT_TRUE(in->ReadFloat(&read)) << want;
        float nearest = 0.0f;
        ASSERT_NE(ParseFloat(want.c_str(), nearest), nullptr) << want;
        // Compares bits because == treats 0 and -0 as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(nearest)) << want << " read whole";
        EXPECT_EQ(std::string(SceneNumber(static_cast<double>(read), digits).c_str()), want) << "written again";
    }
}

TEST_F(SceneNumberTest, SecondWriteGivesTheSameText) {
    for (float v : {0.1f, 1.0f / 3.0f, 0.3487f, 2e-6f, 1e6f, 1e7f, 3.4e38f, -FLT_MIN, 123456.7f}) {
        for (int32_t digits : {kSceneNumberDigits, kSceneDeltaDigits}) {
            // Copied into a string because the temporary SceneNumber ends with this statement. The
            // text may be shorter than the value: 123456.7f with six digits gives "123457", which
            // reads back as 123457 and must give "123457" again.
            const std::string first = SceneNumber(static_cast<double>(v), digits).c_str();
            float back = 0.0f;
            ASSERT_NE(ParseFloat(first.c_str(), back), nullptr) << first;
            EXPECT_EQ(std::string(SceneNumber(static_cast<double>(back), digits).c_str()), first) << v;
        }
    }
}

TEST_F(SceneNumberTest, TextIgnoresACommaLocale) {
    ScopedCommaLocale locale;
    ASSERT_COMMA_LOCALE(locale);
    // Under such a locale plain printf formatting would write "1,5".
    EXPECT_STREQ(SceneNumber(1.5).c_str(), "1.5");
    EXPECT_STREQ(SceneNumber(-2.5e-7, kSceneDeltaDigits).c_str(), "-2.5e-07");
    EXPECT_STREQ(SceneNumber(1.25e10).c_str(), "1.25e10");
}

}  // namespace
