/*
 * Checks the suite tables the host hands to plug-ins: how a lookup picks a table by name and
 * version, and what the block, number, progress and import option calls behind those tables
 * answer. Tests reach a table through FindSuite or AcquireSuite and then call its function
 * pointers as a plug-in would. Progress is kept in the shared plug-in host state and import
 * options persist between calls, so the order of calls inside those two tests matters. Texts pass
 * through 256-byte buffers whose first byte is the length.
 */
#include "engine/plugins/PluginSuites.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/plugins/PluginHostState.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

using PluginSuitesTest = PluginTest;


// A lookup gives null when the table cannot be made, so callers assert on the pointer before they
// call through it where that matters.
const UserSuite* User() { return static_cast<const UserSuite*>(FindSuite("AI User Suite", 2)); }
const BlockSuite* Blocks() { return static_cast<const BlockSuite*>(FindSuite("AI Block Suite", 2)); }

TEST_F(PluginSuitesTest, SuitesAreFoundByNameAndVersion) {
    struct Case {
        const char* name;
        int32_t version;
        bool found;
    };
    // Versions are matched by a rule for each suite, not by one common test. The 3D suite refuses
    // 3 but takes 4 and 9, while the plug-in suite takes -7 and refuses 3. Names must match
    // exactly: other letter case or a trailing space finds nothing.
    const Case cases[] = {
        {"AI Mac Plugin Suite", 2, true},
        {"AI Mac Plugin Suite", 3, false},
        {"AI Plugin Suite", -7, true},
        {"AI Plugin Suite", 3, false},
        {"AI 3D File Format Suite", 3, false},
        {"AI 3D File Format Suite", 4, true},
        {"AI 3D File Format Suite", 9, true},
        {"AI Block Suite", 2, true},
        {"AI Block Suite", 3, false},
        {"AI File Format Suite", 4, true},
        {"AI File Format Suite", 5, false},
        {"AI Mac File Format Suite", 2, true},
        {"AI User Suite", 2, true},
        {"AI User Suite", 3, false},
        {"DUV File Format Suite", 1, true},
        {"DUV File Format Suite", 2, false},
        {"ai block suite", 1, false},
        {"AI Block Suite ", 1, false},
        {"", 1, false},
    };
    // The second pass asks for suites that were already looked up, so it covers a repeated lookup
    // as well as a first one.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version) + " pass " + std::to_string(pass));
            // Starts as a non-null junk address, so a failed acquire passes only if it really
            // writes null.
            const void* table = reinterpret_cast<const void*>(uintptr_t{1});
            const BasicSuite& basic = GetPluginHostState().basicSuite;
            const int32_t result = AcquireSuite(c.name, c.version, &table);
            EXPECT_EQ(result, c.found ? 0 : kPlugInNoSuite);
            EXPECT_EQ(table != nullptr, c.found);
            EXPECT_EQ(table, FindSuite(c.name, c.version)) << "the same table every time";
            (void)basic;
        }
    }
    EXPECT_EQ(FindSuite(nullptr, 1), nullptr);
    EXPECT_EQ(ReleaseSuite("AI Block Suite", 2), 0);
}

TEST_F(PluginSuitesTest, ATableThatCannotBeMadeIsNotFound) {
    ToolboxSetFreeMemoryFigure(0, 0);
    const void* table = nullptr;
    EXPECT_EQ(AcquireSuite("AI User Suite", 2, &table), kPlugInNoSuite);
    EXPECT_EQ(table, nullptr);
    // A figure of -1 lifts the limit set above. The failed lookup must leave nothing behind that
    // would make this one fail too.
    ToolboxSetFreeMemoryFigure(-1, 0);
    EXPECT_EQ(AcquireSuite("AI User Suite", 2, &table), 0) << "made at a later lookup";
    EXPECT_NE(table, nullptr);
}

