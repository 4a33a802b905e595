/*
 * Checks how the name buffers are filled from the string lists of a port resource file, and what
 * the translators then make of the loaded texts. All tests but the last generate their lists,
 * write them to a file in a temporary folder, make it the current port file, run a loader and read
 * the buffers back by list and index. The loaders take their texts from the current port file, so
 * it has to be set before they run. The last test loads the shipped file and compares it with the
 * name tables.
 */
#include "engine/names/LocalizedNames.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "engine/names/NameTranslation.h"
#include "engine/names/NamesState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "tests/engine/names/NamesTestSupport.h"
#include "tests/platform/toolbox/PortListsFile.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

using Lists = PortLists;

// Every loaded entry (list, index) with text textOf(list, index); the lists
// run to their highest loaded index.
template <typename TextOf>
Lists MakeLists(TextOf textOf) {
    Lists lists;
    for (int16_t list : std::initializer_list<int16_t>{1024, 1025, 1026, 1027, 1028, 1030, 1036, 2029, 2032, 3020,
                                                       3021, 3025, 3026, 3027})
        for (int16_t index = 1; index <= 1000; ++index)
            if (LocalizedNameSlot(list, index) >= 0) {
                // An index without a slot that lies below a loaded one stays in the list as an
                // empty string, so later entries keep their one-based position: in list 1030,
                // index 3 has no slot and index 4 lands at texts[3].
                std::vector<std::string>& texts = lists[list];
                if (texts.size() < static_cast<size_t>(index)) texts.resize(static_cast<size_t>(index));
                texts[static_cast<size_t>(index - 1)] = textOf(list, index);
            }
    return lists;
}

// Gives each test its own folder and names state. TearDown runs before the members are destroyed,
// so the port file path is cleared while folder_ still exists.
class LocalizedNamesTest : public ::testing::Test {
protected:
    // folder_ resets the process state when it is made and when it goes.
    void TearDown() override { ToolboxSetPortResourceFileAtHostPath(nullptr); }

    // Writes lists as the port resource file and opens it.
    void UsePortFile(const Lists& lists, const std::string& fileName) { UsePortLists(lists, folder_.Host(fileName)); }

    // Declared before state_, so it is made first and destroyed last.
    Win32TestFolder folder_;
    NamesStateScope state_;
};

// Puts list and index into the text, such as "first 3020/5", so an entry loaded into the wrong
// buffer shows up; the tag tells which file it came from.
std::string Text(int16_t list, int16_t index, const char* tag) {
    return std::string(tag) + std::to_string(list) + "/" + std::to_string(index);
}

TEST_F(LocalizedNamesTest, EveryEntryIsLoadedAndAReloadOverwritesIt) {
    // The buffers must start empty, or texts left from earlier could pass for loaded ones.
    for (int slot = 0; slot < kLocalizedNameCount; ++slot) ASSERT_STREQ(LocalizedNameAt(slot), "");
    UsePortFile(MakeLists([](int16_t l, int16_t i) { return Text(l, i, "first "); }), "first.rsr");
    LoadLocalizedNames();
    int checked = 0;
    for (int16_t list = 1024; list <= 3027; ++list)
        for (int16_t index = 1; index <= 916; ++index)
            if (LocalizedNameSlot(list, index) >= 0) {
                ASSERT_EQ(Local(list, index), Text(list, index, "first ")) << list << "/" << index;
                ++checked;
            }
    // A slot outside the swept lists and indices would leave this count short.
    EXPECT_EQ(checked, kLocalizedNameCount);

    // A second file: other texts, empty entries, lists cut short, one list
    // missing. Every buffer takes what the second file supplies.
    Lists second = MakeLists([](int16_t l, int16_t i) { return i % 4 == 0 ? std::string() : Text(l, i, "second "); });
    second[3020].resize(500);
    second.erase(3021);
    UsePortFile(second, "second.rsr");
    LoadLocalizedNames();
    for (int16_t list = 1024; list <= 3027; ++list)
        for (int16_t index = 1; index <= 916; ++index) {
            if (LocalizedNameSlot(list, index) < 0) continue;
            std::string expected = index % 4 == 0 ? "" : Text(list, index, "second ");
            // Entries the second file lacks must read as empty and not keep their "first" text
            // from the earlier load.
            if ((list == 3020 && index > 500) || list == 3021) expected.clear();
            ASSERT_EQ(Local(list, index), expected) << list << "/" << index;
        }
}

TEST_F(LocalizedNamesTest, OnlyTheListedEntriesAreLoaded) {
    UsePortFile(MakeLists([](int16_t l, int16_t i) { return Text(l, i, ""); }), "names.rsr");
    // Entries that no table reads stay out, however the lists hold them.
    for (auto [list, index] : {std::pair<int16_t, int16_t>{1026, 1}, {1026, 8}, {1030, 3}, {1030, 5}, {1025, 5},
                               {1028, 28}, {2032, 44}, {3020, 917}, {3021, 57}}) {
        // An entry without a slot gives -1, and its name is an empty string, not null.
        EXPECT_EQ(LocalizedNameSlot(list, index), -1) << list << "/" << index;
        EXPECT_STREQ(LocalizedName(list, index), "");
    }
    LoadLocalizedNames();
    EXPECT_EQ(Local(1030, 4), "1030/4");
    EXPECT_EQ(Local(1026, 9), "1026/9");
}

