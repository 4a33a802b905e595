/*
 * Checks scans that read numbers from a stream and store them with their four bytes reversed. Each
 * case writes a text file, opens it, scans it with one format, then compares the result, the
 * stored values and the text left unread. The expected values are turned around by separate
 * helpers here, so the scan is not checked against itself.
 */
#include "engine/port/SwappedScan.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/base/CommaLocale.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

class SwappedScanTest : public PortFilesTest {
protected:
    void TearDown() override {
        Win32StreamClose(stream_);
        PortFilesTest::TearDown();
    }
    Win32Stream Open(const std::string& text) {
        // Lets a loop call Open once per case: the former case's stream is closed before its file
        // is written anew. At the first call stream_ is still null.
        Win32StreamClose(stream_);
        folder_.MakeFile("scan.txt", text);
        stream_ = Win32StreamOpen(folder_.Win("scan.txt").c_str(), "rb");
        EXPECT_NE(stream_, nullptr);
        return stream_;
    }
    // The rest of the stream (to see where a scan stopped).
    std::string Rest() {
        std::string rest;
        for (int32_t c; (c = Win32StreamGetc(stream_)) != kWin32StreamEnd;) rest += static_cast<char>(c);
        return rest;
    }

    Win32Stream stream_ = nullptr;
};

// Moves each byte to the mirrored place: 17 is 0x00000011 and becomes 0x11000000.
uint32_t Reversed(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }
int32_t Swapped(int32_t value) { return static_cast<int32_t>(Reversed(static_cast<uint32_t>(value))); }
// Works on the bits, not the value: 1.5f is 0x3FC00000 and becomes the float with bits 0x0000C03F.
float Swapped(float value) { return std::bit_cast<float>(Reversed(std::bit_cast<uint32_t>(value))); }

TEST_F(SwappedScanTest, OneToThreeIntegersComeBackTurnedAround) {
    struct Case {
        const char* label;
        const char* text;
        const char* format;
        int32_t result;
        int32_t values[3];
        const char* rest;
    };
    // The result counts the values assigned. It is -1 when the input ends before the first
    // conversion, but 0 when there is text that is no number. A scan that stops at a mismatch has
    // already passed the blanks before it, so "5 x 6" leaves "x 6".
    const Case cases[] = {
        {"one", "  17 tail", "%d", 1, {17, -1, -1}, " tail"},
        {"three with literals", "1, -2, 3;", "%d, %d, %d", 3, {1, -2, 3}, ";"},
        {"unsigned wraps", "4294967295", "%u", 1, {-1, -1, -1}, ""},
        {"saturates at 32 bits", "99999999999 -99999999999", "%d %d", 2, {INT32_MAX, INT32_MIN, -1}, ""},
        {"stops at a mismatch", "5 x 6", "%d %d %d", 1, {5, -1, -1}, "x 6"},
        {"stops at a literal that does not match", "5;6", "%d,%d", 1, {5, -1, -1}, ";6"},
        {"a float conversion is not for integers", "5 6", "%d %f", 1, {5, -1, -1}, "6"},
        {"nothing left: end of input", "   ", "%d", -1, {-1, -1, -1}, ""},
        {"end after the first", "8", "%d %d", 1, {8, -1, -1}, ""},
        {"no number", "abc", "%d", 0, {-1, -1, -1}, "abc"},
        {"percent literal", "% 4", "%% %d", 1, {4, -1, -1}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Open(c.text);
        int32_t a = Swapped(-1), b = Swapped(-1), d = Swapped(-1);
        EXPECT_EQ(ScanSwapped32(stream_, c.format, &a, &b, &d), c.result);
        // Values not assigned are not turned around either.
        const int32_t got[3] = {a, b, d};
        for (int32_t i = 0; i < 3; ++i) {
            // With a result of -1 or 0 no index is below it, so all three take the second branch.
            const int32_t expected = i < c.result ? Swapped(c.values[i]) : Swapped(-1);
            EXPECT_EQ(got[i], expected) << i;
        }
        EXPECT_EQ(Rest(), c.rest);
    }
}

TEST_F(SwappedScanTest, AConversionWithoutAnAddressStopsTheScan) {
    Open("1 2 3");
    int32_t a = 0;
    // Three conversions but one address: the scan stores the first number and reports 1.
    EXPECT_EQ(ScanSwapped32(stream_, "%d %d %d", &a), 1);
    EXPECT_EQ(a, Swapped(1));
    EXPECT_EQ(ScanSwapped32(nullptr, "%d", &a), -1);
    EXPECT_EQ(ScanSwapped32(stream_, nullptr, &a), -1);
}

TEST_F(SwappedScanTest, OneToFourFloatsUnderACommaLocale) {
    // Held for the whole test: "1.5" must still be read as 1.5, and "1,5" must stop at the comma,
    // though the locale writes decimals with one.
    ScopedCommaLocale locale;
    struct Case {
        const char* label;
        const char* text;
        const char* format;
        int32_t result;
        float values[4];
        const char* rest;
    };
    const Case cases[] = {
        {"one", "1.5", "%f", 1, {1.5f, 0, 0, 0}, ""},
        {"two, long form", "-0.25 2e3", "%lf %lf", 2, {-0.25f, 2000.0f, 0, 0}, ""},
        {"three", "1 2 3", "%f %g %e", 3, {1.0f, 2.0f, 3.0f, 0}, ""},
        {"four", "0.5 1.5 2.5 3.5 rest", "%f %f %f %f", 4, {0.5f, 1.5f, 2.5f, 3.5f}, " rest"},
        {"a comma is no decimal point", "1,5", "%f", 1, {1.0f, 0, 0, 0}, ",5"},
        {"an integer conversion is not for floats", "1.5 2", "%f %d", 1, {1.5f, 0, 0, 0}, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Open(c.text);
        float v[4] = {};
        // All four addresses are passed in each case, so only the format and the text decide how
        // many are filled.
        EXPECT_EQ(ScanSwappedFloat(stream_, c.format, &v[0], &v[1], &v[2], &v[3]), c.result);
        for (int32_t i = 0; i < 4; ++i) {
            const float expected = i < c.result ? Swapped(c.values[i]) : 0.0f;
            // Compared as bits because a reversed pattern may be a NaN, which is unequal even to
            // itself.
            EXPECT_EQ(std::bit_cast<uint32_t>(v[i]), std::bit_cast<uint32_t>(expected)) << i;
        }
        EXPECT_EQ(Rest(), c.rest);
    }
}

}  // namespace
