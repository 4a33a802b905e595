#include "engine/names/NameTranslation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/names/NamesState.h"
#include "engine/names/NameScanReferenceTesting.h"
#include "tests/engine/names/NamesTestSupport.h"

namespace {

using T = NameTranslator;

const NameRow& ContentRow(int row) { return kContentNameRows[row - 1]; }

// Every localised text is "~" followed by its canonical form: all distinct,
// none a canonical form.
class NameTranslationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetEveryText([](const NameRow& row) { return "~" + std::string(row.canonical); });
    }
    NamesStateScope state_;
};

TEST_F(NameTranslationTest, EveryRowInBothDirections) {
    struct Chain {
        const char* table;
        T toLocal;
        T toCanonical;
    };
    // Each table reached from the head of its chain and from its own entry point.
    const Chain chains[] = {
        {"special", T::CanonicalToLocal, T::LocalToCanonical},
        {"content", T::CanonicalToLocal, T::LocalToCanonical},
        {"content", T::CanonicalToLocalContent, T::LocalToCanonicalContent},
        {"library", T::CanonicalToLocal, T::LocalToCanonical},
        {"library", T::CanonicalToLocalLibrary, T::LocalToCanonicalLibrary},
        {"part", T::CanonicalToLocal, T::LocalToCanonical},
        {"part", T::CanonicalToLocalPart, T::LocalToCanonicalPart},
        {"material", T::CanonicalToLocalMaterial, T::LocalToCanonicalMaterial},
        {"group", T::CanonicalToLocalMaterial, T::LocalToCanonicalMaterial},
        {"group", T::CanonicalToLocalGroup, T::LocalToCanonicalGroup},
    };
    for (const Chain& chain : chains) {
        for (const NameTableRef& table : kNameTables) {
            if (std::strcmp(table.label, chain.table) != 0) continue;
            for (int i = 0; i < table.count; ++i) {
                const NameRow& row = table.rows[i];
                SCOPED_TRACE(std::string(table.label) + " row " + std::to_string(i + 1) + " " + row.canonical);
                const std::string local = Local(row);
                EXPECT_EQ(InPlace(chain.toLocal, row.canonical), local);
                if (!row.alternative) {
                    EXPECT_EQ(InPlace(chain.toCanonical, local), row.canonical);
                }
            }
        }
    }
}

TEST_F(NameTranslationTest, SpecialNamesAndTheirAlternativeForms) {
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "lCollar"), Local(1024, 19));
    EXPECT_EQ(InPlace(T::LocalToCanonical, Local(1024, 19)), "lCollar");
    struct Case {
        const char* canonical;
        const char* preferred;
        int16_t list;
        int16_t index;
    };
    const Case alternatives[] = {
        {":figures:maleCommon.include", ":Runtime:figures:maleCommon.include", 2032, 53},
        {":figures:figureCommon.include", ":Runtime:figures:figureCommon.include", 2032, 54},
        {":figures:defaultMaterial", ":Runtime:figures:defaultMaterial", 2032, 55},
        {"rightLeg", "Right Leg", 1036, 1},
        {"leftLeg", "Left Leg", 1036, 2},
        {":scripts:voriz1SetTemplate", ":Runtime:scripts:voriz1SetTemplate", 2032, 43},
    };
    for (const Case& c : alternatives) {
        SCOPED_TRACE(c.canonical);
        EXPECT_EQ(InPlace(T::CanonicalToLocal, c.canonical), Local(c.list, c.index));
        EXPECT_EQ(InPlace(T::CanonicalToLocal, c.preferred), Local(c.list, c.index));
        EXPECT_EQ(InPlace(T::LocalToCanonical, Local(c.list, c.index)), c.preferred);
    }
    // With unlocalised lists only the alternatives change.
    SetEveryText([](const NameRow& row) { return std::string(row.canonical); });
    EXPECT_EQ(InPlace(T::CanonicalToLocal, ":figures:defaultMaterial"), ":Runtime:figures:defaultMaterial");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "rightLeg"), "Right Leg");
    for (const NameTableRef& table : kNameTables)
        for (int i = 0; i < table.count; ++i) {
            if (table.rows[i].alternative) continue;
            EXPECT_EQ(InPlace(T::CanonicalToLocal, table.rows[i].canonical), table.rows[i].canonical);
            EXPECT_EQ(InPlace(T::LocalToCanonical, table.rows[i].canonical), table.rows[i].canonical);
        }
}

