/*
 * Merges name entries into resource forks and checks the string lists that result, or the refusal.
 * Each case starts from an empty fork or one parsed from a text description, runs the merge, then
 * looks at the raw 'STR#' bytes, mostly through List. Entries count from 1 in the table rows and
 * the messages, while the vectors the tests index count from 0.
 */
#include "tools/namelists/NameListMerge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/ResourceText.h"

namespace {

ResourceFork Parse(const std::string& text) {
    ResourceFork fork;
    ResourceTextError error;
    // A parse failure marks the test failed but does not stop it; the fork is returned as it
    // stands.
    EXPECT_TRUE(ParseResourceText(text, fork, error)) << error.message;
    return fork;
}

// The entries of 'STR#' id in fork, or nothing when fork lacks it.
std::vector<std::string> List(const ResourceFork& fork, int16_t id) {
    for (const ResourceEntry& entry : fork.entries) {
        if (entry.type != MakeFourCharCode("STR#") || entry.id != id) continue;
        std::vector<std::string> texts;
        size_t at = 2;
        // The count is two bytes, high byte first, so 03 94 is 916. Each string follows as a
        // length byte and its text, and the data must hold as many strings as it counts.
        for (size_t i = 0; i < (size_t{entry.data[0]} << 8 | entry.data[1]); ++i) {
            const size_t length = entry.data[at++];
            texts.emplace_back(entry.data.begin() + static_cast<std::ptrdiff_t>(at),
                               entry.data.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += length;
        }
        return texts;
    }
    return {};
}

TEST(NameListMergeTest, TableEntriesCoverEveryOwnedEntryOnce) {
    const std::vector<NameListEntry> entries = NameTableEntries();
    EXPECT_EQ(entries.size(), 1860u);
    ResourceFork fork;
    std::string error;
    ASSERT_TRUE(MergeNameLists(fork, entries, error)) << error;
    EXPECT_EQ(List(fork, 2032).size(), 55u);
    EXPECT_EQ(List(fork, 2032)[42], ":Runtime:scripts:voriz1SetTemplate");
    EXPECT_EQ(List(fork, 2032)[43], "");
    EXPECT_EQ(List(fork, 1036)[0], "Right Leg");
    EXPECT_EQ(List(fork, 3027)[49], "SilverRefl.pct");
    EXPECT_EQ(List(fork, 3020).size(), 916u);
    EXPECT_EQ(List(fork, 1030), (std::vector<std::string>{"Figure", "Untitled"}));
    // Eight empty strings fill the front, so that the two names land at entries 9 and 10.
    std::vector<std::string> universe(8);
    universe.insert(universe.end(), {"GROUND", "UNIVERSE"});
    EXPECT_EQ(List(fork, 1026), universe);
}

TEST(NameListMergeTest, HandWrittenEntriesBesideGeneratedOnesAreKept) {
    ResourceFork fork = Parse(
        "strings 2032 name \"Paths\"\n"
        "  \"\"\n  \"\"\n  \"\"\n  \"\"\n  \"\"\n  \"\"\n  \"\"\n  \"eight\"\n"
        "end\n"
        "strings 1031\n  \"message\"\nend\n");
    // A hand-written entry past the owned ones, after empty placeholders at
    // owned indices.
    ResourceFork withPlaceholder = Parse(
        "strings 1025\n" + [] {
            std::string lines;
            for (int i = 1; i <= 17; ++i) lines += "  \"\"\n";
            return lines + "  \"eighteen\"\n";
        }() + "end\n");
    std::string error;
    ASSERT_TRUE(MergeNameLists(fork, NameTableEntries(), error)) << error;
    const std::vector<std::string> paths = List(fork, 2032);
    ASSERT_EQ(paths.size(), 55u);
    // Entry 8 was written by hand and the table leaves it free, so it survives while the list
    // grows from 8 strings to 55.
    EXPECT_EQ(paths[7], "eight");
    EXPECT_EQ(paths[42], ":Runtime:scripts:voriz1SetTemplate");
    EXPECT_EQ(paths[52], ":Runtime:figures:maleCommon.include");
    EXPECT_EQ(List(fork, 1031), std::vector<std::string>{"message"});
    ASSERT_TRUE(MergeNameLists(withPlaceholder, NameTableEntries(), error)) << error;
    const std::vector<std::string> cameras = List(withPlaceholder, 1025);
    ASSERT_EQ(cameras.size(), 18u);
    // An empty hand-written string gives way to the table's text at the same entry, so blanks can
    // hold places without causing a conflict.
    EXPECT_EQ(cameras[0], "MAIN_CAMERA");
    EXPECT_EQ(cameras[11], "Face Camera");
    EXPECT_EQ(cameras[17], "eighteen");
    EXPECT_EQ(cameras[4], "");
}

TEST(NameListMergeTest, AnIndexDefinedByBothIsRefused) {
    struct Case {
        const char* label;
        std::string description;
        std::vector<NameListEntry> entries;
        const char* message;
    };
    // The last case counts five strings in its data but holds only one, so the list ends too early
    // to be read.
    const Case cases[] = {
        {"hand-written entry at an owned index", "strings 1030\n  \"Figure\"\nend\n", NameTableEntries(),
         "list 1030 entry 1 is defined by hand"},
        {"two rows, two texts", "", {{3021, 1, "a"}, {3021, 1, "b"}}, "list 3021 entry 1 is owned by two rows"},
        {"unreadable list", "resource 'STR#' 1024\n  0005 03 616263\nend\n", NameTableEntries(),
         "string list 1024 cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ResourceFork fork = c.description.empty() ? ResourceFork{} : Parse(c.description);
        // Kept for comparison, because a refused merge must leave the fork as it was.
        const ResourceFork before = fork;
        std::string error;
        EXPECT_FALSE(MergeNameLists(fork, c.entries, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(fork.entries.size(), before.entries.size());
        // The two-row case starts from an empty fork, which has no first entry to compare.
        if (!before.entries.empty()) {
            EXPECT_EQ(fork.entries[0].data, before.entries[0].data);
        }
    }
}

}  // namespace
