// Runs of every kind driven through the test plug-in as start-up registers
// it: the records, their references and globals all come from the plug-in's
// own registrations, and the plug-in reads the files it is handed.
#include "engine/plugins/PluginRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/plugins/EpsBoundingBox.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "engine/plugins/PluginRegistration.h"
#include "platform/toolbox/ToolboxDataFiles.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

constexpr char kPlugIn[] = "TestPlugIn.arp";
constexpr int32_t kOne = 65536;  // 1.0 in 16.16
constexpr uint32_t kByExtension = 0xFFFFFFFFu;
constexpr int16_t kFilterList = 7;  // no format list: a filter in a category menu
constexpr uintptr_t kTargaReference = 0x31, kEpsReference = 0x32, kObjReference = 0x33, kFilterReference = 0x44;

// What the plug-in saw during one run.
struct Seen {
    std::vector<std::string> selectors;
    std::vector<int32_t> loads;          // libraries loaded, at each selector
    std::vector<int32_t> uses;           // uses of the record being run, at each selector
    std::vector<uintptr_t> references;  // the plug-in reference of each message
    FileFormatMessage format{};         // at "AI Go File Format"
    FilterMessage filter{};             // at "AI Go Filter"
    int16_t epsResult = -1;             // the plug-in read its file as EPS
    int32_t box[4] = {};
    void* globalsPointer = nullptr;     // the globals words at the script or called selector
    int32_t globalsWord = 0;
};

class PluginRunsEndToEndTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        PlacePlugIn(kPlugIn);
        // Read and write "Targa" by extension; read "EPS" (type 'EPSF'
        // alone); a hidden read format of 'OBJ ' for copies.
        TestPlugInFormat targa =
            PlugInFormat("Targa", kTargaReference, kByExtension, kPlugInFormatReads | kPlugInFormatWrites);
        targa.extended = true;
        targa.extension = "tga";
        targa.typeByExtension = MakeFourCharCode("TGA ");
        TestPlugInScript& script = TestPlugInScriptFor(kPlugIn);
        script.formats = {targa, PlugInFormat("EPS", kEpsReference, MakeFourCharCode("EPSF"), kPlugInFormatReads),
                          PlugInFormat("Object copy", kObjReference, MakeFourCharCode("OBJ "),
                                       kPlugInFormatReads | kPlugInFormatReadHidden)};
        script.globals = reinterpret_cast<uintptr_t>(globals_);
        script.during = [this](const char* selector, PlugInMessage* head) { During(selector, head); };
        CrtConsoleCapture console;
        PluginHostInit();
        ASSERT_EQ(Selectors(kPlugIn), (std::vector<std::string>{kStartupSelector, kUnloadSelector}));
    }
    void TearDown() override {
        Win32SetKeyDown(VK_MENU, false);
        PluginTest::TearDown();
    }

    void During(const char* selector, PlugInMessage* head) {
        const std::string name = selector;
        if (name == kStartupSelector) {
            // No suite registers filters: the host's registration stands in
            // for one while the plug-in starts, so the record is the file's.
            const std::string category = Counted("Effects"), title = Counted("Soften");
            RegisterPlugInRecord(Bytes(category), Bytes(title), kFilterList, 0, 0,
                                 reinterpret_cast<void*>(kFilterReference), nullptr, 0);
            return;
        }
        seen_.selectors.push_back(name);
        seen_.loads.push_back(LoadedLibraries());
        seen_.uses.push_back(GetPluginHostState().currentRecord->useCount);
        seen_.references.push_back(reinterpret_cast<uintptr_t>(head->plugInReference));
        if (name == kFileFormatGoSelector) {
            std::memcpy(&seen_.format, head, sizeof seen_.format);
            if (readEps_) seen_.epsResult = ReadEpsBoundingBox(&seen_.format.file, seen_.box);
        }
        if (name == kFilterGoSelector) std::memcpy(&seen_.filter, head, sizeof seen_.filter);
        if (name == kScriptParametersSelector || name == "Convert") {
            std::memcpy(&seen_.globalsPointer, globals_ + PLUGIN_GLOBALS_PARAMETER_OFFSET, sizeof(void*));
            std::memcpy(&seen_.globalsWord, globals_ + PLUGIN_GLOBALS_WORD_OFFSET, sizeof(int32_t));
        }
    }

    // Library loads held by every record of the plug-in together.
    static int32_t LoadedLibraries() {
        std::set<HMODULE> modules;
        for (PlugInRecord* record : AllRecords())
            if (record->module) modules.insert(record->module);
        int32_t loads = 0;
        for (HMODULE module : modules) loads += Win32LibraryLoadCount(module);
        return loads;
    }

    static std::vector<PlugInRecord*> AllRecords() {
        PluginHostState& host = GetPluginHostState();
        std::vector<PlugInRecord*> all = ListOf(host.readFormatList);
        for (PlugInRecord* record : ListOf(host.writeFormatList)) all.push_back(record);
        for (PlugInRecord* record : ListOf(host.menus[1].records)) all.push_back(record);
        return all;
    }

    Seen Run(const std::function<int32_t()>& run, int32_t expected) {
        seen_ = Seen();
        EXPECT_EQ(run(), expected);
        for (PlugInRecord* record : AllRecords()) {
            EXPECT_EQ(record->useCount, 0);
            EXPECT_EQ(record->module, nullptr) << "released";
        }
        // One load of the library for the whole run: the run holds one use
        // and each selector one more.
        EXPECT_EQ(seen_.loads, std::vector<int32_t>(seen_.selectors.size(), 1));
        EXPECT_EQ(seen_.uses, std::vector<int32_t>(seen_.selectors.size(), 2));
        return seen_;
    }

    PlugInFileSpec File(const std::string& folder, const std::string& name) {
        PlugInFileSpec file{};
        file.folderId = ToolboxResolveFolderPath(folder_.Win(folder).c_str(), &file.volume);
        file.name[0] = static_cast<unsigned char>(name.size());
        std::memcpy(file.name + 1, name.data(), name.size());
        return file;
    }

    alignas(8) unsigned char globals_[64] = {};
    Seen seen_;
    bool readEps_ = false;
};

