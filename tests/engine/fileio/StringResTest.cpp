/*
 * Checks how GetStringRes(list,index) references in text are replaced by entries of string lists,
 * and how an entry's index is found from its text. The fixture installs a small set of lists that
 * the expansion and lookup tests share. Expansion is tried directly on a buffer, with a reduced
 * capacity, and through a stream's rest-of-line read. The index limits are tested without the
 * fixture, since they are expected to hold with no lists installed.
 */
#include "engine/fileio/StringRes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/engine/fileio/SceneTextTestSupport.h"

namespace {

class StringResTest : public SceneTextTest {
protected:
    void SetUp() override {
        // Must run first: it creates the temporary folder that UseLists writes into and installs
        // default lists, which the call below then replaces.
        SceneTextTest::SetUp();
        // Lists 1029, 1032 and 1052 are looked up under a number 1000 higher, while 1028 and 1037
        // keep their own. The entry under 1029 is a decoy that would show up if the shift were
        // skipped.
        UseLists({
            {1028, {"taper", "twist", "side-side", "bend", "scale"}},
            {1029, {"wrong list"}},
            {2029, {"No Bump", "Male Muscle Bump"}},
            {2032, {"", "Old Path", "", "RUNTIME\\x"}},
            {2052, {":Runtime:Libraries:one"}},
            {1037, {"g1", "g2", "blMilWom_v4"}},
        });
    }
};

TEST_F(StringResTest, ReferencesExpandInPlace) {
    struct Case {
        const char* label;
        const char* text;
        const char* expanded;
    };
    // A reference counts only at the very start of the text and in this exact case; words after it
    // are dropped with it. When it is malformed or leads to no text, including an empty entry, the
    // buffer keeps the original.
    const Case cases[] = {
        {"own list", "GetStringRes(1028,5)", "scale"},
        {"shifted list 1029", "GetStringRes(1029,2)", "Male Muscle Bump"},
        {"shifted list 1032", "GetStringRes(1032,2)", "Old Path"},
        {"shifted list 1052", "GetStringRes(1052,1)", ":Runtime:Libraries:one"},
        {"blanks and trailing words", "GetStringRes( 1037 , 3 ) and more words", "blMilWom_v4"},
        {"lower case is no reference", "getstringres(1028,5)", "getstringres(1028,5)"},
        {"not first", "x GetStringRes(1028,5)", "x GetStringRes(1028,5)"},
        {"missing entry", "GetStringRes(1028,99)", "GetStringRes(1028,99)"},
        {"empty entry", "GetStringRes(1032,1)", "GetStringRes(1032,1)"},
        {"missing list", "GetStringRes(4000,1)", "GetStringRes(4000,1)"},
        {"no index", "GetStringRes(1028)", "GetStringRes(1028)"},
        {"index not a number", "GetStringRes(1028,x)", "GetStringRes(1028,x)"},
        {"the word alone", "GetStringRes", "GetStringRes"},
        {"the word's start only", "GetString(1028,5)", "GetString(1028,5)"},
        {"a longer word", "GetStringResX(1028,5)", "GetStringResX(1028,5)"},
        {"its first letter alone", "G(1028,5)", "G(1028,5)"},
        {"index 0", "GetStringRes(1028,0)", "GetStringRes(1028,0)"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        char text[256];
        // Copied into a writable array because the expansion overwrites its input. The array is
        // larger than the texts, so no case here is cut short.
        std::strcpy(text, c.text);
        ExpandStringRes(text, sizeof text);
        EXPECT_STREQ(text, c.expanded);
    }
}

TEST_F(StringResTest, ExpansionStaysInTheBuffer) {
    char text[32] = "GetStringRes(1052,1)";
    // Capacity 12 leaves room for 11 characters and the terminator, so the 22 characters of the
    // entry are cut after ":Runtime:Li" although the array could hold them all.
    ExpandStringRes(text, 12);  // the caller's capacity, not the entry's length
    EXPECT_STREQ(text, ":Runtime:Li");
}

TEST_F(StringResTest, RestOfLineValuesExpand) {
    // The first line wraps the reference in blanks and quotes, the second leaves it bare with a
    // word behind it. Each read consumes one line, so the checks follow the order of the text.
    StreamPtr s = Over("  \"GetStringRes(1028,2)\"  \nGetStringRes(1029,1) tail\n");
    char value[256];
    s->ReadRestOfLine(value, sizeof value);
    EXPECT_STREQ(value, "twist");
    s->ReadRestOfLine(value, sizeof value);
    EXPECT_STREQ(value, "No Bump");
}

TEST_F(StringResTest, FindsIndicesIgnoringCase) {
    // Indices start at 1, as in the references themselves, and -1 reports no match.
    EXPECT_EQ(FindStringResIndex("BEND", 1028), 4);
    // The lookup applies the same shift as the expansion: 1029 is searched in list 2029.
    EXPECT_EQ(FindStringResIndex("male muscle bump", 1029), 2);
    EXPECT_EQ(FindStringResIndex("nothing", 1028), -1);
    EXPECT_EQ(FindStringResIndex("old path", 1032), 2);  // past the empty entry 1
    EXPECT_EQ(FindStringResIndex("runtime\\X", 1032), 4);
    EXPECT_EQ(FindStringResIndex("g1", 4000), -1);
    EXPECT_EQ(FindStringResIndex(nullptr, 1028), -1);
}

TEST(StringResLimitsTest, IndicesBeyondTheKnownLists) {
    struct Case {
        int16_t table, index;
        bool exceeds;
    };
    // Each list has its own limit, and the last index within it does not exceed: 20 passes and 21
    // exceeds for 1024, 41 and 42 do the same for 1028. For 1052 even 999 does not count as
    // beyond.
    const Case cases[] = {{1024, 20, false}, {1024, 21, true}, {1028, 41, false}, {1028, 42, true},
                          {1032, 53, true},  {1037, 20, false}, {1052, 999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.index));
        EXPECT_EQ(StringResIndexExceeds(c.table, c.index), c.exceeds);
    }
}

}  // namespace
