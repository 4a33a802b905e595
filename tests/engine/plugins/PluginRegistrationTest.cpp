/*
 * Checks how a plug-in's registrations become records in the host's lists. StartFile puts the host
 * in the state of a file being started, and the test then registers through a suite's function
 * table or directly with RegisterPlugInRecord. The list code and category decide whether a record
 * joins the read list, the write list or a menu, and each kept record is also noted in
 * host.registrations. StartFile has to come first, because the record takes its file name, volume
 * and folder from that state. Menus keep their order in circular links, with the text and icon
 * looked up by record.
 */
#include "engine/plugins/PluginRegistration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginSuites.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxMemoryTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxText.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

using PluginRegistrationTest = PluginTest;

constexpr int16_t kFilter = 7;  // a list code of no format list: a filter
constexpr uint32_t kText = 0x54455854;  // 'TEXT'

// The host state of a plug-in file that starts.
void StartFile(const std::string& name) {
    PluginHostState& host = GetPluginHostState();
    // The name is stored with its length in the first byte, so it can have at most 255 characters.
    // The volume -20 and folder 77 below are marks that a test looks for in the finished records.
    host.startingName[0] = static_cast<unsigned char>(name.size());
    std::memcpy(host.startingName + 1, name.data(), name.size());
    host.startingVolume = -20;
    host.startingParentId = 77;
    // Empties the list that the limit of 24 is counted on. Records of earlier files stay in their
    // menus and format lists.
    host.registrations.clear();
}


// Both counted texts end with this function while tests read the names later, so the host has to
// take copies.
void RegisterFilter(const std::string& category, const std::string& name) {
    const std::string c = Counted(category), n = Counted(name);
    RegisterPlugInRecord(Bytes(c), Bytes(n), kFilter, 0, 0, nullptr, nullptr, 0);
}

// The menu's items in menu order.
std::vector<PlugInMenuItem> Items(PlugInMenu& menu) {
    std::vector<PlugInMenuItem> out;
    // The list is a ring closed by its head, and an empty one has a head that points to itself.
    // The head belongs to no record, so the walk must stop before RecordOfLinks is applied to it.
    for (CircularNode* node = menu.records.next; node != &menu.records; node = node->next)
        out.push_back(menu.items.at(RecordOfLinks(node)));
    return out;
}

std::vector<std::string> ItemTexts(PlugInMenu& menu) {
    std::vector<std::string> out;
    for (const PlugInMenuItem& item : Items(menu)) out.push_back(item.text);
    return out;
}

// Reads the names from the records themselves. They can differ from ItemTexts, which gives the
// text as the menu shows it.
std::vector<std::string> RecordNames(CircularNode& head) {
    std::vector<std::string> out;
    for (CircularNode* node = head.next; node != &head; node = node->next)
        out.push_back(PlugInText(RecordOfLinks(node)->formatName));
    return out;
}

const FileFormatSuite* FileFormats() { return static_cast<const FileFormatSuite*>(FindSuite("AI File Format Suite", 4)); }
const FileFormatSuiteEx* FileFormatsEx() {
    return static_cast<const FileFormatSuiteEx*>(FindSuite("DUV File Format Suite", 1));
}