const std::vector<std::string> kFormatRun = {kReloadSelector, kFileFormatParametersSelector, kFileFormatGoSelector,
                                             kUnloadSelector};

TEST_F(PluginRunsEndToEndTest, StartUpRegistersEveryKindOfRecord) {
    PluginHostState& host = GetPluginHostState();
    const std::vector<PlugInRecord*> reads = ListOf(host.readFormatList);
    const std::vector<PlugInRecord*> writes = ListOf(host.writeFormatList);
    const std::vector<PlugInRecord*> filters = ListOf(host.menus[1].records);
    ASSERT_EQ(reads.size(), 3u);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(filters.size(), 1u);
    EXPECT_EQ(PlugInText(reads[0]->extension), "tga");
    EXPECT_EQ(reads[1]->fileType, MakeFourCharCode("EPSF"));
    EXPECT_EQ(reads[2]->listCode, kReadFormatHidden);
    EXPECT_EQ(PlugInText(host.menus[1].title), "Effects");
    for (PlugInRecord* record : AllRecords()) {
        EXPECT_EQ(PlugInText(record->fileName), kPlugIn);
        EXPECT_EQ(record->globals, globals_);
    }
}

TEST_F(PluginRunsEndToEndTest, ImportHandsTheGivenOrChosenFileToTheFormat) {
    PluginHostState& host = GetPluginHostState();
    // By extension, a given file: the Targa read format.
    const PlugInFileSpec given = File("Temp", "shot.tga");
    Seen seen = Run([&] { return ImportWithPlugIn(1, false, "tga", &given, nullptr, 0, nullptr); }, 0);
    EXPECT_EQ(seen.selectors, kFormatRun);
    EXPECT_EQ(seen.references, std::vector<uintptr_t>(4, kTargaReference));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.format.formatReference), kTargaReference);
    EXPECT_EQ(seen.format.option, kFileFormatRead);
    EXPECT_EQ(PlugInText(seen.format.file.name), "shot.tga");
    EXPECT_EQ(seen.format.file.folderId, given.folderId);
    EXPECT_EQ(PlugInText(ListOf(host.readFormatList)[0]->lastFile.name), "shot.tga");

    // By index, the EPS format through the open box: 'EPSF' and 'TEXT'
    // files are listed; the plug-in reads the chosen file's box.
    // 18 -> 18 * 65536; -36.75 -> -(36 * 65536 + 49152); 594.5 ->
    // 594 * 65536 + 32768; .125 -> 125 * 65536 / 1000 = 8192.
    folder_.MakeFile("App/page.eps", "%!PS-Adobe-3.0 EPSF-3.0\r\n%%Title: page\r\n%%BoundingBox: 18 -36.75 594.5 .125\r\n");
    const PlugInFileSpec app = File("App", "page.eps");
    ToolboxScriptFileBox({{{"page.eps", MakeFourCharCode("EPSF"), 0},
                           {"notes.txt", MakeFourCharCode("TEXT"), 0},
                           {"shot.tga", MakeFourCharCode("TGA "), 0}},
                          true, "page.eps", app.volume});
    readEps_ = true;
    seen = Run([&] { return ImportWithPlugIn(2, false, nullptr, nullptr, nullptr, 0, nullptr); }, 0);
    ASSERT_EQ(ToolboxFileBoxRuns().size(), 1u);
    EXPECT_EQ(ToolboxFileBoxRuns()[0].prompt, "EPS");
    EXPECT_EQ(ToolboxFileBoxRuns()[0].listed, (std::vector<std::string>{"page.eps", "notes.txt"}));
    EXPECT_EQ(seen.selectors, kFormatRun);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.format.formatReference), kEpsReference);
    EXPECT_EQ(seen.format.file.folderId, app.folderId);
    EXPECT_EQ(seen.epsResult, kEpsFound);
    EXPECT_EQ(std::vector<int32_t>(seen.box, seen.box + 4),
              (std::vector<int32_t>{18 * kOne, -(36 * kOne + 49152), 594 * kOne + 32768, 8192}));
    EXPECT_EQ(PlugInText(host.lastChosenFile.name), "page.eps");
    EXPECT_EQ(ToolboxOpenDataFileCount(), 0);

    // Cancelled: nothing loaded, nothing sent.
    seen = Run([&] { return ImportWithPlugIn(2, true, nullptr, &given, nullptr, 0, nullptr); }, kPlugInStopped);
    EXPECT_TRUE(seen.selectors.empty());
    EXPECT_EQ(ImportWithPlugIn(1, false, "tga", &given, "Other.arp", 0, nullptr), kPlugInNoRecord);
}

