/*
 * Checks the stream layer over files opened by Windows path: writing, reading, seeking, formatted
 * output and the answers for failures and null streams. Files are written through a stream,
 * closed, then compared through the folder's own host-side reader, so a fault in the stream's
 * reading cannot hide one in its writing. The two helpers turn the va_list call into a variadic
 * one and gather a stream into a string.
 */
#include "platform/win32/Win32Stream.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <functional>
#include <string>

#include "platform/win32/Win32Error.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// The result is held in a variable so that va_end runs before the return, as every va_start
// requires.
bool Printf(Win32Stream stream, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const bool written = Win32StreamVPrintf(stream, format, arguments);
    va_end(arguments);
    return written;
}

std::string ReadAll(Win32Stream stream) {
    std::string text;
    // The character is kept in an int32_t and compared before it is narrowed; as a char, a data
    // byte could be mistaken for the end value.
    for (int32_t c; (c = Win32StreamGetc(stream)) != kWin32StreamEnd;) text += static_cast<char>(c);
    return text;
}

TEST(Win32StreamTest, WritesReadsAndSeeksByWindowsPath) {
    Win32TestFolder folder;
    folder.MakeFolder("Data");
    Win32Stream out = Win32StreamOpen("t:\\DATA\\Out.txt", "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(Win32StreamWrite(out, "ab", 2));
    EXPECT_TRUE(Printf(out, "%d-%s", 7, "x"));
    // Two bytes from the plain write and three from "7-x" make 5, so both kinds of write share one
    // position.
    EXPECT_EQ(Win32StreamTell(out), 5);
    // Closing comes before the file is compared, since output may still be buffered until then.
    EXPECT_TRUE(Win32StreamClose(out));
    EXPECT_EQ(folder.Read("Data/Out.txt"), "ab7-x");

    Win32Stream in = Win32StreamOpen("T:\\data\\out.TXT", "rb");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(ReadAll(in), "ab7-x");
    EXPECT_FALSE(Win32StreamHasError(in));
    // The stream stands at its end here, so this also shows that a seek makes it readable again: 5
    // - 2 = 3, leaving "-x".
    EXPECT_TRUE(Win32StreamSeek(in, -2, kWin32StreamFromEnd));
    EXPECT_EQ(Win32StreamTell(in), 3);
    EXPECT_EQ(ReadAll(in), "-x");
    EXPECT_TRUE(Win32StreamSeek(in, 1, kWin32StreamFromStart));
    // Counts from the position just set: 1 + 1 = 2, where "ab7-x" has its '7'.
    EXPECT_TRUE(Win32StreamSeek(in, 1, kWin32StreamFromCurrent));
    EXPECT_EQ(Win32StreamGetc(in), '7');
    // 9 is not one of the seek origins, and the next seek would land before the start; both are
    // refused.
    EXPECT_FALSE(Win32StreamSeek(in, 0, 9));
    EXPECT_FALSE(Win32StreamSeek(in, -1, kWin32StreamFromStart));
    // A stream opened for reading refuses writes and marks the error.
    EXPECT_FALSE(Win32StreamWrite(in, "z", 1));
    EXPECT_TRUE(Win32StreamHasError(in));
    EXPECT_TRUE(Win32StreamSeek(in, 0, kWin32StreamFromStart));  // clears it
    EXPECT_FALSE(Win32StreamHasError(in));
    EXPECT_TRUE(Win32StreamClose(in));
    EXPECT_EQ(folder.Read("Data/Out.txt"), "ab7-x");
}

TEST(Win32StreamTest, FailuresAndNullHandles) {
    Win32TestFolder folder;
    folder.MakeFolder("Dir");
    EXPECT_EQ(Win32StreamOpen("T:\\missing.txt", "rb"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(Win32StreamOpen("T:\\Dir", "rb"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Closing a null stream counts as success, and it has no error, while reads, writes, tells and
    // seeks on it report failure.
    EXPECT_TRUE(Win32StreamClose(nullptr));
    EXPECT_EQ(Win32StreamGetc(nullptr), kWin32StreamEnd);
    EXPECT_FALSE(Win32StreamHasError(nullptr));
    EXPECT_FALSE(Win32StreamWrite(nullptr, "x", 1));
    EXPECT_FALSE(Printf(nullptr, "x"));
    EXPECT_EQ(Win32StreamTell(nullptr), -1);
    EXPECT_FALSE(Win32StreamSeek(nullptr, 0, kWin32StreamFromStart));
}

// A formatted text goes out whole and in order, however its pieces fall
// against the block it is gathered in; a stream that cannot be written
// answers false.
TEST(Win32StreamTest, FormattedTextOfAnyLengthIsWrittenWhole) {
    Win32TestFolder folder;
    // 511 characters followed by "42" place the two digits as the 512th and 513th, so a number is
    // split if the block holds 512.
    const std::string a511(511, 'a');
    const std::string b600(600, 'b');
    const std::string c5000(5000, 'c');
    std::string expectedFields;
    for (int i = 0; i < 300; ++i) expectedFields += std::to_string(i) + " 0.5|";
    struct Case {
        const char* label;
        std::function<bool(Win32Stream)> print;
        std::string expected;
    };
    // In the padding row 2.25 is an exact tie in binary and rounds to the even digit, 2.2, then is
    // filled with zeros to five places.
    const Case cases[] = {
        {"short", [](Win32Stream s) { return Printf(s, "%d %s %g\n", -3, "x", 0.25); }, "-3 x 0.25\n"},
        {"a field that crosses the block",
         [&](Win32Stream s) { return Printf(s, "%s%d", a511.c_str(), 42); },
         a511 + "42"},
        {"an argument longer than the block",
         [&](Win32Stream s) { return Printf(s, "<%s>%s<", b600.c_str(), c5000.c_str()); },
         "<" + b600 + ">" + c5000 + "<"},
        {"padding", [](Win32Stream s) { return Printf(s, "[%5d][%-4s][%05.1f]", 12, "ab", 2.25); },
         "[   12][ab  ][002.2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32Stream out = Win32StreamOpen("T:\\out.txt", "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_TRUE(c.print(out));
        EXPECT_TRUE(Win32StreamClose(out));
        EXPECT_EQ(folder.Read("out.txt"), c.expected);
    }
    Win32Stream many = Win32StreamOpen("T:\\many.txt", "wb");
    ASSERT_NE(many, nullptr);
    // Many small prints share one stream, about 2290 characters in all, so a piece lost or
    // reordered between calls would show.
    for (int i = 0; i < 300; ++i) EXPECT_TRUE(Printf(many, "%d %g|", i, 0.5));
    EXPECT_TRUE(Win32StreamClose(many));
    EXPECT_EQ(folder.Read("many.txt"), expectedFields);

    Win32Stream in = Win32StreamOpen("T:\\many.txt", "rb");
    ASSERT_NE(in, nullptr);
    // Tried with a long text and a short one: each call itself must answer false, not just a later
    // close.
    EXPECT_FALSE(Printf(in, "%s", b600.c_str()));
    EXPECT_FALSE(Printf(in, "%d", 1));
    EXPECT_TRUE(Win32StreamClose(in));
    EXPECT_EQ(folder.Read("many.txt"), expectedFields);
}

}  // namespace