// Bit 1 asks for reading, bit 2 for writing, and bit 4 only changes how a read format is listed.
// So 7 gives a hidden read record and an ordinary write record, while 4 alone registers nothing.
TEST_F(PluginRegistrationTest, FileFormatOptionsChooseTheLists) {
    struct Case {
        const char* label;
        int32_t options;
        std::vector<int16_t> readCodes;
        std::vector<int16_t> writeCodes;
    };
    const Case cases[] = {
        {"1: read", 1, {kReadFormatListed}, {}},
        {"2: write", 2, {}, {kWriteFormatListed}},
        {"3: both", 3, {kReadFormatListed}, {kWriteFormatListed}},
        {"4: hidden, but no read bit", 4, {}, {}},
        {"7: hidden read and write", 7, {kReadFormatHidden}, {kWriteFormatListed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row needs empty lists, as the checks below compare them whole; the port's resource
        // file is then set again.
        ResetAllProcessState();
        ASSERT_GE(ToolboxSetPortResourceFileAtHostPath(VORIZ_PORT_RESOURCE_FILE), 0);
        StartFile("Formats.arp");
        const std::string name = Counted("Plain Text");
        const FileFormatData data{kText, 0, Bytes(name)};
        EXPECT_EQ(FileFormats()->RegisterFileFormat(reinterpret_cast<void*>(uintptr_t{5}), 99, &data, c.options), 0);
        PluginHostState& host = GetPluginHostState();
        std::vector<int16_t> reads, writes;
        for (PlugInRecord* r : ListOf(host.readFormatList)) {
            reads.push_back(r->listCode);
            EXPECT_EQ(r->direction, kPlugInReads);
        }
        for (PlugInRecord* r : ListOf(host.writeFormatList)) {
            writes.push_back(r->listCode);
            EXPECT_EQ(r->direction, kPlugInWrites);
        }
        EXPECT_EQ(reads, c.readCodes);
        EXPECT_EQ(writes, c.writeCodes);
        // One registration for both directions makes two records, and each must carry the full set
        // of details.
        for (PlugInRecord* r : host.registrations) {
            EXPECT_EQ(r->type, kPlugInRegisteredRecord);
            EXPECT_EQ(r->fileType, kText);
            EXPECT_EQ(PlugInText(r->formatName), "Plain Text");
            EXPECT_EQ(PlugInText(r->fileName), "Formats.arp");
            EXPECT_EQ(r->volume, -20);
            EXPECT_EQ(r->parentFolderId, 77);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(r->plugInReference), 5u);
            EXPECT_EQ(r->extension[0], 0);
            // Going forward and back again must return to the same record; a half-made link would
            // still pass the forward walk of ListOf.
            EXPECT_EQ(r->links.next->previous, &r->links) << "linked";
        }
    }
    // Missing data is refused with an answer of its own, before any record is made.
    EXPECT_EQ(FileFormats()->RegisterFileFormat(nullptr, 0, nullptr, 3), kPlugInBadParameter);
}

// A file type of all ones means the format is chosen by extension: the record then takes
// typeByExtension as its type and keeps the extension. With a real type, such as 'TEXT', the
// extension is dropped from the record.
TEST_F(PluginRegistrationTest, ExtendedRegistrationsTakeTheExtensionOnACopy) {
    StartFile("Duv.arp");
    const std::string name = Counted("Wavefront OBJ");
    FileFormatDataEx byExtension{};
    byExtension.fileType = 0xFFFFFFFFu;
    byExtension.formatName = Bytes(name);
    byExtension.typeByExtension = MakeFourCharCode("OBJ ");
    std::memcpy(byExtension.extension, "\x03obj", 4);
    byExtension.secondFileType = MakeFourCharCode("OBZ ");
    EXPECT_EQ(FileFormatsEx()->RegisterFileFormatEx(nullptr, 0, &byExtension, 3), 0);

    // The extension "txt" is there to be ignored: the record must end without one, while this
    // structure still holds its count of 3 after the call.
    FileFormatDataEx byType = byExtension;
    byType.fileType = kText;
    std::memcpy(byType.extension, "\x03txt", 4);
    EXPECT_EQ(FileFormatsEx()->RegisterFileFormatEx(nullptr, 0, &byType, 1), 0);
    EXPECT_EQ(byType.extension[0], 3) << "mended: the plug-in's data is not written";

    // Texts longer than their fields are cut to them.
    const std::string longName = Counted(std::string(100, 'N'));
    FileFormatDataEx longTexts = byExtension;
    longTexts.formatName = Bytes(longName);
    // The count claims 9 characters where only 7 fit behind it, so the host must limit the count
    // to the field and store "abcdefg" without reading on.
    std::memcpy(longTexts.extension, "\x09" "abcdefg", 8);  // a count of 9 in 8 bytes
    EXPECT_EQ(FileFormatsEx()->RegisterFileFormatEx(nullptr, 0, &longTexts, 2), 0);

    PluginHostState& host = GetPluginHostState();
    const std::vector<PlugInRecord*> reads = ListOf(host.readFormatList);
    const std::vector<PlugInRecord*> writes = ListOf(host.writeFormatList);
    // The three calls used options 3, 1 and 2. The first is therefore in both lists, the second
    // only among the reads and the third only among the writes.
    ASSERT_EQ(reads.size(), 2u);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(reads[0]->fileType, MakeFourCharCode("OBJ "));
    EXPECT_EQ(PlugInText(reads[0]->extension), "obj");
    EXPECT_EQ(reads[0]->secondFileType, MakeFourCharCode("OBZ "));
    EXPECT_EQ(writes[0]->fileType, MakeFourCharCode("OBJ "));
    EXPECT_EQ(PlugInText(writes[0]->extension), "obj");
    EXPECT_EQ(writes[0]->secondFileType, 0u) << "only reads take a second type";
    EXPECT_EQ(reads[1]->fileType, kText);
    EXPECT_EQ(PlugInText(reads[1]->extension), "") << "a format of a type is not chosen by extension";
    // 63 characters and the count byte fill 64 bytes; the other 37 of the 100 are cut off.
    EXPECT_EQ(PlugInText(writes[1]->formatName), std::string(63, 'N'));
    EXPECT_EQ(PlugInText(writes[1]->extension), "abcdefg");
    EXPECT_EQ(FileFormatsEx()->RegisterFileFormatEx(nullptr, 0, nullptr, 3), kPlugInBadParameter);
}

// Menu 0 is no category: it collects the records that have no menu title to go under. Titled menus
// start at index 1, and their id is 152 plus the index, so the 19th has 171.
TEST_F(PluginRegistrationTest, CategoryMenusTakeNineteenTitles) {
    StartFile("Filters.arp");
    for (int i = 1; i <= 20; ++i) RegisterFilter("Category " + std::to_string(i), "Filter " + std::to_string(i));
    // An existing title is found again and gets no second menu. The new item also shows the
    // sorting, as "Again" goes before "Filter 3".
    RegisterFilter("Category 3", "Again");
    RegisterFilter("", "No Category");
    PluginHostState& host = GetPluginHostState();
    EXPECT_EQ(host.menuCount, 19);
    EXPECT_EQ(host.menus[1].id, 153);
    EXPECT_EQ(host.menus[19].id, 171) << "the 19th category";
    EXPECT_EQ(PlugInText(host.menus[19].title), "Category 19");
    EXPECT_EQ(ItemTexts(host.menus[3]), (std::vector<std::string>{"Again", "Filter 3"}));
    EXPECT_EQ(host.menus[3].itemCount, 2);
    // The 20th category and the item without one keep a list of their own.
    EXPECT_EQ(ItemTexts(host.menus[0]), (std::vector<std::string>{"Filter 20", "No Category"}));
    EXPECT_EQ(RecordNames(host.menus[0].records), (std::vector<std::string>{"Filter 20", "No Category"}));
    // 20 categories and two more make 22, which stays under the 24 that one file may register.
    EXPECT_EQ(host.registrations.size(), 22u) << "no registration is lost";
}

TEST_F(PluginRegistrationTest, MenuItemsSortWithHyphensLastAndIcons) {
    // A small-icon resource for "^A" (208 + 'A' = 273), current for insertions.
    const std::vector<uint8_t> icons = SideCar({Resource("SICN", 273, std::vector<uint8_t>(32, 0xAA))});
    folder_.MakeFile("Voriz/Icons.rsr", std::string(icons.begin(), icons.end()));
    unsigned char path[256];
    ToolboxCToLengthPrefixed(folder_.Win("Voriz\\Icons.rsr").c_str(), path);
    const int16_t iconFile = ToolboxOpenResourceFile(path);
    ASSERT_GT(iconFile, 0);
    GetPluginHostState().menuResourceFile = iconFile;
    const int16_t current = ToolboxCurrentResourceFile();

    StartFile("Filters.arp");
    // The order matters, since items are placed one at a time. "Zoom" finds nothing that sorts
    // after it and goes to the end, behind the hyphen; "Twirl" then stops at "Zoom" and so lands
    // behind the hyphen too. "A-B" goes last because its second character is a hyphen.
    for (const char* name : {"Sharpen", "Blur", "-", "Emboss", "blur more", "Zoom", "A-B", "Twirl", "Aardvark",
                             "Distort/Wave", "^AWord", "^BBare"})
        RegisterFilter("Effects", name);
    PlugInMenu& menu = GetPluginHostState().menus[1];
    // Each goes before the first item that sorts after it, so an item after
    // a hyphen sorts only among the items after it. An icon's item compares
    // with its two characters ('^' sorts after letters) and shows without.
    EXPECT_EQ(ItemTexts(menu), (std::vector<std::string>{"Aardvark", "Blur", "blur more", "Distort:Wave", "Emboss",
                                                         "Sharpen", "-", "Twirl", "Zoom", "A-B", "Word", "Bare"}));
    EXPECT_EQ(menu.itemCount, 12);
    std::vector<std::string> names = RecordNames(GetPluginHostState().menus[1].records);
    ASSERT_EQ(names.size(), 12u);
    // A slash in a Toolbox menu text introduces a command key, so the item shows a colon in its
    // place. The record is left with the name the plug-in gave.
    EXPECT_EQ(names[3], "Distort/Wave") << "the record keeps the name";
    EXPECT_EQ(names[11], "^BBare");
    // "^B" would need resource 274, which the file does not have. Its two characters are still
    // removed from the text, but no icon is made.
    ASSERT_EQ(ToolboxOperation242Calls().size(), 1u) << "the icon of ^A only";
    int count = 0;
    for (const PlugInMenuItem& item : Items(menu)) {
        if (item.text == "Word") {
            EXPECT_EQ(item.icon, ToolboxOperation242Calls()[0]);
            ++count;
        }
    }
    // Without this count the loop would also pass if no item was called "Word".
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ToolboxCurrentResourceFile(), current) << "the current resource file is given back";
}

