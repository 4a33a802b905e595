#include "engine/plugins/PluginRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

constexpr char kRunPlugIn[] = "TestPlugIn.arp";
constexpr int16_t kRunFilterList = 7;  // a list code of no format list

void SetRunText(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

class PluginRunsTest : public PluginTest {
protected:
    void TearDown() override {
        Win32SetKeyDown(VK_MENU, false);
        PluginTest::TearDown();
    }

    // A record of the test plug-in (placed once) at the end of list.
    PlugInRecord* Add(CircularNode& list, const std::string& extension, int16_t listCode = 2,
                      const std::string& file = kRunPlugIn) {
        records_.push_back(FileRecord(file));
        PlugInRecord* record = &records_.back();
        CircularList::Init(&record->links);
        SetRunText(record->extension, extension);
        record->listCode = listCode;
        CircularList::InsertAfter(list.previous, &record->links);
        return record;
    }

    std::deque<PlugInRecord> records_;
};

TEST_F(PluginRunsTest, ChoosesTheRecordByIndexOrExtension) {
    CircularNode& list = GetPluginHostState().readFormatList;
    EXPECT_EQ(ChoosePlugInRecord(list, 1, nullptr, nullptr), nullptr) << "empty list";
    EXPECT_EQ(ChoosePlugInRecord(list, 1, "obj", nullptr), nullptr) << "empty list";
    PlugInRecord* a = Add(list, "obj", 2, "A.arp");
    PlugInRecord* b = Add(list, "", 2, "B.arp");
    PlugInRecord* c = Add(list, "OBJ", 2, "C.arp");
    PlugInRecord* d = Add(list, "obj", 2, "D.arp");
    struct Case {
        const char* label;
        int16_t index;
        const char* extension;
        const char* file;
        PlugInRecord* chosen;
    };
    const Case cases[] = {
        {"index 0 is the first", 0, nullptr, nullptr, a},
        {"index 1", 1, nullptr, nullptr, a},
        {"index 2: a record without extension", 2, nullptr, nullptr, b},
        {"last index", 4, nullptr, nullptr, d},
        {"beyond the count", 5, nullptr, nullptr, nullptr},
        {"first with the extension", 9, "obj", nullptr, a},
        {"extension in another case", 1, "OBJ", nullptr, c},
        {"matches in no letter case", 1, "Obj", nullptr, nullptr},
        {"empty extension never chosen", 1, "", nullptr, nullptr},
        {"plug-in file name that matches", 1, "obj", "D.arp", d},
        {"plug-in file name of a record without extension", 1, "obj", "B.arp", nullptr},
        {"plug-in file name in another case", 1, "obj", "d.arp", nullptr},
        {"plug-in file name that matches nothing", 1, "obj", "X.arp", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(ChoosePlugInRecord(list, k.index, k.extension, k.file), k.chosen);
    }
    EXPECT_EQ(CallPlugInByName("AI Go", 0, nullptr, nullptr, nullptr), kPlugInNoRecord) << "extension required";
    EXPECT_EQ(CallPlugInByName("AI Go", 0, "tga", nullptr, nullptr), kPlugInNoRecord);
    EXPECT_TRUE(TestPlugInCalls().empty());
}

TEST_F(PluginRunsTest, SendsTheSelectorSequenceOfEachList) {
    PlacePlugIn(kRunPlugIn);
    const int32_t kFail = MakeFourCharCode("FAIL");
    const int32_t kGone = MakeFourCharCode("GONE");
    const std::string get = kFileFormatParametersSelector, go = kFileFormatGoSelector;
    const std::string fget = kFilterParametersSelector, fgo = kFilterGoSelector;
    const std::string reload = kReloadSelector, unload = kUnloadSelector;
    struct Case {
        const char* label;
        int16_t listCode;
        std::map<std::string, int32_t> results;
        bool alt;
        std::vector<std::string> selectors;
        int32_t result;
        int32_t alerts;
    };
    const Case cases[] = {
        {"read, listed", 2, {}, false, {reload, get, go, unload}, 0, 0},
        {"write, listed", 3, {}, false, {reload, get, go, unload}, 0, 0},
        {"read, hidden", 4, {}, false, {reload, get, go, unload}, 0, 0},
        {"write, hidden: a filter's selectors", 5, {}, false, {reload, fget, fgo, unload}, 0, 0},
        {"filter", kRunFilterList, {}, false, {reload, fget, fgo, unload}, 0, 0},
        {"failing parameters skip go", 2, {{get, kFail}}, false, {reload, get, unload}, kFail, 1},
        {"failing filter parameters skip go", kRunFilterList, {{fget, kFail}}, false, {reload, fget, unload}, kFail, 1},
        {"STOP from parameters: no alert", 2, {{get, kPlugInStopped}}, false, {reload, get, unload}, kPlugInStopped, 0},
        {"go fails: its result, not unload's", 2, {{go, kFail}, {unload, kGone}}, false, {reload, get, go, unload},
         kFail, 2},
        {"unload's result when all else succeeded", 2, {{unload, kGone}}, false, {reload, get, go, unload}, kGone, 1},
        {"Alt sends about instead", 2, {{std::string(kAboutSelector), kFail}}, true,
         {reload, kAboutSelector, unload}, kFail, 1},
        {"reload's result is not used", 2, {{reload, kFail}}, false, {reload, get, go, unload}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPlugInReset();
        records_.clear();
        CircularList::Init(&GetPluginHostState().readFormatList);
        PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x", c.listCode);
        TestPlugInScriptFor(kRunPlugIn).results = c.results;
        // Every selector finds the library loaded once.
        std::vector<int32_t> loads;
        TestPlugInScriptFor(kRunPlugIn).during = [&](const char*, PlugInMessage*) {
            loads.push_back(Win32LibraryLoadCount(record->module));
        };
        Win32SetKeyDown(VK_MENU, c.alt);
        const int32_t alertsBefore = ToolboxAlertCount();
        FileFormatMessage message{};
        EXPECT_EQ(RunPlugInSelectors(record, &message, 0, nullptr), c.result);
        EXPECT_EQ(Selectors(kRunPlugIn), c.selectors);
        EXPECT_EQ(ToolboxAlertCount() - alertsBefore, c.alerts);
        EXPECT_EQ(loads, std::vector<int32_t>(c.selectors.size(), 1));
        EXPECT_EQ(record->useCount, 0);
        EXPECT_EQ(record->module, nullptr) << "released";
    }
}

TEST_F(PluginRunsTest, ScriptedRunsWriteTheGlobalsWordsWithReportingOff) {
    PlacePlugIn(kRunPlugIn);
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");
    unsigned char globals[32];
    std::memset(globals, 0xEE, sizeof globals);
    record->globals = globals;
    int script = 0;
    std::vector<uint32_t> reporting;
    TestPlugInScriptFor(kRunPlugIn).results[kFileFormatParametersSelector] = MakeFourCharCode("FAIL");
    TestPlugInScriptFor(kRunPlugIn).during = [&](const char*, PlugInMessage*) {
        reporting.push_back(GetPluginHostState().reportErrors);
    };
    const int32_t alertsBefore = ToolboxAlertCount();
    EXPECT_EQ(RunPlugInSelectors(record, nullptr, -7, &script), MakeFourCharCode("FAIL"));
    const std::vector<std::string> expected = {kReloadSelector, kScriptParametersSelector,
                                               kFileFormatParametersSelector, kUnloadSelector};
    EXPECT_EQ(Selectors(kRunPlugIn), expected);
    EXPECT_EQ(reporting, std::vector<uint32_t>(4, 0));
    EXPECT_EQ(GetPluginHostState().reportErrors, 1u) << "on again";
    EXPECT_EQ(ToolboxAlertCount(), alertsBefore) << "nothing reported";
    void* pointer = nullptr;
    int32_t word = 0;
    std::memcpy(&pointer, globals + PLUGIN_GLOBALS_PARAMETER_OFFSET, sizeof pointer);
    std::memcpy(&word, globals + PLUGIN_GLOBALS_WORD_OFFSET, sizeof word);
    EXPECT_EQ(pointer, &script);
    EXPECT_EQ(word, -7);
    EXPECT_EQ(globals[15], 0xEE);
    EXPECT_EQ(globals[28], 0xEE);

    // Without a globals block nothing is written, and the run goes on.
    TestPlugInReset();
    record->globals = nullptr;
    EXPECT_EQ(RunPlugInSelectors(record, nullptr, -7, &script), 0);
    EXPECT_EQ(Selectors(kRunPlugIn).size(), 5u);
}

TEST_F(PluginRunsTest, AFailedLoadSendsNothing) {
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");  // the file is not there
    FileFormatMessage message{};
    EXPECT_EQ(RunPlugInSelectors(record, &message, 0, nullptr), kPlugInNotLoadable);
    EXPECT_EQ(CallPlugInByName("AI Go", 0, "x", nullptr, nullptr), kPlugInNotLoadable);
    EXPECT_TRUE(TestPlugInCalls().empty());
    EXPECT_EQ(record->useCount, 0);
}

TEST_F(PluginRunsTest, CallByNameHandsTheParametersThroughTheGlobals) {
    PlacePlugIn(kRunPlugIn);
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");
    unsigned char globals[32] = {};
    record->globals = globals;
    std::vector<void*> handed;
    std::vector<int32_t> words;
    TestPlugInScriptFor(kRunPlugIn).during = [&](const char* selector, PlugInMessage*) {
        if (std::strcmp(selector, "My Call") != 0) return;
        void* pointer = nullptr;
        int32_t word = 0;
        std::memcpy(&pointer, globals + PLUGIN_GLOBALS_PARAMETER_OFFSET, sizeof pointer);
        std::memcpy(&word, globals + PLUGIN_GLOBALS_WORD_OFFSET, sizeof word);
        handed.push_back(pointer);
        words.push_back(word);
    };
    EXPECT_EQ(CallPlugInByName("My Call", 5, "x", nullptr, nullptr), 0);
    EXPECT_EQ(CallPlugInByName("My Call", 6, "x", kRunPlugIn, nullptr), 0);
    int mine = 0;
    EXPECT_EQ(CallPlugInByName("My Call", 7, "x", nullptr, &mine), 0);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_NE(handed[0], nullptr);
    EXPECT_EQ(handed[0], handed[1]) << "the same shared buffer";
    EXPECT_EQ(handed[0], GetPluginHostState().parameterBuffer.data());
    EXPECT_EQ(GetPluginHostState().parameterBuffer.size(), size_t{kPlugInParameterBufferBytes});
    EXPECT_EQ(handed[2], &mine);
    EXPECT_EQ(words, (std::vector<int32_t>{5, 6, 7}));
    const std::vector<std::string> one = {kReloadSelector, "My Call", kUnloadSelector};
    std::vector<std::string> three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(Selectors(kRunPlugIn), three);

    // The selector's result; unload's only when the selector succeeded.
    TestPlugInReset();
    TestPlugInScriptFor(kRunPlugIn).results[kUnloadSelector] = MakeFourCharCode("GONE");
    EXPECT_EQ(CallPlugInByName("My Call", 0, "x", nullptr, nullptr), MakeFourCharCode("GONE"));
    TestPlugInScriptFor(kRunPlugIn).results["My Call"] = MakeFourCharCode("FAIL");
    EXPECT_EQ(CallPlugInByName("My Call", 0, "x", nullptr, nullptr), MakeFourCharCode("FAIL"));
    EXPECT_EQ(record->module, nullptr);
}

}  // namespace