TEST_F(LocalizedNamesTest, PartialLoaders) {
    UsePortFile(MakeLists([](int16_t l, int16_t i) { return Text(l, i, ""); }), "names.rsr");
    // Each partial loader must fill its own lists and leave the others alone, so after each call
    // an entry that belongs to a later loader or to none of the three is checked to be still
    // empty.
    LoadMaterialNameStrings();
    EXPECT_EQ(Local(3021, 56), "3021/56");
    EXPECT_EQ(Local(3026, 1), "");
    LoadLibraryNameStrings();
    EXPECT_EQ(Local(3027, 51), "3027/51");
    EXPECT_EQ(Local(3025, 544), "3025/544");
    EXPECT_EQ(Local(3026, 211), "3026/211");
    EXPECT_EQ(Local(3020, 1), "");
    LoadContentNameStrings();
    EXPECT_EQ(Local(3020, 916), "3020/916");
    EXPECT_EQ(Local(1025, 12), "1025/12");
    // List 1025 is split by index: the content loader fills entry 12 but not entry 1.
    EXPECT_EQ(Local(1025, 1), "");
    EXPECT_EQ(Local(1024, 1), "");
}

// At most one trailing line feed or carriage return is removed from entry 43 of list 2032, so
// "path\r\n" keeps its carriage return.
TEST_F(LocalizedNamesTest, TemplateTextLosesOneLineEnd) {
    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"line feed", "path\n", "path"},
        {"carriage return", "path\r", "path"},
        {"both", "path\r\n", "path\r"},
        {"two line feeds", "path\n\n", "path\n"},
        {"only a line feed", "\n", ""},
        {"empty", "", ""},
        {"none", "path", "path"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Lists lists = MakeLists([&](int16_t l, int16_t i) {
            // Entry 53 of the same list also ends in a line feed and must keep it, which shows
            // that the trimming belongs to entry 43 and not to the whole list.
            return l == 2032 && i == 43 ? c.text : l == 2032 && i == 53 ? std::string("kept\n") : Text(l, i, "");
        });
        UsePortFile(lists, "template" + std::to_string(n++) + ".rsr");
        LoadLocalizedNames();
        EXPECT_EQ(Local(2032, 43), c.expected);
        EXPECT_EQ(Local(2032, 53), "kept\n");
    }
}

TEST_F(LocalizedNamesTest, OverLongEntriesAreCut) {
    const std::string longest(254, 'w');  // with the line end, the longest entry
    UsePortFile(MakeLists([&](int16_t l, int16_t i) {
                    return (l == 3020 && i == 1) || (l == 2032 && i == 43) ? longest + "\n" : Text(l, i, "");
                }),
                "long.rsr");
    LoadLocalizedNames();
    // The cut keeps the first 95 characters, and the next entry must be intact, so the long text
    // has not run into its neighbour.
    EXPECT_EQ(Local(3020, 1), std::string(95, 'w'));
    EXPECT_EQ(Local(3020, 2), "3020/2");
    EXPECT_EQ(Local(2032, 43), std::string(95, 'w'));  // the line end was cut off with the rest
    // A cut text is what the translators match.
    EXPECT_EQ(InPlace(NameTranslator::LocalToCanonical, std::string(95, 'w')), ":Runtime:scripts:voriz1SetTemplate");
    // Two slots now hold the same 95 characters, so the translator that is called decides which
    // canonical name comes back.
    EXPECT_EQ(InPlace(NameTranslator::LocalToCanonicalContent, std::string(95, 'w')),
              ":Runtime:Geometries:CasBoy:CasBoy.obj");
}

// The shipped port resource file holds every list the names load: each
// row's entry holds its canonical form, so no name changes in either chain
// but the alternative forms.
TEST_F(LocalizedNamesTest, ShippedPortFileCarriesEveryName) {
    // A negative result means the file could not be opened; the test stops here because everything
    // after it depends on the loaded texts.
    ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE), 0);
    LoadLocalizedNames();
    for (const NameTableRef& table : kNameTables)
        for (int i = 0; i < table.count; ++i) {
            const NameRow& row = table.rows[i];
            SCOPED_TRACE(row.canonical);
            if (row.alternative) continue;
            EXPECT_EQ(Local(row), row.canonical);
            // The local text equals the canonical one for these rows, so both directions must hand
            // the name back as it is. A name that matched some other row first would come back
            // changed.
            EXPECT_EQ(InPlace(NameTranslator::CanonicalToLocal, row.canonical), row.canonical);
            EXPECT_EQ(InPlace(NameTranslator::LocalToCanonicalMaterial, row.canonical), row.canonical);
        }
    EXPECT_EQ(Local(1030, 4), "Universe");
}

}  // namespace
