/*
 * Tests the EPS bounding box reader, first on whole files and then through smaller functions. The
 * fixture writes a file and builds its specification, and ReadEpsBoundingBox turns that into a
 * result code and four fixed-point values. The codes expected here are 0 for a box read, 10 for a
 * file without a readable box and 1 for one that cannot be opened. Later tests call number
 * parsing, prefix matching, blank skipping and line reading from memory directly. Several outputs
 * are preset to marker values, which shows what a failing call leaves untouched.
 */
#include "engine/plugins/EpsBoundingBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxDataFiles.h"
#include "tests/engine/port/PortFilesFixture.h"

namespace {

// 1.0 in 16.16 fixed point, so 612 becomes 612 * 65536 = 40108032.
constexpr int32_t kFixedOne = 65536;

class EpsBoundingBoxTest : public PortFilesTest {
protected:
    // The specification of T:\Temp\<name>, written with contents.
    PlugInFileSpec Write(const std::string& name, const std::string& contents) {
        folder_.MakeFile("Temp/" + name, contents);
        return Spec(name);
    }
    PlugInFileSpec Spec(const std::string& name) {
        PlugInFileSpec spec{};
        spec.folderId = ToolboxResolveFolderPath(folder_.Win("Temp").c_str(), &spec.volume);
        // The name is a counted string: byte 0 holds the length and the text follows, so "a.eps"
        // is a 5 and then five characters. The length must fit one byte.
        spec.name[0] = static_cast<unsigned char>(name.size());
        std::memcpy(spec.name + 1, name.data(), name.size());
        return spec;
    }
};

// The box matters on failure too, because numbers are stored as they are parsed: "1 2 12345 4"
// leaves 1.0, 2.0 and two untouched outputs.
struct EpsCase {
    const char* label;
    std::string contents;
    int16_t result;
    int32_t box[4];  // expected values; the outputs start as 7
};

std::string LongText(size_t n, char c = 'x') { return std::string(n, c); }

std::string Repeated(const std::string& text, size_t n) {
    std::string out;
    out.reserve(text.size() * n);
    for (size_t i = 0; i < n; ++i) out += text;
    return out;
}

TEST_F(EpsBoundingBoxTest, ReadsTheBoxOrSaysWhyNot) {
    const int32_t k7 = 7;
    // The length cases pad the 22 characters of "%%BoundingBox: 1 2 3 4" with blanks: a line of
    // 254 characters, its line end not counted, is still read, and one of 255 is not. The
    // zero-byte case gives std::string the length 28 (4 + 1 + 22 + 1), as the literal would
    // otherwise stop at its zero.
    const EpsCase cases[] = {
        {"letter page", "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: x\n%%BoundingBox: 0 0 612 792\n", 0,
         {0, 0, 612 * kFixedOne, 792 * kFixedOne}},
        // -12.5 = -(12 * 65536 + 32768); .25 = 16384.
        {"fractions", "%!PS\n%%BoundingBox: -12.5 .25 100 200\n", 0, {-819200, 16384, 100 * kFixedOne, 200 * kFixedOne}},
        {"lines end in CR", "%!PS\r%%Title: t\r%%BoundingBox: 1 2 3 4\r", 0, {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        {"lines end in CR LF", "%!PS\r\n%%Title: t\r\n%%BoundingBox: 1 2 3 4\r\n", 0,
         {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        {"tabs and no blank after the colon", "%!PS\n%%BoundingBox:1\t2 \t3  4\n", 0,
         {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        // Three 200-character lines put the comment across the 512-byte
        // buffer's end.
        {"comment across a refill", "%!PS\n" + LongText(200) + "\n" + LongText(200) + "\n" + LongText(200) + "\n%%BoundingBox: 1 2 3 4\n",
         0, {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        {"254-character comment line", "%!PS\n%%BoundingBox: 1 2 3 4" + LongText(254 - 22, ' ') + "\n", 0,
         {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        {"255-character comment line", "%!PS\n%%BoundingBox: 1 2 3 4" + LongText(255 - 22, ' ') + "\n", 10, {k7, k7, k7, k7}},
        {"atend", "%!PS\n%%BoundingBox: (atend)\n", 10, {k7, k7, k7, k7}},
        {"not PostScript, comment follows", "hello\n%%BoundingBox: 0 0 1 1\n", 10, {k7, k7, k7, k7}},
        {"header of three characters", "%!P\n%%BoundingBox: 0 0 1 1\n", 10, {k7, k7, k7, k7}},
        // The first line is too long to read: no header, whatever follows.
        {"first line of 300 characters", LongText(300) + "\n%%BoundingBox: 0 0 1 1\n", 10, {k7, k7, k7, k7}},
        {"first line of 300 characters after the header", "%!PS" + LongText(296) + "\n%%BoundingBox: 0 0 1 1\n", 10,
         {k7, k7, k7, k7}},
        {"300 characters before the comment", "%!PS\n" + LongText(300) + "\n%%BoundingBox: 0 0 1 1\n", 10, {k7, k7, k7, k7}},
        {"five whole digits keep the values before", "%!PS\n%%BoundingBox: 1 2 12345 4\n", 10,
         {kFixedOne, 2 * kFixedOne, k7, k7}},
        {"three numbers", "%!PS\n%%BoundingBox: 1 2 3\n", 10, {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, k7}},
        {"last line without terminator", "%!PS\n%%BoundingBox: 1 2 3 4", 10, {k7, k7, k7, k7}},
        {"no comment", "%!PS\n%%Title: x\n", 10, {k7, k7, k7, k7}},
        {"empty file", "", 10, {k7, k7, k7, k7}},
        {"comment in other case", "%!PS\n%%boundingbox: 1 2 3 4\n", 10, {k7, k7, k7, k7}},
        // Each read ends after a CR, so every short line is a read of its own.
        {"50,000 CR lines before the comment", "%!PS\r" + Repeated("%%x\r", 50000) + "%%BoundingBox: 1 2 3 4\r", 0,
         {kFixedOne, 2 * kFixedOne, 3 * kFixedOne, 4 * kFixedOne}},
        {"a megabyte of empty lines and no comment", "%!PS\n" + LongText(1 << 20, '\n'), 10, {k7, k7, k7, k7}},
        {"zero byte ends a line", std::string("%!PS\0%%BoundingBox: 5 6 7 8\n", 28), 0,
         {5 * kFixedOne, 6 * kFixedOne, 7 * kFixedOne, 8 * kFixedOne}},
    };
    for (const EpsCase& c : cases) {
        SCOPED_TRACE(c.label);
        const PlugInFileSpec spec = Write("a.eps", c.contents);
        // An untouched 7 cannot be mistaken for a parsed 7, which is 7 * 65536 = 458752.
        int32_t box[4] = {k7, k7, k7, k7};
        EXPECT_EQ(ReadEpsBoundingBox(&spec, box), c.result);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(box[i], c.box[i]) << i;
        // Counted after failures too, so a return that skips the close shows up in its own case.
        EXPECT_EQ(ToolboxOpenDataFileCount(), 0);
    }
}

TEST_F(EpsBoundingBoxTest, AMissingFileOrFolderCannotBeOpened) {
    int32_t box[4] = {};
    PlugInFileSpec missing = Spec("none.eps");
    EXPECT_EQ(ReadEpsBoundingBox(&missing, box), 1);
    PlugInFileSpec noFolder = Write("a.eps", "%!PS\n%%BoundingBox: 1 2 3 4\n");
    // The file itself exists, so the folder id alone makes the open fail.
    noFolder.folderId = 9999;
    EXPECT_EQ(ReadEpsBoundingBox(&noFolder, box), 1);
    folder_.MakeFolder("Temp/dir.eps");
    PlugInFileSpec folder = Spec("dir.eps");
    EXPECT_EQ(ReadEpsBoundingBox(&folder, box), 1);
    EXPECT_EQ(ToolboxOpenDataFileCount(), 0);
}

TEST(ParseFixedNumber, ReadsSignWholeAndFourFractionDigits) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
        // How far the cursor moves. On failure it stays at the start, even where a sign was seen,
        // as in "-x".
        int32_t consumed;
    };
    // Four whole digits are the limit, and 9999 stays below the 32767 that signed 16.16 can hold.
    // The fraction .9999 gives 9999 * 65536 / 10000 = 65529.4, stored as 65529.
    const Case cases[] = {
        {"-12.5", true, -(12 * kFixedOne + kFixedOne / 2), 5},
        {".25", true, kFixedOne / 4, 3},
        {"-.5", true, -kFixedOne / 2, 3},
        {"12345", false, 0, 0},
        // 1234 / 10000 of 65536 = 8087.1 -> 8087; the digits after the
        // fourth are read past.
        {"1.123456", true, kFixedOne + 8087, 8},
        {"9999.9999", true, 9999 * kFixedOne + 65529, 9},
        {"12.", true, 12 * kFixedOne, 3},
        {"7x", true, 7 * kFixedOne, 1},
        {"0", true, 0, 1},
        {"-", false, 0, 0},
        {".", false, 0, 0},
        {"-x", false, 0, 0},
        {"+1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const char* cursor = c.text;
        // No case expects 3, so it shows that a failed parse leaves the output alone.
        int32_t value = 3;
        EXPECT_EQ(ParseFixedNumber(&cursor, &value), c.ok);
        EXPECT_EQ(cursor - c.text, c.consumed);
        EXPECT_EQ(value, c.ok ? c.value : 3);
    }
}

// The count runs from the first difference to the end of the prefix: "%!XS" gives 2, although its
// S agrees. 0 means that the whole prefix matched.
TEST(MatchPrefix, CountsTheCharactersNotMatched) {
    EXPECT_EQ(MatchPrefix("%!PS-Adobe", "%!PS", 4), 0);
    EXPECT_EQ(MatchPrefix("%!P", "%!PS", 4), 1);
    EXPECT_EQ(MatchPrefix("%!XS", "%!PS", 4), 2);
    EXPECT_EQ(MatchPrefix("", "%!PS", 4), 4);
    EXPECT_EQ(MatchPrefix("abc", "abd", 2), 0);
    // The control byte 1 is skipped like blanks and tabs. The literal is split because a hex
    // escape takes in all hex digits behind it, and the "a" would become part of \x20.
    const char* cursor = "\x01 \t\x20" "a";
    SkipBlanks(&cursor);
    EXPECT_EQ(*cursor, 'a');
}

class TextLineMemoryTest : public PortFilesTest {};

TEST_F(TextLineMemoryTest, KeepsTheTerminatorAndAdvancesTheOffset) {
    const std::string bytes("ab\r\ncd", 6);
    const std::string all = bytes + std::string("\0ef", 3);
    ToolboxHandle memory = ToolboxNewHandle(static_cast<int32_t>(all.size()));
    ASSERT_NE(memory, nullptr);
    std::memcpy(*memory, all.data(), all.size());
    struct Step {
        std::string line;
        int32_t offset;
    };
    // A CR LF pair makes two lines here: the CR ends "ab" and the LF is a line of its own. "ef"
    // has no terminator but still counts as a line, ended by the end of the memory.
    const Step steps[] = {
        {"ab\r", 3}, {"\n", 4}, {std::string("cd\0", 3), 7}, {"ef", 9},
    };
    int32_t offset = 0;
    char line[kTextLineBytes];
    for (const Step& step : steps) {
        SCOPED_TRACE(step.offset);
        // Fills the buffer so that the zero checked behind the line must come from the call.
        std::memset(line, 'z', sizeof line);
        ASSERT_TRUE(ReadTextLine(0, memory, &offset, line, false));
        EXPECT_EQ(std::string(line, step.line.size()), step.line);
        EXPECT_EQ(line[step.line.size()], '\0');
        EXPECT_EQ(offset, step.offset);
    }
    // At the end of the memory the call fails and the offset stays, so a loop can stop on the
    // result.
    EXPECT_FALSE(ReadTextLine(0, memory, &offset, line, false));
    EXPECT_EQ(offset, 9);
    offset = -1;
    EXPECT_FALSE(ReadTextLine(0, memory, &offset, line, false));
    ToolboxDisposeHandle(memory);
}

TEST_F(TextLineMemoryTest, ALineOf255CharactersFailsAndKeepsTheOffset) {
    // 254 characters with the terminator are a line; 255 are not.
    for (const int32_t length : {253, 254}) {
        SCOPED_TRACE(length);
        // The 600 characters behind the line feed keep the end of the memory out of play, so the
        // line's length alone decides. 253 + 1 bytes move the offset to 254; 254 + 1 leave it at
        // 0.
        const std::string text = LongText(static_cast<size_t>(length)) + "\n" + LongText(600);
        ToolboxHandle memory = ToolboxNewHandle(static_cast<int32_t>(text.size()));
        std::memcpy(*memory, text.data(), text.size());
        int32_t offset = 0;
        char line[kTextLineBytes];
        EXPECT_EQ(ReadTextLine(0, memory, &offset, line, false), length == 253);
        EXPECT_EQ(offset, length == 253 ? 254 : 0);
        ToolboxDisposeHandle(memory);
    }
}

}  // namespace
