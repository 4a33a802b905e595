/*
 * Checks the text form of resource files and the character conversion that goes with it.
 * Descriptions are parsed into a ResourceFork, serialized to bytes, parsed back and formatted
 * again, so an error in one direction shows up against the other. Further tests cover hand-written
 * variants, the line number given with each parse error, and data made of awkward bytes. The last
 * test checks the Windows Latin and UTF-8 conversions on their own.
 */
#include "base/ResourceFork.h"
#include "platform/toolbox/ResourceText.h"
#include "platform/toolbox/TextEncoding.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Binary mode keeps line ends as they are, which an exact text comparison needs. A file that
// cannot be opened gives an empty string, so callers must check for that.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ResourceTextTest, SampleDescriptionRoundTripsThroughAFile) {
    const std::string text = ReadText(std::string(VORIZ_TEST_DATA) + "/rsrc/sample.txt");
    ASSERT_FALSE(text.empty());
    ResourceFork fork;
    ResourceTextError error;
    ASSERT_TRUE(ParseResourceText(text, fork, error)) << error.line << ": " << error.message;

    std::vector<uint8_t> file;
    ASSERT_EQ(SerializeResourceFork(fork, file), ResourceForkStatus::Ok);
    ResourceFork back;
    ASSERT_EQ(ParseResourceFork(file, back), ResourceForkStatus::Ok);
    // This holds only while the sample is written exactly as the formatter would write it; a
    // change of spacing or order in either one breaks the test.
    EXPECT_EQ(FormatResourceText(back), text);

    // What the description means, byte for byte.
    EXPECT_EQ(back.fileAttributes, 0x20);
    ASSERT_EQ(back.entries.size(), 7u);
    const ResourceEntry& messages = back.entries[0];
    EXPECT_EQ(messages.type, MakeFourCharCode("STR#"));
    EXPECT_EQ(messages.id, 1031);
    EXPECT_EQ(messages.name, "Messages");
    const std::string third = "caf\xe9 \x97 \"quoted\" \xa0\t\x01";
    const std::string first = "The file %s cannot be opened.";
    // A list is a two-byte big-endian count, then entries with a length byte each: here 3 entries,
    // the middle one empty. The explicit length 2 is needed because the literal starts with a zero
    // byte, which would otherwise end it at once.
    const std::string list = std::string("\0\3", 2) + char(first.size()) + first + '\0' + char(third.size()) + third;
    EXPECT_EQ(messages.data, Bytes(list));
    // The count says 2 and the first entry claims 3 characters, but only 2 follow. Such data must
    // come through unchanged rather than be repaired or refused.
    EXPECT_EQ(back.entries[2].data, (std::vector<uint8_t>{0, 2, 3, 'a', 'b'}));  // not a whole list
    // An empty name and no name are different states, so the flag has to survive separately from
    // the text.
    EXPECT_TRUE(back.entries[3].hasName);
    EXPECT_EQ(back.entries[3].name, "");
    EXPECT_EQ(back.entries[3].attributes, 0x20);
    EXPECT_EQ(back.entries[5].type, MakeFourCharCode("BMP "));
    EXPECT_EQ(back.entries[5].id, -5);
    EXPECT_TRUE(back.entries[5].data.empty());
    EXPECT_EQ(back.entries[6].type, 0x01276162u);
}

TEST(ResourceTextTest, HandWrittenFormsCompile) {
    const std::string text =
        "# comment\n"
        "\n"
        "resource 'TEST' 0x10 attributes 8 name \"n\"\r\n"
        "  0001 \"AB\" ff   # not a comment: hex then text\n"
        "end\n";
    ResourceFork fork;
    ResourceTextError error;
    ASSERT_FALSE(ParseResourceText(text, fork, error));  // '#' mid-line is not a comment
    EXPECT_EQ(error.line, 4);

    const std::string good =
        "resource 'TEST' 0x10 attributes 8 name \"n\"\r\n"
        "  # a comment line inside a block\n"
        "  0001 \"AB\"ff\n"
        "end\n"
        "strings -3\n"
        "end\n";
    // The accepted form mixes CRLF and LF line ends, takes the id in hex (0x10 is 16) and needs no
    // space between quoted text and hex digits.
    ASSERT_TRUE(ParseResourceText(good, fork, error)) << error.message;
    ASSERT_EQ(fork.entries.size(), 2u);
    EXPECT_EQ(fork.entries[0].id, 16);
    EXPECT_EQ(fork.entries[0].attributes, 8);
    EXPECT_EQ(fork.entries[0].data, (std::vector<uint8_t>{0, 1, 'A', 'B', 0xff}));
    EXPECT_EQ(fork.entries[1].id, -3);
    // A list without entries still has its two count bytes.
    EXPECT_EQ(fork.entries[1].data, (std::vector<uint8_t>{0, 0}));  // an empty list
}