TEST_F(PluginSuitesTest, ExceptionsStopAtThePlugInEdge) {
    EXPECT_EQ(AtPlugInEdge([]() -> int32_t { throw std::runtime_error("x"); }), kPlugInOutOfMemory);
    // An int is not a std::exception, so the edge has to catch every thrown type, not only the
    // standard ones.
    EXPECT_EQ(AtPlugInEdge([]() -> int32_t { throw 5; }), kPlugInOutOfMemory);
    EXPECT_EQ(AtPlugInEdge([]() -> int32_t { return 7; }), 7);
}

TEST_F(PluginSuitesTest, BlocksKeepTheirSize) {
    const BlockSuite* s = Blocks();
    ASSERT_NE(s, nullptr);
    void* block = reinterpret_cast<void*>(uintptr_t{1});
    ASSERT_EQ(s->NewBlock(0, &block), 0);
    int32_t size = -1;
    EXPECT_EQ(s->GetBlockSize(block, &size), 0);
    EXPECT_EQ(size, 0);
    void* same = nullptr;
    EXPECT_EQ(s->ResizeBlock(block, 0, &same), 0);
    EXPECT_EQ(same, block) << "the same size keeps the block";
    void* grown = nullptr;
    // The block may move when it grows, so from here on only the returned pointer is used and
    // disposed.
    ASSERT_EQ(s->ResizeBlock(block, 1000, &grown), 0);
    // Writes every promised byte, so a block shorter than its recorded size would be overrun here
    // and not pass unnoticed.
    std::memset(grown, 0x5A, 1000);
    EXPECT_EQ(s->GetBlockSize(grown, &size), 0);
    EXPECT_EQ(size, 1000);
    // The size header sits in front of the bytes the plug-in gets, so it must take up enough room
    // to keep them aligned for any standard type.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % alignof(std::max_align_t), 0u);
    void* kept = nullptr;
    // Mended: a size the header cannot follow is refused, never a short block.
    EXPECT_EQ(s->ResizeBlock(grown, std::numeric_limits<int32_t>::max(), &kept), kPlugInOutOfMemory);
    EXPECT_EQ(kept, grown) << "the old block stays valid";
    EXPECT_EQ(s->ResizeBlock(grown, -1, &kept), kPlugInBadParameter);
    EXPECT_EQ(s->DisposeBlock(grown), 0);

    struct Case {
        const char* label;
        int32_t size;
        int32_t result;
    };
    const Case cases[] = {
        {"negative", -1, kPlugInBadParameter},
        {"most negative", std::numeric_limits<int32_t>::min(), kPlugInBadParameter},
        {"header would overflow", std::numeric_limits<int32_t>::max(), kPlugInOutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A refused NewBlock must replace this junk address with null. A ResizeBlock refused for
        // memory differs: it hands back the old block, which the caller still owns.
        void* none = reinterpret_cast<void*>(uintptr_t{1});
        const int32_t result = s->NewBlock(c.size, &none);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(none, nullptr);
    }
    void* fresh = nullptr;
    EXPECT_EQ(s->ResizeBlock(nullptr, 8, &fresh), 0) << "a null block is made new";
    EXPECT_EQ(s->GetBlockSize(fresh, nullptr), kPlugInBadParameter);
    EXPECT_EQ(s->GetBlockSize(nullptr, &size), kPlugInBadParameter);
    EXPECT_EQ(s->DisposeBlock(fresh), 0);
    EXPECT_EQ(s->DisposeBlock(nullptr), 0);
    EXPECT_EQ(s->Reserved4(), 0);
    int32_t a = 3, b = 4;
    EXPECT_EQ(s->Reserved5(&a, &b), 0);
    EXPECT_EQ(a + b, 0);
}

TEST_F(PluginSuitesTest, NumberTexts) {
    const UserSuite* s = User();
    ASSERT_NE(s, nullptr);
    struct Case {
        const char* label;
        int32_t fixed;
        const char* text;
    };
    // The values are 16.16 fixed point, and the results agree with adding a half and keeping the
    // high 16 bits. 0x18000 is 1.5, plus 0.5 is 2; -1.5 plus 0.5 is -1. 0x7FFFC000 plus 0x8000 is
    // 0x80004000, whose high half 0x8000 reads as -32768.
    const Case cases[] = {
        {"1.5 rounds up", 0x18000, "2"},
        {"-0.5 rounds to 0", -0x8000, "0"},
        {"-1.5", -0x18000, "-1"},
        {"32767.75 wraps at 16 bits", 0x7FFFC000, "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        unsigned char out[256] = {};
        EXPECT_EQ(s->FixedToText(c.fixed, out), 0);
        EXPECT_EQ(PlugInText(out), c.text);
        EXPECT_EQ(s->FixedToTextPrecision(c.fixed, 4, out), 0);
        EXPECT_EQ(PlugInText(out), c.text) << "whatever the precision";
        EXPECT_EQ(s->FixedToPointText(c.fixed, out), 0);
        EXPECT_EQ(PlugInText(out), std::string(c.text) + " pt");
    }
    struct Back {
        const char* label;
        std::string text;
        int32_t fixed;
    };
    // Only the leading whole number counts and the fraction is dropped: "12.75" gives 12 * 65536 =
    // 786432, not 835584.
    const Back backs[] = {
        {"12.75: the '.' ends the run", Counted("12.75"), 12 * 65536},
        {"-3", Counted("-3"), -3 * 65536},
        {"a unit ends the run", Counted("12pt"), 12 * 65536},
        {"no digits", Counted("pt"), 0},
    };
    for (const Back& c : backs) {
        SCOPED_TRACE(c.label);
        // 99 is none of the expected results, so a call that returns 0 without writing is caught,
        // even for the text with no digits.
        int32_t fixed = 99;
        EXPECT_EQ(s->TextToFixed(Bytes(c.text), &fixed), 0);
        EXPECT_EQ(fixed, c.fixed);
        fixed = 99;
        EXPECT_EQ(s->TextToFixedFirst(Bytes(c.text), &fixed), 0);
        EXPECT_EQ(fixed, c.fixed);
        fixed = 99;
        EXPECT_EQ(s->PointTextToFixed(Bytes(c.text), &fixed), 0);
        EXPECT_EQ(fixed, c.fixed);
    }
    int32_t fixed = 99;
    EXPECT_EQ(s->TextToFixed(nullptr, &fixed), 0);
    EXPECT_EQ(fixed, 0) << "a null text gives 0";

    const char* units[] = {" pt", " point", " points"};
    for (int16_t unit = 0; unit < 3; ++unit) {
        unsigned char out[256] = {};
        EXPECT_EQ(s->UnitName(unit, out), 0);
        EXPECT_EQ(PlugInText(out), units[unit]);
    }
    // The leading 3 is the length byte. A unit outside 0 to 2 still answers 0, so a caller cannot
    // tell from the result that nothing was written.
    unsigned char untouched[256] = {3, 'a', 'b', 'c'};
    EXPECT_EQ(s->UnitName(3, untouched), 0);
    EXPECT_EQ(PlugInText(untouched), "abc") << "unit 3 leaves the text";
}

TEST_F(PluginSuitesTest, ProgressWritesLinesAtSixteenthsOfTheTotal) {
    const UserSuite* s = User();
    CrtConsoleCapture console;
    EXPECT_EQ(s->SetProgressText("Reading"), 0);
    EXPECT_EQ(console.Text(), "Progress: Reading\n");
    EXPECT_EQ(PlugInText(reinterpret_cast<const unsigned char*>(GetPluginHostState().progressText)), "Reading");
    console.Clear();

    // The opening report writes no line, even at step 0. The loop below therefore starts at 0
    // again to get its 0 % line.
    EXPECT_EQ(s->ReportProgress(0, 3), 0) << "the first report opens the progress";
    EXPECT_EQ(console.Text(), "");
    // Mended: a total below 16 reports every step (the interval was 0).
    for (int32_t current = 0; current <= 3; ++current) s->ReportProgress(current, 3);
    EXPECT_EQ(console.Text(),
              "Progress: 0.000000 %\nProgress: 33.333333 %\nProgress: 66.666667 %\nProgress: 100.000000 %\n");
    console.Clear();
    // Mended: a total of 0 or less writes nothing and advances nothing.
    EXPECT_EQ(s->ReportProgress(5, 0), 0);
    EXPECT_EQ(s->ReportProgress(5, -4), 0);
    EXPECT_EQ(console.Text(), "");
    // 32 / 16 = 2: every second step.
    for (int32_t current = 0; current < 5; ++current) s->ReportProgress(current, 32);
    // Steps 0, 2 and 4 of 32 give 0, 6.25 and 12.5 %, and steps 1 and 3 stay silent. The 0 % line
    // appears because the progress is still open from the reports above; after a close, the first
    // report would only open it.
    EXPECT_EQ(console.Text(), "Progress: 0.000000 %\nProgress: 6.250000 %\nProgress: 12.500000 %\n");
    EXPECT_EQ(s->CloseProgress(), 0);
    EXPECT_EQ(GetPluginHostState().progressOpen, 0u);

    // With a hook value set, reporting and closing answer that value and write nothing to the
    // console.
    SetProgressHook(5);
    console.Clear();
    EXPECT_EQ(s->ReportProgress(1, 2), 5);
    EXPECT_EQ(s->CloseProgress(), 5);
    EXPECT_EQ(console.Text(), "");
    SetProgressHook(0);

    // A text longer than the field is cut to 255 characters.
    const std::string longText(400, 'L');
    EXPECT_EQ(s->SetProgressText(longText.c_str()), 0);
    // The field holds a length byte and then the characters, and 255 is the largest count one byte
    // can hold.
    EXPECT_EQ(PlugInText(reinterpret_cast<const unsigned char*>(GetPluginHostState().progressText)), longText.substr(0, 255));
    EXPECT_EQ(s->CheckCancel(), 0);
}

TEST_F(PluginSuitesTest, ImportOptionsAreBuiltAndApplied) {
    // One entry more than the options, for the end entry with an empty name that
    // BuildImportOptions writes at index 11.
    ImportOptionEntry list[kImportOptionCount + 1];
    EXPECT_EQ(BuildImportOptions(list), list);
    EXPECT_STREQ(list[0].name, "Centered");
    EXPECT_EQ(list[0].value.flag, 1);
    EXPECT_STREQ(list[2].name, "Percent of standard figure size");
    EXPECT_EQ(list[2].kind, kImportOptionNumber);
    EXPECT_EQ(list[2].value.number, 100.0f);
    EXPECT_STREQ(list[7].name, "Make polygon normals consistent");
    EXPECT_EQ(list[7].value.flag, 1);
    EXPECT_STREQ(list[10].name, "Flip V Texture Coordinates");
    EXPECT_EQ(list[10].id, 10);
    EXPECT_EQ(list[11].name[0], '\0') << "the end entry";

    // Only names and values are filled in, so entries are matched by name and not by id or
    // position. The zeroed fourth entry ends the list.
    ImportOptionEntry changed[4] = {};
    std::strcpy(changed[0].name, "OffsetY");
    changed[0].value.number = 2.5f;
    // An unknown name is skipped without ending the walk: "Centered" after it must still be
    // applied.
    std::strcpy(changed[1].name, "Unknown option");
    changed[1].value.flag = 1;
    std::strcpy(changed[2].name, "Centered");
    changed[2].value.flag = 0;
    ApplyImportOptions(changed);
    BuildImportOptions(list);
    EXPECT_EQ(list[4].value.number, 2.5f);
    EXPECT_EQ(list[0].value.flag, 0);

    // The empty first name ends the list before "Centered" is reached. That option was set to 0
    // above, so a 1 here would show that the walk went on.
    ImportOptionEntry empty[2] = {};
    std::strcpy(empty[1].name, "Centered");
    empty[1].value.flag = 1;
    ApplyImportOptions(empty);
    BuildImportOptions(list);
    EXPECT_EQ(list[0].value.flag, 0) << "a list whose first name is empty changes nothing";
}

}  // namespace
