/*
 * Runs the plug-in host's calls against a scripted test plug-in and checks which selectors arrive,
 * what result comes back and what the host remembers afterwards. A test links hand-made records
 * into the host's circular lists, scripts the plug-in's results or a hook that runs inside each
 * selector, starts a run and then reads the recorded calls. The host state is one shared object,
 * so cases that build their own records empty the record store and set up the list head again
 * before adding any. A reset of the test plug-in drops its recorded calls along with its scripted
 * results and hook, so scripting has to come after it.
 */
#include "engine/plugins/PluginRuns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginHostState.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxScreenTesting.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32InputTesting.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "tests/platform/toolbox/PortListsFile.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

constexpr char kRunPlugIn[] = "TestPlugIn.arp";
constexpr int16_t kRunFilterList = 7;  // a list code of no format list

// Writes a length-prefixed text: the count goes in byte 0 and the characters follow without a
// terminator. The text may have at most 255 characters, and the field needs one byte more than the
// text. Bytes behind the text keep their old contents.
void SetRunText(unsigned char* field, const std::string& text) {
    field[0] = static_cast<unsigned char>(text.size());
    std::memcpy(field + 1, text.data(), text.size());
}

// Adds to the plug-in fixture a store of records whose addresses stay fixed while the host's lists
// link to them.
class PluginRunsTest : public PluginTest {
protected:
    // The Alt key state lies outside the fixture, so it is released here even when a test stopped
    // early with the key down. A key left down would turn later runs into about calls.
    void TearDown() override {
        Win32SetKeyDown(VK_MENU, false);
        PluginTest::TearDown();
    }

    // A record of the test plug-in (placed once) at the end of list.
    PlugInRecord* Add(CircularNode& list, const std::string& extension, int16_t listCode = 2,
                      const std::string& file = kRunPlugIn) {
        records_.push_back(FileRecord(file));
        PlugInRecord* record = &records_.back();
        // The links are set up only once the record sits in the deque, because the list stores the
        // address of this copy.
        CircularList::Init(&record->links);
        SetRunText(record->extension, extension);
        record->listCode = listCode;
        // In a circular list the node before the head is the tail, so inserting after it appends.
        // The tests rely on this: the order of the Add calls is the order that indexes count in.
        CircularList::InsertAfter(list.previous, &record->links);
        return record;
    }

    // A deque keeps the addresses of its elements when more are appended; a vector could move them
    // and break both the list links and the returned pointers. Clearing it leaves a list head
    // pointing at destroyed records, so the head must be initialised again before its next use.
    std::deque<PlugInRecord> records_;
};

// Without an extension the index decides, and 0 and 1 both mean the first record. With an
// extension the index plays no part: index 9 with "obj" still gives A in a list of four. A plug-in
// file name narrows the match further, and both texts compare by exact letter case.
TEST_F(PluginRunsTest, ChoosesTheRecordByIndexOrExtension) {
    CircularNode& list = GetPluginHostState().readFormatList;
    EXPECT_EQ(ChoosePlugInRecord(list, 1, nullptr, nullptr), nullptr) << "empty list";
    EXPECT_EQ(ChoosePlugInRecord(list, 1, "obj", nullptr), nullptr) << "empty list";
    PlugInRecord* a = Add(list, "obj", 2, "A.arp");
    // B has no extension, so an index can reach it but an extension search cannot, not even one
    // for the empty text.
    PlugInRecord* b = Add(list, "", 2, "B.arp");
    PlugInRecord* c = Add(list, "OBJ", 2, "C.arp");
    // D repeats A's extension, so only the plug-in file name can select it; a search by "obj"
    // alone stops at A.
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
    // The list holds four records here, so it is the null extension that makes this call fail, not
    // an empty list.
    EXPECT_EQ(CallPlugInByName("AI Go", 0, nullptr, nullptr, nullptr), kPlugInNoRecord) << "extension required";
    EXPECT_EQ(CallPlugInByName("AI Go", 0, "tga", nullptr, nullptr), kPlugInNoRecord);
    EXPECT_TRUE(TestPlugInCalls().empty());
}