TEST_F(NameTranslationTest, NamesThatNoRowHolds) {
    const char* names[] = {
        "Body", "bODY", "lCollar ", "LCOLLAR", "lCollar:1", "Face camera", "Face Camera ", "My own prop",
        ":Runtime:Geometries:props:ball.obj:2", "\\Runtime\\Geometries\\props\\ball.obj", "tail3", "eye:1",
        "Chin Mag ", "Chin Ma", "~BODY ",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        for (int t = 0; t < kNameTranslatorCount; ++t) EXPECT_EQ(InPlace(static_cast<T>(t), name), name);
    }
}

TEST_F(NameTranslationTest, SuffixesAndCaseTwinsAreWholeNames) {
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "tail3:2"), Local(3025, 535));
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "tail"), Local(3025, 534));
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "eye"), Local(3025, 106));
    const std::pair<const char*, int16_t> twins[] = {
        {"Back", 3},       {"back", 82},      {"Hi-Nipple", 30}, {"Hi-nipple", 31}, {"Left", 37},
        {"left", 351},     {"LeftArm", 38},   {"leftArm", 352},  {"Right", 59},     {"right", 504},
        {"RightArm", 60},  {"rightArm", 505}, {"heroLShn", 167}, {"heroLshn", 170}, {"heroRClr", 173},
        {"heroRclr", 177}, {"heroRShn", 176}, {"heroRshn", 180},
    };
    for (const auto& [name, index] : twins) {
        SCOPED_TRACE(name);
        EXPECT_EQ(InPlace(T::CanonicalToLocal, name), Local(3025, index));
    }
    // Localised texts that keep the canonical letter case are not folded.
    SetEveryText([](const NameRow& row) { return std::string(row.canonical); });
    EXPECT_EQ(InPlace(T::LocalToCanonical, "Hi-nipple"), "Hi-nipple");
    EXPECT_EQ(InPlace(T::LocalToCanonical, "Hi-Nipple"), "Hi-Nipple");
    EXPECT_EQ(InPlace(T::CanonicalToLocalMaterial, "Default"), "Default");
    SetLocalizedNameForTesting(3026, 1, "Vorgabe");
    SetLocalizedNameForTesting(3026, 79, "vorgabe");
    EXPECT_EQ(InPlace(T::CanonicalToLocalMaterial, "Default"), "Vorgabe");
    EXPECT_EQ(InPlace(T::CanonicalToLocalMaterial, "default"), "vorgabe");
    EXPECT_EQ(InPlace(T::LocalToCanonicalMaterial, "vorgabe"), "default");
}

TEST_F(NameTranslationTest, TheEarlierRowWinsEqualTexts) {
    // Within a table, and across the chain in chain order.
    SetLocalizedNameForTesting(1026, 9, "World");
    SetLocalizedNameForTesting(1026, 10, "World");
    EXPECT_EQ(InPlace(T::LocalToCanonical, "World"), "UNIVERSE");
    SetLocalizedNameForTesting(3025, 11, "Kinn");
    SetLocalizedNameForTesting(3020, 25, "Kinn");  // content row 28
    SetLocalizedNameForTesting(1024, 1, "Kinn");
    EXPECT_EQ(InPlace(T::LocalToCanonical, "Kinn"), "Blink Left");
    EXPECT_EQ(InPlace(T::LocalToCanonicalLibrary, "Kinn"), "Chin");
    EXPECT_EQ(InPlace(T::LocalToCanonicalPart, "Kinn"), "BODY");
    SetLocalizedNameForTesting(1024, 19, "Kinn");
    EXPECT_EQ(InPlace(T::LocalToCanonical, "Kinn"), "lCollar");
    // A text both a material and a group text translates by the material row.
    SetLocalizedNameForTesting(3021, 47, "Haut");
    SetLocalizedNameForTesting(3026, 30, "Haut");
    EXPECT_EQ(InPlace(T::LocalToCanonicalMaterial, "Haut"), "skin");
    EXPECT_EQ(InPlace(T::LocalToCanonicalGroup, "Haut"), "body");
}