TEST(ResourceTextTest, ErrorsNameTheirLine) {
    struct Case {
        const char* label;
        std::string text;
        int line;
    } cases[] = {
        {"unknown statement", "bogus 1\n", 1},
        {"type not four characters", "resource 'ABC' 1\nend\n", 1},
        {"type not quoted", "resource ABCD 1\nend\n", 1},
        {"id out of range", "\nresource 'ABCD' 40000\nend\n", 2},
        {"id missing", "strings\nend\n", 1},
        {"attributes out of range", "strings 1 attributes 256\nend\n", 1},
        {"repeated name", "strings 1 name \"a\" name \"b\"\nend\n", 1},
        {"name not quoted", "strings 1 name a\nend\n", 1},
        {"odd hex digits", "resource 'ABCD' 1\n  abc\nend\n", 2},
        {"not hex", "resource 'ABCD' 1\n  zz\nend\n", 2},
        {"unterminated text", "resource 'ABCD' 1\n  \"abc\nend\n", 2},
        {"bad escape", "strings 1\n  \"\\q\"\nend\n", 2},
        {"short \\x", "strings 1\n  \"\\x4\"\nend\n", 2},
        {"two texts on a list line", "strings 1\n  \"a\" \"b\"\nend\n", 2},
        {"list entry too long", "strings 1\n  \"" + std::string(256, 'x') + "\"\nend\n", 2},
        {"character outside the set", "strings 1\n  \"\xc4\x80\"\nend\n", 2},
        {"malformed UTF-8", "strings 1\n  \"\xc3\"\nend\n", 2},
        {"end outside a block", "end\n", 1},
        {"block not closed", "strings 1\n  \"a\"\n", 2},
        {"file attributes twice", "file-attributes 1\nfile-attributes 2\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResourceFork fork;
        ResourceTextError error;
        EXPECT_FALSE(ParseResourceText(c.text, fork, error));
        // The line is the one where the problem shows, counted from 1. A block left open is
        // reported at the last line of the text, which is 2 for that case.
        EXPECT_EQ(error.line, c.line);
        EXPECT_FALSE(error.message.empty());
        // Several cases fail inside a block that has already begun, so this shows that no
        // half-read entry is handed out.
        EXPECT_TRUE(fork.entries.empty());
    }
}

TEST(ResourceTextTest, EveryByteSurvivesTheDump) {
    std::string all;
    // Runs from 0 to 254, which gives 255 bytes, the most that a one-byte length can describe. The
    // missing value 0xFF is covered by the name further down.
    for (int b = 0; b < 255; ++b) all.push_back(char(b));  // 255 bytes: one list entry
    ResourceFork fork;
    ResourceEntry list;
    list.type = MakeFourCharCode("STR#");
    list.id = 1;
    // Count 1 and length 255, then the text. The length 3 keeps the leading zero byte in the
    // string.
    list.data = Bytes(std::string("\0\1\xff", 3) + all);
    fork.entries.push_back(list);
    ResourceEntry odd;
    odd.type = 0xFF00275Cu;  // bytes that need escapes in a type
    odd.hasName = true;
    odd.name = std::string("\xff\"\\", 3);
    odd.data = Bytes(all);
    fork.entries.push_back(odd);

    const std::string text = FormatResourceText(fork);
    ResourceFork back;
    ResourceTextError error;
    ASSERT_TRUE(ParseResourceText(text, back, error)) << error.line << ": " << error.message;
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].data, list.data);
    EXPECT_EQ(back.entries[1].type, odd.type);
    EXPECT_EQ(back.entries[1].name, odd.name);
    EXPECT_EQ(back.entries[1].data, odd.data);
    // Data that forms a whole list is dumped as a strings block, not as hex, even with control
    // bytes in its text.
    EXPECT_NE(text.find("strings 1\n"), std::string::npos);
}

TEST(TextEncodingTest, WindowsLatinAndUtf8) {
    struct Case {
        uint8_t byte;
        char32_t character;
        const char* utf8;
    } cases[] = {
        {0x41, U'A', "A"},           {0x80, U'\u20AC', "\xe2\x82\xac"}, {0x81, U'\u0081', "\xc2\x81"},
        {0x92, U'\u2019', "\xe2\x80\x99"}, {0x9F, U'\u0178', "\xc5\xb8"}, {0xA0, U'\u00A0', "\xc2\xa0"},
        {0xE9, U'\u00E9', "\xc3\xa9"}, {0xFF, U'\u00FF', "\xc3\xbf"},
    };
    // Each row is checked in both directions, by character and by UTF-8 text. Byte 0x81 maps to
    // the control character of the same number, so it converts back like the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(WindowsLatinToUnicode(c.byte), c.character);
        EXPECT_EQ(UnicodeToWindowsLatin(c.character), c.byte);
        EXPECT_EQ(WindowsLatinToUtf8(std::string(1, char(c.byte))), c.utf8);
        std::string out;
        ASSERT_TRUE(Utf8ToWindowsLatin(c.utf8, out));
        EXPECT_EQ(out, std::string(1, char(c.byte)));
    }
    // All 256 byte values must survive the trip. Strings are built with an explicit length of 1 so
    // that the zero byte is not lost.
    for (int b = 0; b < 256; ++b) {
        std::string out;
        ASSERT_TRUE(Utf8ToWindowsLatin(WindowsLatinToUtf8(std::string(1, char(b))), out));
        EXPECT_EQ(out, std::string(1, char(b)));
    }
    // The first two are valid UTF-8 for characters outside the set. The others are malformed: an
    // overlong zero, a cut sequence, a lone continuation byte and a byte that UTF-8 does not use.
    for (const char* bad : {"\xc4\x80", "\xf0\x9f\x98\x80", "\xc0\x80", "\xe2\x82", "\x80", "\xff"}) {
        SCOPED_TRACE(bad);
        std::string out;
        EXPECT_FALSE(Utf8ToWindowsLatin(bad, out));
    }
    // A result of -1 lies outside 0 to 255, so it cannot be confused with a converted byte.
    EXPECT_EQ(UnicodeToWindowsLatin(U'\u0100'), -1);
}

}  // namespace