// A run sends reload, parameters, go and unload, and the record's list code decides between the
// file format and the filter selectors. Failing parameters skip go, but unload is still sent. The
// result is that of the first failure among parameters and go, or else unload's; a failure of
// reload raises an alert without reaching the result.
TEST_F(PluginRunsTest, SendsTheSelectorSequenceOfEachList) {
    PlacePlugIn(kRunPlugIn);
    const int32_t kFail = MakeFourCharCode("FAIL");
    // Differs from kFail so that a case where both go and unload fail shows which of the two
    // results the run returned.
    const int32_t kGone = MakeFourCharCode("GONE");
    const std::string get = kFileFormatParametersSelector, go = kFileFormatGoSelector;
    const std::string fget = kFilterParametersSelector, fgo = kFilterGoSelector;
    const std::string reload = kReloadSelector, unload = kUnloadSelector;
    struct Case {
        const char* label;
        int16_t listCode;
        // Scripted result for each selector; the cases expect a selector that is not named here to
        // succeed with 0.
        std::map<std::string, int32_t> results;
        bool alt;
        std::vector<std::string> selectors;
        int32_t result;
        // Alerts raised by this case alone. Each failing selector counts for one, so go and unload
        // failing together give 2, while kPlugInStopped counts for none.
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
        // The head still links to the records just cleared, so it is made empty before Add reads
        // its previous link.
        CircularList::Init(&GetPluginHostState().readFormatList);
        PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x", c.listCode);
        TestPlugInScriptFor(kRunPlugIn).results = c.results;
        // Every selector finds the library loaded once, held by the run and
        // by the selector.
        std::vector<int32_t> loads, uses;
        TestPlugInScriptFor(kRunPlugIn).during = [&](const char*, PlugInMessage*) {
            loads.push_back(Win32LibraryLoadCount(record->module));
            uses.push_back(record->useCount);
        };
        Win32SetKeyDown(VK_MENU, c.alt);
        // The alert counter runs on from case to case, so only its rise during the run is
        // compared.
        const int32_t alertsBefore = ToolboxAlertCount();
        FileFormatMessage message{};
        EXPECT_EQ(RunPlugInSelectors(record, &message, 0, nullptr), c.result);
        EXPECT_EQ(Selectors(kRunPlugIn), c.selectors);
        EXPECT_EQ(ToolboxAlertCount() - alertsBefore, c.alerts);
        // The hook ran once for each selector, so a case with four selectors expects loads of {1,
        // 1, 1, 1} and use counts of {2, 2, 2, 2}. A reload that really loaded the library again,
        // or a hold given up too early, would change one of the entries.
        EXPECT_EQ(loads, std::vector<int32_t>(c.selectors.size(), 1));
        EXPECT_EQ(uses, std::vector<int32_t>(c.selectors.size(), 2));
        EXPECT_EQ(record->useCount, 0);
        EXPECT_EQ(record->module, nullptr) << "released";
    }
}

// A script pointer turns a run into a scripted one: it sends the script parameters selector ahead
// of the usual parameters, stores the pointer and the word in the plug-in's globals, and keeps
// error reporting off from reload to unload.
TEST_F(PluginRunsTest, ScriptedRunsWriteTheGlobalsWordsWithReportingOff) {
    PlacePlugIn(kRunPlugIn);
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");
    unsigned char globals[32];
    // The fill shows which bytes the run wrote: bytes 15 and 28 must still hold 0xEE afterwards,
    // which catches a write that strays outside the two values.
    std::memset(globals, 0xEE, sizeof globals);
    record->globals = globals;
    int script = 0;
    std::vector<uint32_t> reporting;
    // A failure is needed here, since a run that succeeds would raise no alert with reporting on
    // either. It also makes the run skip go.
    TestPlugInScriptFor(kRunPlugIn).results[kFileFormatParametersSelector] = MakeFourCharCode("FAIL");
    TestPlugInScriptFor(kRunPlugIn).during = [&](const char*, PlugInMessage*) {
        reporting.push_back(GetPluginHostState().reportErrors);
    };
    const int32_t alertsBefore = ToolboxAlertCount();
    EXPECT_EQ(RunPlugInSelectors(record, nullptr, -7, &script), MakeFourCharCode("FAIL"));
    const std::vector<std::string> expected = {kReloadSelector, kScriptParametersSelector,
                                               kFileFormatParametersSelector, kUnloadSelector};
    EXPECT_EQ(Selectors(kRunPlugIn), expected);
    // One entry for each of the four selectors sent, all 0, so reporting was off during reload and
    // unload as well.
    EXPECT_EQ(reporting, std::vector<uint32_t>(4, 0));
    EXPECT_EQ(GetPluginHostState().reportErrors, 1u) << "on again";
    EXPECT_EQ(ToolboxAlertCount(), alertsBefore) << "nothing reported";
    void* pointer = nullptr;
    int32_t word = 0;
    // The globals are plain bytes, so the values are copied out rather than read through a cast
    // pointer, which could break alignment and aliasing rules.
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
    // The reset also removed the scripted failure, so go is sent this time: reload, script
    // parameters, parameters, go and unload make 5.
    EXPECT_EQ(Selectors(kRunPlugIn).size(), 5u);
}