TEST_F(PluginRunsEndToEndTest, ExportNumbersASequenceAndCopyRenamesTheLastChosenFile) {
    PluginHostState& host = GetPluginHostState();
    const PlugInFileSpec frame = File("Temp", "frame.tga");
    Seen seen = Run([&] { return ExportWithPlugIn(1, false, 1, false, "tga", &frame, nullptr, 0, nullptr); }, 0);
    EXPECT_EQ(seen.selectors, kFormatRun);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.format.formatReference), kTargaReference);
    EXPECT_EQ(seen.format.option, kFileFormatWrite);
    EXPECT_EQ(PlugInText(seen.format.file.name), "frame_2.tga");
    // The next frame numbers the plain name the last chosen file kept.
    seen = Run([&] { return ExportWithPlugIn(1, false, 2, false, "tga", nullptr, nullptr, 0, nullptr); }, 0);
    EXPECT_EQ(PlugInText(seen.format.file.name), "frame_3.tga");
    EXPECT_EQ(seen.format.file.folderId, frame.folderId);
    EXPECT_EQ(PlugInText(host.lastChosenFile.name), "frame.tga");
    EXPECT_EQ(PlugInText(ListOf(host.writeFormatList)[0]->lastFile.name), "frame_3.tga");

    // The copy goes to the hidden 'OBJ ' format as "Untitled copy" (entry
    // 11 of the messages, "Untitled %s") in the last chosen file's folder.
    seen = Run([] { return CopyWithPlugIn(MakeFourCharCode("OBJ ")); }, 0);
    EXPECT_EQ(seen.selectors, kFormatRun);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.format.formatReference), kObjReference);
    EXPECT_EQ(seen.format.option, kFileFormatCopy);
    EXPECT_EQ(PlugInText(seen.format.file.name), "Untitled copy");
    EXPECT_EQ(seen.format.file.folderId, frame.folderId);
    EXPECT_EQ(ListOf(host.readFormatList)[2]->lastFile.name[0], 0) << "the record's last file is not changed";
    seen = Run([] { return CopyWithPlugIn(MakeFourCharCode("TGA ")); }, kPlugInBadParameter);
    EXPECT_TRUE(seen.selectors.empty()) << "the Targa read format is not hidden";
}

