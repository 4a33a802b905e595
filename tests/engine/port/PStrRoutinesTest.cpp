/*
 * Checks the routines for length-prefixed strings: a count byte followed by up to 255 characters
 * in a 256-byte buffer. PText builds such a buffer and PTextOf reads one back by its count. The
 * tests cover where appending and name copying cut a text short, overlapping and shared buffers,
 * and the values returned.
 */
#include "engine/port/PStrRoutines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 256-byte length-prefixed buffer holding text.
std::vector<unsigned char> PText(const std::string& text) {
    // The filler is not zero, so a routine that looked for a terminator instead of using the count
    // would read on into it. The text may have at most 255 characters, or the count would wrap.
    std::vector<unsigned char> out(256, 0xEE);
    out[0] = static_cast<unsigned char>(text.size());
    std::copy(text.begin(), text.end(), out.begin() + 1);
    return out;
}

std::string PTextOf(const std::vector<unsigned char>& p) { return std::string(p.begin() + 1, p.begin() + 1 + p[0]); }

TEST(PStrRoutinesTest, AppendsKeepWithinTheirLimits) {
    struct Case {
        const char* label;
        size_t have, add;
        bool unchecked;
        size_t expected;
    };
    // PStrAppend fills up to 254 and PStrAppendUnchecked up to 255. With 200 characters held and
    // 100 offered, the first takes 54 and the second 55. The expected count is never below the one
    // held, which keeps the unsigned subtraction below from wrapping.
    const Case cases[] = {
        {"200 + 100 gives 254: the first 54 of the second", 200, 100, false, 254},
        {"a full 254 takes nothing more", 254, 10, false, 254},
        {"255 already: nothing appended, the count stays", 255, 10, false, 255},
        {"short sums are whole", 10, 20, false, 30},
        {"unchecked within 255 is whole", 100, 155, true, 255},
        {"unchecked past 255 stops at 255 (it used to write past the string)", 200, 100, true, 255},
        {"unchecked of two full strings", 255, 255, true, 255},
        {"unchecked short sum unchanged", 3, 4, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A guard byte after the 256-byte string catches a write past it.
        std::vector<unsigned char> destination = PText(std::string(c.have, 'a'));
        // Index 256 is the first byte after the count byte and 255 characters.
        destination.push_back(0x5A);
        const std::vector<unsigned char> source = PText(std::string(c.add, 'b'));
        if (c.unchecked) {
            PStrAppendUnchecked(destination.data(), source.data());
        } else {
            PStrAppend(destination.data(), source.data());
        }
        EXPECT_EQ(destination[0], c.expected);
        EXPECT_EQ(PTextOf(destination), std::string(c.have, 'a') + std::string(c.expected - c.have, 'b'));
        EXPECT_EQ(destination[256], 0x5A) << "nothing written past the string";
    }
}

TEST(PStrRoutinesTest, CopiesAssignsAndCompares) {
    std::vector<unsigned char> d = PText("");
    // The result is the number of bytes copied, count byte included: 5 + 1 = 6.
    EXPECT_EQ(PStrCopy(d.data(), PText("hello").data()), 6);
    EXPECT_EQ(PTextOf(d), "hello");
    EXPECT_EQ(PStrCopy(d.data(), PText("").data()), 1) << "the count byte alone";

    // Overlapping assignment: the string moved one byte to the right.
    std::vector<unsigned char> buffer = PText("abcdef");
    // Source and destination share bytes. A simple forward copy would write the count over the a
    // before reading it, and then repeat the count through the string.
    PStrAssign(buffer.data() + 1, buffer.data());
    EXPECT_EQ(buffer[1], 6);
    EXPECT_EQ(std::string(buffer.begin() + 2, buffer.begin() + 8), "abcdef");

    const std::string forty(40, 'n');
    std::vector<unsigned char> name = PText("");
    const std::vector<unsigned char> source = PText(forty);
    // Names are cut to 32 characters, and the result points just past them: one count byte plus
    // 32.
    EXPECT_EQ(PStrCopyName(name.data(), source.data()), name.data() + 33);
    EXPECT_EQ(PTextOf(name), forty.substr(0, 32));
    std::vector<unsigned char> name2 = PText("");
    PStrCopyName2(name2.data(), PText("short").data());
    EXPECT_EQ(PTextOf(name2), "short");

    struct Case {
        const char* a;
        const char* b;
        int32_t expected;
    };
    const Case equal[] = {{"", "", 1}, {"abc", "abc", 1}, {"abc", "ABC", 0}, {"abc", "abcd", 0}, {"abd", "abc", 0}};
    for (const Case& c : equal) EXPECT_EQ(PStrEqual(PText(c.a).data(), PText(c.b).data()), c.expected) << c.a << "/" << c.b;
    // A null string is not equal even to an empty one.
    EXPECT_EQ(PStrEqual(nullptr, PText("").data()), 0);
}

TEST(PStrRoutinesTest, ConversionsCopyThenConvert) {
    std::vector<unsigned char> out = PText("old text");
    // The source comes first here, the reverse of PStrCopy. The temporary buffer lives until the
    // end of the statement, long enough for the call.
    PStrConvertIn(PText("caf\xE9").data(), out.data());
    EXPECT_EQ(PTextOf(out), "caf\xE9") << "one character set on both sides: the text is copied";
    std::vector<unsigned char> same = PText("in place");
    // Source and destination may be the same buffer.
    PStrConvertOut(same.data(), same.data());
    EXPECT_EQ(PTextOf(same), "in place");
}

}  // namespace