TEST_F(NameTranslationTest, EmptyNamesAndEmptyEntries) {
    // No empty text: an empty name stays empty everywhere.
    for (int t = 0; t < kNameTranslatorCount; ++t) EXPECT_EQ(InPlace(static_cast<T>(t), ""), "");
    SetLocalizedNameForTesting(1030, 2, "");   // part row "Untitled"
    SetLocalizedNameForTesting(3020, 97, "");  // content row 100
    SetLocalizedNameForTesting(3026, 5, "");   // group row "ankleStem"
    EXPECT_EQ(InPlace(T::LocalToCanonical, ""), ContentRow(100).canonical);
    EXPECT_EQ(InPlace(T::LocalToCanonicalLibrary, ""), "Untitled");
    EXPECT_EQ(InPlace(T::LocalToCanonicalMaterial, ""), "ankleStem");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "Untitled"), "");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, ContentRow(100).canonical), "");
    EXPECT_EQ(InPlace(T::CanonicalToLocalGroup, "ankleStem"), "");
    // Canonical to local never matches an empty name.
    EXPECT_EQ(InPlace(T::CanonicalToLocal, ""), "");
    // Before any load every text is empty: the first row of each chain wins.
    NamesStateScope fresh;
    EXPECT_EQ(InPlace(T::LocalToCanonical, ""), "lCollar");
    EXPECT_EQ(InPlace(T::LocalToCanonicalContent, ""), "Face Camera");
    EXPECT_EQ(InPlace(T::LocalToCanonicalPart, ""), "BODY");
    EXPECT_EQ(InPlace(T::LocalToCanonicalMaterial, ""), "Preview");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "xrot"), "");
}

TEST_F(NameTranslationTest, ContentGroupsGoOnInTheCanonicalToLocalDirection) {
    // A rewrite in group 1 is translated again by a row of group 7, and that
    // hit ends the chain.
    SetLocalizedNameForTesting(1025, 12, ContentRow(800).canonical);
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "Face Camera"), Local(ContentRow(800)));
    // A rewrite in group 3 goes on through groups 4-7 and then the library
    // and part tables.
    SetLocalizedNameForTesting(3020, 200 - 3, ContentRow(400).canonical);
    SetLocalizedNameForTesting(3020, 400 - 3, "xrot");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, ContentRow(200).canonical), Local(1028, 9));
    // Within a group only one row translates: row 150's text is a canonical
    // form of its own group (2) and stays.
    SetLocalizedNameForTesting(3020, 150 - 3, ContentRow(151).canonical);
    EXPECT_EQ(InPlace(T::CanonicalToLocal, ContentRow(150).canonical), ContentRow(151).canonical);
    // The first row of group 7 ends the chain; the last of group 6 goes on.
    EXPECT_EQ(std::string(ContentRow(797).canonical), "rPinky2_jointy");
    EXPECT_EQ(std::string(ContentRow(796).canonical), "rPinky1_twistx");
    SetLocalizedNameForTesting(3020, 797 - 3, "Back");
    SetLocalizedNameForTesting(3020, 796 - 3, "Back");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "rPinky2_jointy"), "Back");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "rPinky1_twistx"), Local(3025, 3));
    // An empty text empties the name, which then matches nothing further.
    SetLocalizedNameForTesting(3020, 1, "");
    EXPECT_EQ(InPlace(T::CanonicalToLocalContent, ContentRow(4).canonical), "");
}

// The local-to-canonical content table is one pass: the first hit ends the
// chain even when the canonical form it writes is a later row's localised
// text. (Grouping that direction like the other would translate it again.)
TEST_F(NameTranslationTest, LocalToCanonicalContentIsOnePass) {
    SetLocalizedNameForTesting(3020, 700 - 3, ContentRow(5).canonical);
    EXPECT_EQ(InPlace(T::LocalToCanonical, Local(ContentRow(5))), ContentRow(5).canonical);
    SetLocalizedNameForTesting(3025, 1, ContentRow(5).canonical);
    EXPECT_EQ(InPlace(T::LocalToCanonicalContent, Local(ContentRow(5))), ContentRow(5).canonical);
}