TEST_F(PluginRunsEndToEndTest, FilterAboutScriptAndCallByName) {
    // The filter of the "Effects" menu (the first category menu).
    Seen seen = Run([] { return RunMenuFilter(1, 1); }, 0);
    EXPECT_EQ(seen.selectors,
              (std::vector<std::string>{kReloadSelector, kFilterParametersSelector, kFilterGoSelector, kUnloadSelector}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.filter.filterReference), kFilterReference);
    EXPECT_EQ(seen.filter.parameter, 0);

    // Alt held: about instead of the parameters and go.
    Win32SetKeyDown(VK_MENU, true);
    seen = Run([] { return RunMenuFilter(1, 1); }, 0);
    EXPECT_EQ(seen.selectors, (std::vector<std::string>{kReloadSelector, kAboutSelector, kUnloadSelector}));
    Win32SetKeyDown(VK_MENU, false);

    // A scripted import writes the script parameters and the word into the
    // globals the plug-in gave at start-up.
    int scriptParameters = 0;
    const PlugInFileSpec given = File("Temp", "shot.tga");
    seen = Run([&] { return ImportWithPlugIn(1, false, "tga", &given, kPlugIn, 4, &scriptParameters); }, 0);
    EXPECT_EQ(seen.selectors, (std::vector<std::string>{kReloadSelector, kScriptParametersSelector,
                                                        kFileFormatParametersSelector, kFileFormatGoSelector,
                                                        kUnloadSelector}));
    EXPECT_EQ(seen.globalsPointer, &scriptParameters);
    EXPECT_EQ(seen.globalsWord, 4);

    // By name: the shared buffer, the same on the second call.
    seen = Run([] { return CallPlugInByName("Convert", 9, "tga", kPlugIn, nullptr); }, 0);
    EXPECT_EQ(seen.selectors, (std::vector<std::string>{kReloadSelector, "Convert", kUnloadSelector}));
    EXPECT_EQ(seen.references, std::vector<uintptr_t>(3, kTargaReference));
    EXPECT_EQ(seen.globalsPointer, GetPluginHostState().parameterBuffer.data());
    EXPECT_EQ(seen.globalsWord, 9);
    void* const first = seen.globalsPointer;
    seen = Run([] { return CallPlugInByName("Convert", 10, "tga", nullptr, nullptr); }, 0);
    EXPECT_EQ(seen.globalsPointer, first);
    EXPECT_EQ(seen.globalsWord, 10);
    seen = Run([] { return CallPlugInByName("Convert", 0, "eps", nullptr, nullptr); }, kPlugInNoRecord);
    EXPECT_TRUE(seen.selectors.empty()) << "the EPS format has no extension";
}

}  // namespace
