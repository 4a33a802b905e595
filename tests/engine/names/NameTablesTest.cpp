/*
 * Checks the static name tables against fixed expectations, without translating a name. One test
 * pins single rows by position, one checks that the content table's groups run in consecutive
 * blocks, and one walks the six tables together. That walk collects canonical forms by chain and
 * (list, index) entries by owning row, then compares the totals. A row added or moved can
 * therefore upset a pin, a group size and a total at once.
 */
#include "engine/names/NameTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "engine/names/LocalizedNames.h"
#include "tests/engine/names/NamesTestSupport.h"

namespace {

struct Pin {
    const NameRow* rows;
    int row;  // from 1
    const char* canonical;
    int16_t list;
    int16_t index;
    uint8_t group;
};

TEST(NameTablesTest, PinnedRows) {
    // Many pins sit where the numbering changes. From content row 4 on, a pinned index is the row
    // less 3, as list 3020 starts there: row 919 has index 916. Near the end of the library table
    // the indexes leave row order: row 587 has 43, rows 588 and 589 have 50 and 51, and row 590
    // goes back to 44.
    const Pin pins[] = {
        {kSpecialNameRows, 10, "UNIVERSE", 1026, 10, 0},
        {kSpecialNameRows, 11, "GROUND", 1026, 9, 0},
        {kSpecialNameRows, 25, ":Runtime:scripts:voriz1SetTemplate", 2032, 43, 0},
        {kPartNameRows, 40, "dollyX", 1028, 25, 0},
        {kPartNameRows, 43, "focal", 1028, 15, 0},
        {kPartNameRows, 60, "front-back", 1028, 24, 0},
        {kContentNameRows, 1, "Face Camera", 1025, 12, 1},
        {kContentNameRows, 3, "RHand Camera", 1025, 14, 1},
        {kContentNameRows, 4, ":Runtime:Geometries:CasBoy:CasBoy.obj", 3020, 1, 1},
        {kContentNameRows, 143, "head_smooZ", 3020, 140, 1},
        {kContentNameRows, 144, "head_twisty", 3020, 141, 2},
        {kContentNameRows, 163, "lClaw2_scaleX", 3020, 160, 3},
        {kContentNameRows, 320, "lWrist_jointx", 3020, 317, 4},
        {kContentNameRows, 357, ":Runtime:Geometries:childHandsHi:lHandShape_2.obj", 3020, 354, 4},
        {kContentNameRows, 364, ":Runtime:Geometries:maleSkeleton:hands:lHandShape_2.obj", 3020, 361, 4},
        {kContentNameRows, 478, ":Runtime:Geometries:childHandsLo:lHandShape_17.obj", 3020, 475, 4},
        {kContentNameRows, 479, ":Runtime:Geometries:femaleHandsHi:lHandShape_17.obj", 3020, 476, 5},
        {kContentNameRows, 508, ":Runtime:Geometries:maleSkeleton:hands:lHandShape_20.obj", 3020, 505, 5},
        {kContentNameRows, 509, ":Runtime:Geometries:maleOrig:hands:tautLHand.obj", 3020, 506, 5},
        {kContentNameRows, 525, ":Runtime:Geometries:childHandsHi:rHandShape_2.obj", 3020, 522, 5},
        {kContentNameRows, 638, ":Runtime:Geometries:childHandsLo:rHandShape_16.obj", 3020, 635, 6},
        {kContentNameRows, 676, ":Runtime:Geometries:maleSkeleton:hands:rHandShape_20.obj", 3020, 673, 6},
        {kContentNameRows, 796, "rPinky1_twistx", 3020, 793, 6},
        {kContentNameRows, 797, "rPinky2_jointy", 3020, 794, 7},
        {kContentNameRows, 914, "xOffB", 3020, 911, 7},
        {kContentNameRows, 919, "mouth_scaleY", 3020, 916, 7},
        {kLibraryNameRows, 1, "Ab soften", 3025, 1, 0},
        {kLibraryNameRows, 535, "tail3:2", 3025, 535, 0},
        {kLibraryNameRows, 544, "hither", 3025, 544, 0},
        {kLibraryNameRows, 545, ":Runtime:textures:Voriz 3 Textures:Casual Child Texture", 3027, 1, 0},
        {kLibraryNameRows, 587, "SilverRefl", 3027, 43, 0},
        {kLibraryNameRows, 588, "SilverRefl.pct", 3027, 50, 0},
        {kLibraryNameRows, 589, "GoldRefl.pct", 3027, 51, 0},
        {kLibraryNameRows, 590, "class-room-floor", 3027, 44, 0},
        {kLibraryNameRows, 595, "wolfmap", 3027, 49, 0},
        {kMaterialNameRows, 1, "Preview", 3021, 1, 0},
        {kMaterialNameRows, 16, "hair", 3021, 16, 0},
        {kMaterialNameRows, 56, "whiskers", 3021, 56, 0},
        {kGroupNameRows, 1, "Default", 3026, 1, 0},
        {kGroupNameRows, 79, "default", 3026, 79, 0},
        {kGroupNameRows, 112, "forearm", 3026, 112, 0},
        {kGroupNameRows, 211, "jaw", 3026, 211, 0},
    };
    for (const Pin& pin : pins) {
        const NameRow& row = pin.rows[pin.row - 1];
        SCOPED_TRACE(pin.canonical);
        EXPECT_STREQ(row.canonical, pin.canonical);
        EXPECT_EQ(row.list, pin.list);
        EXPECT_EQ(row.index, pin.index);
        EXPECT_EQ(row.group, pin.group);
    }
}

TEST(NameTablesTest, ContentGroupsAreConsecutive) {
    // The sizes put the block ends at rows 143, 162, 319, 478, 637, 796 and 919.
    const int sizes[kContentGroupCount] = {143, 19, 157, 159, 159, 159, 123};
    int row = 0;
    for (int group = 1; group <= kContentGroupCount; ++group)
        for (int i = 0; i < sizes[group - 1]; ++i, ++row) ASSERT_EQ(kContentNameRows[row].group, group) << row + 1;
    // Catches rows behind the last block, which the loop does not visit.
    EXPECT_EQ(row, kContentNameRowCount);
}

// Every row's entry is loaded, every loaded entry but the universe label is
// owned by preferred rows of one canonical form, and no canonical form
// occurs twice in a chain.
TEST(NameTablesTest, EntriesAndCanonicalFormsAreDistinct) {
    // emplace reports false for a key already present, so a second preferred row on one entry
    // fails the test.
    std::map<std::pair<int16_t, int16_t>, std::string> owners;
    std::set<std::string> mainChain;
    std::set<std::string> materialChain;
    size_t longest = 0;
    for (const NameTableRef& table : kNameTables) {
        // Material and group rows form one chain and the other four tables the other, so a form
        // may occur once in each. Case counts: "Default" and "default" are two forms.
        const bool material = table.rows == kMaterialNameRows || table.rows == kGroupNameRows;
        for (int i = 0; i < table.count; ++i) {
            const NameRow& row = table.rows[i];
            SCOPED_TRACE(row.canonical);
            EXPECT_GE(LocalizedNameSlot(row.list, row.index), 0);
            EXPECT_TRUE((material ? materialChain : mainChain).insert(row.canonical).second);
            longest = std::max(longest, std::strlen(row.canonical));
            // An alternative form counts in its chain but shares its preferred row's entry:
            // "rightLeg" and "Right Leg" both use 1036, 1.
            if (row.alternative) continue;
            EXPECT_TRUE(owners.emplace(std::make_pair(row.list, row.index), row.canonical).second);
        }
    }
    EXPECT_EQ(mainChain.size(), 1599u);
    EXPECT_EQ(materialChain.size(), 267u);
    // The owned entries are distinct and loaded, so a count one below the total leaves a single
    // entry without a row, which the next two checks identify.
    EXPECT_EQ(owners.size(), static_cast<size_t>(kLocalizedNameCount - 1));
    EXPECT_EQ(owners.count({1030, 4}), 0u);
    EXPECT_GE(LocalizedNameSlot(1030, 4), 0);
    // Holding the longest form takes 59 bytes with its terminator.
    EXPECT_EQ(longest, 58u);
}

}  // namespace