// A run gives error reporting back as it found it: a caller that turned it
// off keeps it off, scripted run or not.
TEST_F(PluginRunsTest, ARunPutsBackTheReportingItFound) {
    PlacePlugIn(kRunPlugIn);
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");
    int script = 0;
    struct Case {
        const char* label;
        // The reporting value set before the run, which must be back in place after it.
        uint32_t found;
        bool scripted;
    } const cases[] = {
        {"off, plain run", 0, false},
        {"off, scripted run", 0, true},
        {"on, scripted run", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetPlugInErrorReporting(c.found);
        FileFormatMessage message{};
        // The script pointer alone makes a run scripted; null gives the plain sequence.
        EXPECT_EQ(RunPlugInSelectors(record, &message, 0, c.scripted ? &script : nullptr), 0);
        EXPECT_EQ(GetPluginHostState().reportErrors, c.found);
    }
    // Leaves reporting on whatever case comes last in the table, since a run only restores what it
    // found.
    SetPlugInErrorReporting(1);
}

// The plug-in file is not placed, so loading fails before reload could be sent. Both ways of
// calling report the same result, and the failed attempt must not leave a use count behind.
TEST_F(PluginRunsTest, AFailedLoadSendsNothing) {
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");  // the file is not there
    FileFormatMessage message{};
    EXPECT_EQ(RunPlugInSelectors(record, &message, 0, nullptr), kPlugInNotLoadable);
    EXPECT_EQ(CallPlugInByName("AI Go", 0, "x", nullptr, nullptr), kPlugInNotLoadable);
    EXPECT_TRUE(TestPlugInCalls().empty());
    EXPECT_EQ(record->useCount, 0);
}

// A call by name sends the given selector between reload and unload, without parameters or go. The
// pointer and the word travel in the globals block, so the hook has to read them there while the
// call is running.
TEST_F(PluginRunsTest, CallByNameHandsTheParametersThroughTheGlobals) {
    PlacePlugIn(kRunPlugIn);
    PlugInRecord* record = Add(GetPluginHostState().readFormatList, "x");
    unsigned char globals[32] = {};
    record->globals = globals;
    std::vector<void*> handed;
    std::vector<int32_t> words;
    TestPlugInScriptFor(kRunPlugIn).during = [&](const char* selector, PlugInMessage*) {
        // The hook also runs for reload and unload; without this check they would add entries and
        // the count of three below would not hold.
        if (std::strcmp(selector, "My Call") != 0) return;
        void* pointer = nullptr;
        int32_t word = 0;
        std::memcpy(&pointer, globals + PLUGIN_GLOBALS_PARAMETER_OFFSET, sizeof pointer);
        std::memcpy(&word, globals + PLUGIN_GLOBALS_WORD_OFFSET, sizeof word);
        handed.push_back(pointer);
        words.push_back(word);
    };
    // With a null parameter pointer the host hands over its own shared buffer; the third call
    // passes its own pointer, which must arrive unchanged. The words 5, 6 and 7 tell the three
    // calls apart.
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
    // Expects the three-selector sequence three times over, nine entries, because each call loads
    // and releases the library for itself.
    for (int i = 0; i < 3; ++i) three.insert(three.end(), one.begin(), one.end());
    EXPECT_EQ(Selectors(kRunPlugIn), three);

    // The selector's result; unload's only when the selector succeeded.
    TestPlugInReset();
    TestPlugInScriptFor(kRunPlugIn).results[kUnloadSelector] = MakeFourCharCode("GONE");
    EXPECT_EQ(CallPlugInByName("My Call", 0, "x", nullptr, nullptr), MakeFourCharCode("GONE"));
    // Unload still answers GONE here, so getting FAIL shows that the selector's own failure takes
    // precedence.
    TestPlugInScriptFor(kRunPlugIn).results["My Call"] = MakeFourCharCode("FAIL");
    EXPECT_EQ(CallPlugInByName("My Call", 0, "x", nullptr, nullptr), MakeFourCharCode("FAIL"));
    EXPECT_EQ(record->module, nullptr);
}

}  // namespace

