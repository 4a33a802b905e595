/*
 * Checks conversion between zero-terminated and length-prefixed strings, byte-for-byte text
 * conversion, and comparison without regard to case. The conversions run on separate buffers and
 * also on one shared buffer, where the text must not overwrite itself. Limits have cases of their
 * own: 255 bytes for a prefixed string and 32767 for a converted length.
 */
#include "platform/toolbox/ToolboxText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ToolboxTextTest, CToLengthPrefixedAndBackInPlaceAndApart) {
    struct Case {
        const char* label;
        std::string text;
        size_t keptLength;
    } cases[] = {
        {"empty", "", 0},
        {"short", "Runtime\\textures", 16},
        {"255 characters", std::string(255, 'a'), 255},
        {"longer texts are cut to 255", std::string(300, 'b'), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Separate buffers.
        unsigned char prefixed[256];
        ToolboxCToLengthPrefixed(c.text.c_str(), prefixed);
        ASSERT_EQ(prefixed[0], c.keptLength);
        EXPECT_EQ(std::memcmp(prefixed + 1, c.text.data(), c.keptLength), 0);
        char back[256];
        ToolboxLengthPrefixedToC(prefixed, back);
        EXPECT_EQ(std::string(back), c.text.substr(0, c.keptLength));

        // One buffer, both ways.
        std::string buffer = c.text;
        // Room for the text plus a length byte and a terminator.
        buffer.resize(c.text.size() + 2, '\0');
        auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
        // The text moves up one byte within its own buffer, so its length must be known, and its
        // bytes kept, before the first one is overwritten.
        ToolboxCToLengthPrefixed(buffer.data(), bytes);
        ASSERT_EQ(bytes[0], c.keptLength);
        EXPECT_EQ(std::memcmp(bytes + 1, c.text.data(), c.keptLength), 0);
        ToolboxLengthPrefixedToC(bytes, buffer.data());
        // With 300 characters, old b's still lie from byte 255 on, so the text has the right
        // length only if a terminator was written there.
        EXPECT_EQ(std::string(buffer.c_str()), c.text.substr(0, c.keptLength));
    }
    ToolboxCToLengthPrefixed(nullptr, nullptr);  // harmless
    ToolboxLengthPrefixedToC(nullptr, nullptr);
}

TEST(ToolboxTextTest, ConversionsCopyTheSingleByteTextUnchanged) {
    // Windows-1252 bytes (e, acute e, euro sign, a C1 position) cross as they are.
    const char text[] = "caf\xe9 \x80 \x81\r\n";
    const int32_t n = int32_t(sizeof text - 1);
    for (int32_t mode : {kConvertTextForMessageBox, kConvertTextForWindows}) {
        SCOPED_TRACE(mode);
        char out[32] = {};
        EXPECT_EQ(ToolboxConvertText(text, out, n, mode), n);
        EXPECT_EQ(std::memcmp(out, text, size_t(n)), 0);
    }
    char buffer[32];
    std::memcpy(buffer, text, sizeof text);
    EXPECT_EQ(ToolboxConvertTextIn(buffer, buffer, n), n);  // in place
    EXPECT_EQ(std::memcmp(buffer, text, size_t(n)), 0);
    // A negative count and a null source both convert nothing and answer 0.
    EXPECT_EQ(ToolboxConvertText(text, buffer, -5, 1), 0);
    EXPECT_EQ(ToolboxConvertText(nullptr, buffer, 3, 1), 0);
}

TEST(ToolboxTextTest, ConvertedLengthFitsSixteenBits) {
    std::string big(40000, 'x');
    std::string out(40000, '\0');
    EXPECT_EQ(ToolboxConvertText(big.data(), out.data(), int32_t(big.size()), 1), 32767);
    // Byte 32766 is the last one copied; the next still holds the zero it started with.
    EXPECT_EQ(out[32766], 'x');
    EXPECT_EQ(out[32767], '\0');
}

}  // namespace

// Bytes are compared as unsigned values after folding, and length decides when one text is a
// prefix of the other. "Sharpen" against "blur" depends on the folding: raw S (83) is below b (98)
// and would give -1. Byte 0xE9 is 233, but as a signed char it would be -23 and sort before e.
TEST(ToolboxCompareTextTest, FoldsLettersThenPutsTheShorterFirst) {
    struct Case {
        const char* label;
        const char* a;
        const char* b;
        int16_t expected;
    };
    const Case cases[] = {
        {"equal", "Blur", "Blur", 0},
        {"case is ignored", "blur", "BLUR", 0},
        {"letters in order", "Blur", "Sharpen", -1},
        {"after", "Sharpen", "blur", 1},
        {"a prefix sorts first", "Blur", "Blur More", -1},
        {"bytes above 127 by value", "\xe9", "e", 1},
        {"hyphen before letters", "-", "A", -1},
        {"empty first", "", "A", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ToolboxCompareText(c.a, int32_t(std::strlen(c.a)), c.b, int32_t(std::strlen(c.b))), c.expected);
    }
}