// The insertion rule walked item by item, to compare with the host's.
TEST_F(PluginRegistrationTest, ManyItemsPlaceAsTheWalkWould) {
    StartFile("Many.arp");
    std::vector<std::string> model;
    // A fixed seed gives the same 3000 names on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps by rule and needs no guard.
    uint32_t seed = 12345;
    const auto text = [&] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so they are shifted out
        // before use.
        const uint32_t r = seed >> 8;
        std::string t;
        if (r % 11 == 0) t += '-';
        if (r % 13 == 0) t += "^C";
        // Adds one to four characters out of six, three bits of r for each. The small set brings
        // many equal names, names that differ only in case, and hyphens in second place.
        for (uint32_t i = 0; i < 1 + r % 4; ++i) t += static_cast<char>("abAB-z"[(r >> (3 * i)) % 6]);
        return t;
    };
    // Uses the Toolbox's own comparison, so the model can differ from the host only in where it
    // places an item and not in how texts compare.
    const auto sortsAfter = [](const std::string& a, const std::string& b) {
        return ToolboxCompareText(a.data(), int32_t(a.size()), b.data(), int32_t(b.size())) > 0;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string name = text();
        std::string shown = name[0] == '^' ? name.substr(2) : name;
        size_t at = model.size();
        // A hyphen as first or second character sends the item to the end without a search. For
        // "^C-a" the second character is 'C', so that name is searched for as usual.
        const bool last = name[0] == '-' || (name.size() > 1 && name[1] == '-');
        // An item already in the menu is compared as it is shown, without its "^C", while the new
        // name is compared with it. Equal texts do not count as sorting after, so a repeated name
        // goes behind the earlier one.
        for (size_t k = 0; !last && k < model.size(); ++k)
            if (sortsAfter(model[k], name)) {
                at = k;
                break;
            }
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), shown);
        PluginHostState& host = GetPluginHostState();
        host.registrations.clear();  // one file may register 24
        RegisterFilter("Many", name);
    }
    EXPECT_EQ(ItemTexts(GetPluginHostState().menus[1]), model);
    EXPECT_EQ(GetPluginHostState().menus[1].itemCount, 3000);
}