namespace {

// Builds a file specification from zeroed memory, so the bytes behind the name are zero. The name
// may have at most 255 characters, as for SetRunText.
PlugInFileSpec RunFile(int16_t volume, int32_t folderId, const std::string& name) {
    PlugInFileSpec file{};
    file.volume = volume;
    file.folderId = folderId;
    SetRunText(file.name, name);
    return file;
}

// What the plug-in saw in its go selector.
struct SeenMessage {
    // Tells a go selector that never came from one that came with an all-zero message.
    bool seen = false;
    FileFormatMessage message{};
};

// Installs a hook that copies the message during go, so a test can look at it after the run has
// ended. The hook keeps a reference, so seen must outlive the runs, and assigning a fresh
// SeenMessage clears it without installing the hook again. It takes the place of an earlier hook
// and is lost with a reset of the test plug-in.
void WatchGo(SeenMessage& seen) {
    TestPlugInScriptFor(kRunPlugIn).during = [&seen](const char* selector, PlugInMessage* head) {
        if (std::strcmp(selector, kFileFormatGoSelector) != 0) return;
        seen.seen = true;
        // The copy takes the size of a whole FileFormatMessage, which is right only because the
        // check above lets just the file format go selector through.
        std::memcpy(&seen.message, head, sizeof seen.message);
    };
}

// A given file is used as it stands and becomes the record's last file, but only an answer from
// the file box also becomes the host's last chosen file. Cancelling ends the run before anything
// is loaded.
TEST_F(PluginRunsTest, ImportTakesTheGivenFileOrAsksForOne) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* record = Add(host.readFormatList, "eps");
    record->fileType = MakeFourCharCode("EPSF");
    SetRunText(record->formatName, "Encapsulated PostScript");
    // An arbitrary value that is only compared; nothing here reads through it.
    record->plugInReference = reinterpret_cast<void*>(uintptr_t{0x51});
    SeenMessage seen;
    WatchGo(seen);

    // A given file, not asked for.
    const PlugInFileSpec given = RunFile(-20, 99, "given.eps");
    EXPECT_EQ(ImportWithPlugIn(1, false, "eps", &given, nullptr, 0, nullptr), 0);
    EXPECT_TRUE(ToolboxFileBoxRuns().empty());
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(seen.message.option, kFileFormatRead);
    EXPECT_EQ(seen.message.formatReference, record->plugInReference);
    EXPECT_EQ(PlugInText(seen.message.file.name), "given.eps");
    EXPECT_EQ(seen.message.file.folderId, 99);
    EXPECT_EQ(PlugInText(record->lastFile.name), "given.eps");
    EXPECT_EQ(host.lastChosenFile.name[0], 0) << "a given file is not a chosen one";

    // Asked: the box lists the format's type and, for 'EPSF' without a
    // second type, 'TEXT'; the file is the chosen name in the default
    // folder (T:\App, that of the host's module).
    int16_t volume = 0;
    const int32_t app = ToolboxResolveFolderPath(folder_.Win("App").c_str(), &volume);
    // One file has a type the format does not read, so the listing shows that the box really
    // filters. The answer names a file that is not in the listing, so it cannot be mistaken for
    // one of its entries.
    ToolboxScriptFileBox({{{"a.eps", MakeFourCharCode("EPSF"), 0}, {"b.txt", MakeFourCharCode("TEXT"), 0},
                           {"c.obj", MakeFourCharCode("OBJ "), 0}},
                          true, "chosen.eps", volume});
    seen = SeenMessage();
    // A file is passed along although the box is asked for; the box's answer has to win, giving
    // "chosen.eps" and not "given.eps".
    EXPECT_EQ(ImportWithPlugIn(1, true, nullptr, &given, nullptr, 0, nullptr), 0);
    ASSERT_EQ(ToolboxFileBoxRuns().size(), 1u);
    const ToolboxFileBoxRun& box = ToolboxFileBoxRuns()[0];
    EXPECT_FALSE(box.save);
    EXPECT_EQ(box.prompt, "Encapsulated PostScript");
    EXPECT_EQ(box.types, (std::vector<uint32_t>{MakeFourCharCode("EPSF"), MakeFourCharCode("TEXT")}));
    EXPECT_EQ(box.listed, (std::vector<std::string>{"a.eps", "b.txt"}));
    ASSERT_TRUE(seen.seen);
    EXPECT_EQ(PlugInText(seen.message.file.name), "chosen.eps");
    EXPECT_EQ(seen.message.file.volume, volume);
    EXPECT_EQ(seen.message.file.folderId, app);
    EXPECT_EQ(PlugInText(host.lastChosenFile.name), "chosen.eps");
    EXPECT_EQ(PlugInText(record->lastFile.name), "chosen.eps");