TEST_F(NameTranslationTest, EntryPointsBelowTheHeadSkipTheTablesAbove) {
    EXPECT_EQ(InPlace(T::CanonicalToLocalContent, "lCollar"), "lCollar");
    EXPECT_EQ(InPlace(T::CanonicalToLocalLibrary, "Face Camera"), "Face Camera");
    EXPECT_EQ(InPlace(T::CanonicalToLocalPart, "Back"), "Back");
    EXPECT_EQ(InPlace(T::CanonicalToLocalPart, "xrot"), Local(1028, 9));
    EXPECT_EQ(InPlace(T::LocalToCanonicalPart, Local(1028, 9)), "xrot");
    EXPECT_EQ(InPlace(T::LocalToCanonicalPart, Local(1028, 44)), Local(1028, 44));  // originX is special
    EXPECT_EQ(InPlace(T::LocalToCanonicalContent, Local(1024, 19)), Local(1024, 19));
    // The material chain and the main chain never meet.
    EXPECT_EQ(InPlace(T::CanonicalToLocalMaterial, "BODY"), "BODY");
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "Preview"), "Preview");
    EXPECT_EQ(InPlace(T::CanonicalToLocalGroup, "hair"), "hair");
    EXPECT_EQ(InPlace(T::CanonicalToLocalMaterial, "hair"), Local(3021, 16));
}

TEST_F(NameTranslationTest, BytesBehindTheTerminatorKeepTheirContents) {
    SetLocalizedNameForTesting(3027, 50, "Si");
    char buffer[32] = "SilverRefl.pct";
    CanonicalToLocalName(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Si");
    EXPECT_STREQ(buffer + 3, "verRefl.pct");
}

// A display name that is itself a canonical form changes on the way in
// place and back; the copy form leaves it alone.
TEST_F(NameTranslationTest, CopyFormLeavesTheSourceAlone) {
    char name[32] = "xrot";
    LocalToCanonicalName(name, sizeof name);
    CanonicalToLocalName(name, sizeof name);
    EXPECT_EQ(std::string(name), Local(1028, 9));

    const char display[32] = "xrot";
    char written[256];
    LocalToCanonicalName(display, written, sizeof written);
    EXPECT_STREQ(written, "xrot");
    EXPECT_STREQ(display, "xrot");
    const std::string local = Local(1024, 19);
    LocalToCanonicalName(local.c_str(), written, sizeof written);
    EXPECT_STREQ(written, "lCollar");
    // An untranslated source is cut to the destination, always terminated.
    char small[8];
    CanonicalToLocalName("A name of no table", small, sizeof small);
    EXPECT_STREQ(small, "A name ");
    char untouched[1] = {'x'};
    CanonicalToLocalName("xrot", untouched, 0);
    EXPECT_EQ(untouched[0], 'x');
}

TEST_F(NameTranslationTest, FormsThatDoNotFitAreNotWritten) {
    const std::string long95(95, 'q');
    const std::string longPath = ContentRow(357 + 8 * 8 + 4).canonical;  // femaleSkeleton lHandShape_10
    ASSERT_EQ(longPath.size(), 58u);
    SetLocalizedNameForTesting(3020, 357 + 8 * 8 + 4 - 3, "Hand 10");
    SetLocalizedNameForTesting(1028, 9, long95.c_str());
    SetLocalizedNameForTesting(1024, 19, "Collar");
    SetLocalizedNameForTesting(2032, 54, "Common");
    struct Case {
        const char* label;
        T translator;
        std::string name;
        size_t capacity;
        std::string expected;
    };
    const Case cases[] = {
        {"58-character canonical form, 59 bytes", T::LocalToCanonical, "Hand 10", 59, longPath},
        {"58-character canonical form, 58 bytes", T::LocalToCanonical, "Hand 10", 58, "Hand 10"},
        {"58-character canonical form, 32 bytes", T::LocalToCanonical, "Hand 10", 32, "Hand 10"},
        {"95-character text, 96 bytes", T::CanonicalToLocal, "xrot", 96, long95},
        {"95-character text, 95 bytes", T::CanonicalToLocal, "xrot", 95, "xrot"},
        {"95-character text, 256 bytes", T::CanonicalToLocal, "xrot", 256, long95},
        {"95-character text, 32 bytes", T::CanonicalToLocalPart, "xrot", 32, "xrot"},
        {"37-character special form, 32 bytes", T::LocalToCanonical, "Common", 32, "Common"},
        {"37-character special form, 38 bytes", T::LocalToCanonical, "Common", 38,
         ":Runtime:figures:figureCommon.include"},
        {"short form, 8 bytes", T::LocalToCanonical, "Collar", 8, "lCollar"},
        {"short form, 7 bytes", T::LocalToCanonical, "Collar", 7, "Collar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(InPlace(c.translator, c.name, c.capacity), c.expected);
    }
    // A hit whose form does not fit still ends the chain: the library row
    // with the same text is not reached.
    SetLocalizedNameForTesting(3025, 1, "Common");
    EXPECT_EQ(InPlace(T::LocalToCanonical, "Common", 32), "Common");
    EXPECT_EQ(InPlace(T::LocalToCanonicalLibrary, "Common", 32), "Ab soften");
    // A group hit that does not fit leaves the name for the next group.
    SetLocalizedNameForTesting(1025, 12, long95.c_str());
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "Face Camera", 32), "Face Camera");
    SetLocalizedNameForTesting(1025, 13, ContentRow(800).canonical);
    EXPECT_EQ(InPlace(T::CanonicalToLocal, "LHand Camera", 32), Local(ContentRow(800)));
    // A buffer without a terminator within its capacity is left alone.
    char unterminated[4] = {'x', 'r', 'o', 't'};
    CanonicalToLocalName(unterminated, sizeof unterminated);
    EXPECT_EQ(std::string(unterminated, 4), "xrot");
    CanonicalToLocalName(nullptr, 32);
    char zero[1] = {'z'};
    CanonicalToLocalName(zero, 0);
    EXPECT_EQ(zero[0], 'z');
}