// Of 26 registrations the first 24 are kept. The 25th is dropped with an alert that names it, and
// the 26th is dropped in silence.
TEST_F(PluginRegistrationTest, TheTwentyFifthRegistrationAlertsOnce) {
    StartFile("Greedy.arp");
    for (int i = 1; i <= 26; ++i) RegisterFilter("", "Format " + std::to_string(i));
    PluginHostState& host = GetPluginHostState();
    EXPECT_EQ(host.registrations.size(), 24u);
    EXPECT_EQ(host.menus[0].itemCount, 24) << "the extra records are not kept";
    ASSERT_EQ(ToolboxAlertRuns().size(), 1u);
    EXPECT_EQ(ToolboxAlertRuns()[0].texts[0],
              "Plug-in error 'INIT'. Format 25 was not registered: no more than 24 formats can be registered.");
    // A new file starts its count at zero, so 24 more are accepted before the 25th goes over. What
    // is remembered across files is only that the alert has been shown.
    StartFile("Greedy Too.arp");
    for (int i = 1; i <= 25; ++i) RegisterFilter("", "More " + std::to_string(i));
    EXPECT_EQ(ToolboxAlertRuns().size(), 1u) << "shown once while the host lives";
}

TEST_F(PluginRegistrationTest, AllocationFailureDropsTheRegistration) {
    StartFile("Starved.arp");
    // A figure of 0 makes the record's allocation fail. It is set just around the one call and
    // lifted with -1, so that nothing else in the test runs short.
    ToolboxSetFreeMemoryFigure(0, 0);
    RegisterFilter("", "Dropped");
    ToolboxSetFreeMemoryFigure(-1, 0);
    // The failure leaves no trace in either place: no registration counted and no item in the
    // menu. Unlike the limit of 24, it also shows no alert.
    EXPECT_TRUE(GetPluginHostState().registrations.empty());
    EXPECT_EQ(GetPluginHostState().menus[0].itemCount, 0);
    EXPECT_TRUE(ToolboxAlertRuns().empty());
}

}  // namespace