    // Cancelled: 'STOP', nothing loaded or sent, nothing changed.
    TestPlugInReset();
    // No answer is scripted for this box, and the test box then counts as cancelled.
    EXPECT_EQ(ImportWithPlugIn(1, true, nullptr, nullptr, nullptr, 0, nullptr), kPlugInStopped);
    EXPECT_TRUE(TestPlugInCalls().empty());
    EXPECT_EQ(PlugInText(record->lastFile.name), "chosen.eps");
    EXPECT_EQ(ImportWithPlugIn(2, false, nullptr, &given, nullptr, 0, nullptr), kPlugInNoRecord);
}

// The plug-in is not placed on purpose: the box is left unanswered, so each run ends with
// kPlugInStopped. A run that loaded the library before asking would give kPlugInNotLoadable
// instead.
TEST_F(PluginRunsTest, ImportFiltersByTheFormatsOwnTypes) {
    PluginHostState& host = GetPluginHostState();
    struct Case {
        const char* label;
        uint32_t type;
        // A value of 0 means the format has no second type; only then does 'EPSF' bring in 'TEXT'.
        uint32_t second;
        std::vector<uint32_t> types;
    };
    const Case cases[] = {
        {"EPSF alone adds TEXT", MakeFourCharCode("EPSF"), 0, {MakeFourCharCode("EPSF"), MakeFourCharCode("TEXT")}},
        {"EPSF with its own second type", MakeFourCharCode("EPSF"), MakeFourCharCode("PICT"),
         {MakeFourCharCode("EPSF"), MakeFourCharCode("PICT")}},
        {"another type alone", MakeFourCharCode("OBJ "), 0, {MakeFourCharCode("OBJ ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        records_.clear();
        CircularList::Init(&host.readFormatList);
        PlugInRecord* record = Add(host.readFormatList, "x");
        record->fileType = c.type;
        record->secondFileType = c.second;
        // The recorded boxes pile up over the cases, so each case checks that exactly one was
        // added and looks at the last.
        const size_t before = ToolboxFileBoxRuns().size();
        EXPECT_EQ(ImportWithPlugIn(1, true, nullptr, nullptr, nullptr, 0, nullptr), kPlugInStopped);
        ASSERT_EQ(ToolboxFileBoxRuns().size(), before + 1);
        EXPECT_EQ(ToolboxFileBoxRuns().back().types, c.types);
    }
}

TEST_F(PluginRunsTest, ABoxAnswerOfAnUnknownVolumeStopsTheRunWithParm) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* reader = Add(host.readFormatList, "obj", kReadFormatListed);
    PlugInRecord* writer = Add(host.writeFormatList, "obj", kWriteFormatListed);
    struct Case {
        const char* label;
        PlugInRecord* record;
        // Lambdas without captures convert to a plain function pointer, which lets import and
        // export share the same checks.
        int32_t (*run)();
    };
    const Case cases[] = {
        {"import", reader, [] { return ImportWithPlugIn(1, true, nullptr, nullptr, nullptr, 0, nullptr); }},
        {"export", writer, [] { return ExportWithPlugIn(1, true, 0, true, nullptr, nullptr, nullptr, 0, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The two remembered files get different names, so a change to either one, or a copy of
        // one into the other, would show.
        host.lastChosenFile = RunFile(-20, 4, "last.obj");
        c.record->lastFile = RunFile(-20, 5, "mine.obj");
        ToolboxScriptFileBox({{}, true, "chosen.obj", 777});  // no such volume
        EXPECT_EQ(c.run(), kPlugInBadParameter);
        EXPECT_TRUE(TestPlugInCalls().empty()) << "nothing loaded";
        EXPECT_EQ(PlugInText(host.lastChosenFile.name), "last.obj");
        EXPECT_EQ(PlugInText(c.record->lastFile.name), "mine.obj");
    }
}

// The sequence position counts from 0 and the number in the name from 1. The name loses its last
// extension, then gets an underscore, the number, a dot and the format's extension: "a.b.tga" at
// position 9 becomes "a.b", then "a.b_10.tga". The dot stays even when the format has no
// extension.
TEST_F(PluginRunsTest, ExportNumbersTheNamesOfASequence) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    struct Case {
        const char* label;
        std::string extension;
        std::string name;
        // Position in the sequence, one less than the number written into the name.
        int32_t sequence;
        int32_t result;
        std::string sent;  // empty: nothing sent
    };
    const std::string longName = std::string(249, 'f') + ".tga";  // 249 + "_1.tga" = 255 fits
    const std::string tooLong = std::string(250, 'f') + ".tga";   // 250 + "_1.tga" = 256 does not
    const Case cases[] = {
        {"first of a sequence", "tga", "frame.tga", 0, 0, "frame_1.tga"},
        {"second of a sequence", "tga", "frame.tga", 1, 0, "frame_2.tga"},
        {"only the last extension goes", "tga", "a.b.tga", 9, 0, "a.b_10.tga"},
        {"a name without extension", "tga", "frame", 0, 0, "frame_1.tga"},
        {"a format without extension", "", "frame.tga", 0, 0, "frame_1."},
        {"a name that just fits", "tga", longName, 0, 0, std::string(249, 'f') + "_1.tga"},
        {"a name too long to number", "tga", tooLong, 0, kPlugInBadParameter, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPlugInReset();
        records_.clear();
        CircularList::Init(&host.writeFormatList);
        PlugInRecord* record = Add(host.writeFormatList, c.extension, 3);
        record->lastFile = RunFile(-20, 5, "before.tga");
        SeenMessage seen;
        WatchGo(seen);
        const PlugInFileSpec file = RunFile(-20, 77, c.name);
        EXPECT_EQ(ExportWithPlugIn(1, false, c.sequence, false, nullptr, &file, nullptr, 0, nullptr), c.result);
        // A name that does not fit in 255 characters has to stop the run before go, so no hook
        // call is expected when the sent name is empty.
        EXPECT_EQ(seen.seen, !c.sent.empty());
        if (seen.seen) {
            EXPECT_EQ(PlugInText(seen.message.file.name), c.sent);
            EXPECT_EQ(seen.message.file.folderId, 77);
            EXPECT_EQ(seen.message.option, kFileFormatWrite);
            EXPECT_EQ(PlugInText(record->lastFile.name), c.sent);
        } else {
            EXPECT_TRUE(TestPlugInCalls().empty()) << "nothing loaded";
            EXPECT_EQ(PlugInText(record->lastFile.name), "before.tga") << "never a cut name";
        }
        // The last chosen file stays unnumbered in every case, the failing one included, so the
        // next picture starts again from "frame" and does not become "frame_1_2.tga".
        EXPECT_EQ(PlugInText(host.lastChosenFile.name), c.name) << "keeps the plain name";
    }
}

// An export takes its file from the save box, from the caller or from the host's last chosen file.
// The first two also replace the last chosen file, which is what a later export without a file
// falls back on.
TEST_F(PluginRunsTest, ExportAsksTakesTheGivenOrTheLastChosenFile) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* record = Add(host.writeFormatList, "tga", 3);
    SetRunText(record->formatName, "Targa");
    SeenMessage seen;
    WatchGo(seen);

    // Asked: the prompt is entry 10 of the messages filled with the format
    // name; a single file's default name is the document name and the
    // format's extension.
    int16_t volume = 0;
    const int32_t app = ToolboxResolveFolderPath(folder_.Win("App").c_str(), &volume);
    ToolboxScriptFileBox({{}, true, "shot.tga", volume});
    EXPECT_EQ(ExportWithPlugIn(1, true, 0, true, "tga", nullptr, nullptr, 0, nullptr), 0);
    ASSERT_EQ(ToolboxFileBoxRuns().size(), 1u);
    EXPECT_TRUE(ToolboxFileBoxRuns()[0].save);
    EXPECT_EQ(ToolboxFileBoxRuns()[0].prompt, "Save the Targa file as:");
    EXPECT_EQ(ToolboxFileBoxRuns()[0].defaultName, "Untitled.tga");
    EXPECT_EQ(PlugInText(seen.message.file.name), "shot.tga");
    EXPECT_EQ(seen.message.file.folderId, app);
    EXPECT_EQ(PlugInText(host.lastChosenFile.name), "shot.tga");
    EXPECT_EQ(PlugInText(record->lastFile.name), "shot.tga");

    // A sequence's default name has no extension; cancelled gives 'STOP'.
    TestPlugInReset();
    // The second argument is now false, for a sequence. The default name then leaves out the
    // extension, which numbering would put on anyway.
    EXPECT_EQ(ExportWithPlugIn(1, false, 0, true, nullptr, nullptr, nullptr, 0, nullptr), kPlugInStopped);
    EXPECT_EQ(ToolboxFileBoxRuns().back().defaultName, "Untitled");
    EXPECT_TRUE(TestPlugInCalls().empty());

    // A given file becomes the last chosen one; without one the last chosen
    // file is used.
    WatchGo(seen);
    const PlugInFileSpec given = RunFile(-20, 8, "given.tga");
    EXPECT_EQ(ExportWithPlugIn(1, true, 0, false, nullptr, &given, nullptr, 0, nullptr), 0);
    EXPECT_EQ(PlugInText(host.lastChosenFile.name), "given.tga");
    EXPECT_EQ(host.lastChosenFile.folderId, 8);
    // Cleared first, so that the name checked below must come from the run without a file and not
    // from the one before it.
    seen = SeenMessage();
    EXPECT_EQ(ExportWithPlugIn(1, true, 0, false, nullptr, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(PlugInText(seen.message.file.name), "given.tga");
    EXPECT_EQ(seen.message.file.folderId, 8);
    EXPECT_EQ(ExportWithPlugIn(2, true, 0, false, nullptr, nullptr, nullptr, 0, nullptr), kPlugInNoRecord);
}

// A copy needs a record that is registered, has the hidden read list code and carries the
// requested file type. The first calls each leave one of these unmet, and none of them may reach
// the plug-in.
TEST_F(PluginRunsTest, CopyRenamesTheLastChosenFile) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    const uint32_t type = MakeFourCharCode("OBJ ");
    PlugInRecord* listed = Add(host.readFormatList, "obj", kReadFormatListed);
    listed->type = kPlugInRegisteredRecord;
    listed->fileType = type;
    EXPECT_EQ(CopyWithPlugIn(type), kPlugInBadParameter) << "no hidden read format";
    PlugInRecord* hidden = Add(host.readFormatList, "", kReadFormatHidden);
    hidden->fileType = type;
    EXPECT_EQ(CopyWithPlugIn(type), kPlugInBadParameter) << "a plug-in file's record is not registered";
    hidden->type = kPlugInRegisteredRecord;
    EXPECT_EQ(CopyWithPlugIn(MakeFourCharCode("TGA ")), kPlugInBadParameter);
    EXPECT_TRUE(TestPlugInCalls().empty());

    // The last chosen file takes the name of entry 11 of the messages with
    // "copy", cut to 32 characters, and keeps its folder.
    struct Case {
        const char* label;
        std::string pattern;  // entry 11 of the messages; empty: the shipped one
        std::string name;
    };
    // The filled text is cut to 32 characters as a whole, wherever the argument stands. In the
    // last case "copy of " takes 8 characters and leaves room for 24 of the 200 that follow. The
    // shipped entry comes first, before any case puts its own list in place.
    const Case cases[] = {
        {"the shipped entry, \"Untitled %s\"", "", "Untitled copy"},
        {"28 + \"copy\" = 32 characters: whole", std::string(28, 'c') + "%s", std::string(28, 'c') + "copy"},
        {"29 + \"copy\" = 33 characters: the last goes", std::string(29, 'c') + "%s", std::string(29, 'c') + "cop"},
        {"the text before the argument fills the name", std::string(40, 'n') + " %s", std::string(32, 'n')},
        {"a long text after the argument", "%s of " + std::string(200, 'x'), "copy of " + std::string(24, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.pattern.empty()) {
            // Entries count from 1, so entry 11 is element 10 and the ten before it stay empty.
            std::vector<std::string> messages(11);
            messages[10] = c.pattern;
            UsePortLists({{27, messages}}, folder_.Host("lists.rsr"));
        }
        TestPlugInReset();
        // The old name fills all 255 characters, so any byte the new, shorter name fails to clear
        // would show up as an 'o'.
        host.lastChosenFile = RunFile(-20, 12, std::string(255, 'o'));
        hidden->lastFile = RunFile(-20, 3, "kept.obj");
        SeenMessage seen;
        WatchGo(seen);
        EXPECT_EQ(CopyWithPlugIn(type), 0);
        ASSERT_TRUE(seen.seen);
        EXPECT_EQ(seen.message.option, kFileFormatCopy);
        EXPECT_EQ(PlugInText(seen.message.file.name), c.name);
        EXPECT_EQ(seen.message.file.folderId, 12);
        EXPECT_EQ(PlugInText(host.lastChosenFile.name), c.name);
        // Takes everything behind the new name, past the length byte: for the 13 characters of
        // "Untitled copy" that is 242 bytes. The plug-in receives the whole field, so they have to
        // be zero.
        const std::string rest(reinterpret_cast<const char*>(seen.message.file.name) + 1 + c.name.size(),
                               255 - c.name.size());
        EXPECT_EQ(rest, std::string(rest.size(), '\0')) << "nothing of the longer name before";
        // Unlike an import or an export, a copy leaves the record's own last file alone.
        EXPECT_EQ(PlugInText(hidden->lastFile.name), "kept.obj");
    }
}

}  // namespace

namespace {

// Positions count from 1 within one menu, and 0 also means the first filter. A position past the
// end and a menu number outside the range both give kPlugInNoRecord without loading anything.
TEST_F(PluginRunsTest, MenuFiltersRunByPositionInTheirCategoryMenu) {
    PlacePlugIn(kRunPlugIn);
    PluginHostState& host = GetPluginHostState();
    PlugInRecord* first = Add(host.menus[3].records, "", kRunFilterList);
    PlugInRecord* second = Add(host.menus[3].records, "", kRunFilterList);
    // The references 1 and 2 only tag the records, so the hook can tell which filter was run.
    first->plugInReference = reinterpret_cast<void*>(uintptr_t{1});
    second->plugInReference = reinterpret_cast<void*>(uintptr_t{2});
    second->filterParameter = 0x1234;
    std::vector<std::pair<uintptr_t, int32_t>> seen;
    TestPlugInScriptFor(kRunPlugIn).during = [&](const char* selector, PlugInMessage* head) {
        if (std::strcmp(selector, kFilterGoSelector) != 0) return;
        // The cast holds because the filter go selector carries a FilterMessage; other selectors
        // have already returned above.
        const auto* message = reinterpret_cast<const FilterMessage*>(head);
        seen.emplace_back(reinterpret_cast<uintptr_t>(message->filterReference), message->parameter);
    };
    EXPECT_EQ(RunMenuFilter(0, 3), 0);
    EXPECT_EQ(RunMenuFilter(1, 3), 0);
    EXPECT_EQ(RunMenuFilter(2, 3), 0);
    // Positions 0 and 1 both reach the first filter, whose parameter was left at 0; position 2
    // reaches the second and brings its 0x1234 along.
    EXPECT_EQ(seen, (std::vector<std::pair<uintptr_t, int32_t>>{{1, 0}, {1, 0}, {2, 0x1234}}));
    TestPlugInReset();
    EXPECT_EQ(RunMenuFilter(3, 3), kPlugInNoRecord);
    EXPECT_EQ(RunMenuFilter(1, 4), kPlugInNoRecord) << "an empty menu";
    EXPECT_EQ(RunMenuFilter(1, 0), kPlugInNoRecord) << "the items without a menu are no list";
    // Position 1 would be valid in a filled menu, so here it is the menu number that is refused,
    // above the range and then below it.
    EXPECT_EQ(RunMenuFilter(1, 20), kPlugInNoRecord);
    EXPECT_EQ(RunMenuFilter(1, -1), kPlugInNoRecord);
    EXPECT_TRUE(TestPlugInCalls().empty());
}

}  // namespace