// The indexed translators give the ordered scan's results for every row's
// forms and their variants, under localised texts with changed case,
// collisions, canonical forms of other rows and empty entries.
TEST(NameTranslationDifferentialTest, IndexEqualsOrderedScan) {
    NamesStateScope state;
    std::vector<std::string> names = {"", " ", "x", "Body", "tail3", "Universe"};
    for (const NameTableRef& table : kNameTables)
        for (int i = 0; i < table.count; ++i) {
            const std::string canonical = table.rows[i].canonical;
            names.push_back(canonical);
            if (i % 5 == 0) {
                names.push_back(SwapCase(canonical));
                names.push_back(canonical + ":1");
            }
        }
    struct Scheme {
        const char* label;
        std::function<std::string(const NameRow&)> textOf;
    };
    int counter = 0;
    const Scheme schemes[] = {
        {"canonical", [](const NameRow& row) { return std::string(row.canonical); }},
        {"changed case", [](const NameRow& row) { return SwapCase(row.canonical); }},
        {"collisions and empty entries",
         [&counter](const NameRow& row) {
             const int n = counter++;
             if (n % 11 == 0) return std::string();
             if (n % 7 == 0) return std::string("shared ") + std::to_string(n % 3);
             if (n % 5 == 0) return std::string(kNameTables[n % 6].rows[n % kNameTables[n % 6].count].canonical);
             if (n % 3 == 0) return SwapCase(row.canonical);
             return std::string(row.canonical);
         }},
        {"empty", [](const NameRow&) { return std::string(); }},
    };
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.label);
        SetEveryText(scheme.textOf);
        std::vector<std::string> all = names;
        for (const NameTableRef& table : kNameTables)
            for (int i = 0; i < table.count; ++i) all.push_back(Local(table.rows[i]));
        for (const std::string& name : all)
            for (int t = 0; t < kNameTranslatorCount; ++t) {
                const T translator = static_cast<T>(t);
                const std::string expected = name_reference::Translate(translator, name, 256);
                ASSERT_EQ(InPlace(translator, name), expected) << name << " translator " << t;
            }
        // Small capacities on a sample.
        for (size_t i = 0; i < all.size(); i += 17)
            for (size_t capacity : {size_t{8}, size_t{32}, size_t{59}, size_t{96}}) {
                if (all[i].size() >= capacity) continue;
                for (int t = 0; t < kNameTranslatorCount; ++t) {
                    const T translator = static_cast<T>(t);
                    ASSERT_EQ(InPlace(translator, all[i], capacity),
                              name_reference::Translate(translator, all[i], capacity))
                        << all[i] << " translator " << t << " capacity " << capacity;
                }
            }
    }
}

}  // namespace
