/*
 * Drives the plug-in host with a scripted test plug-in, then compares what was recorded: messages,
 * alerts, library load counts and the host's lists. Some tests place files and let PluginHostInit
 * find and start them; others make a record with FileRecord and hand it straight to AcquirePlugIn,
 * ReleasePlugIn or SendPlugInMessage. A script has to be set before the call that sends the
 * message, as the plug-in consults it while it runs. The host state and the recorded calls are
 * shared, so a loop that needs a fresh count takes the difference.
 */
#include "engine/plugins/PluginHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/plugins/PluginHostState.h"
#include "engine/port/PortAlerts.h"
#include "platform/toolbox/ToolboxDialogsTesting.h"
#include "platform/toolbox/ToolboxFileBoxesTesting.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/win32/Win32LibraryTesting.h"
#include "tests/engine/plugins/PluginTestFixture.h"

namespace {

using PluginHostTest = PluginTest;

constexpr uint32_t kRead = 0x52454144;  // 'READ'

// The reference doubles as a tag: it comes back as the record's plugInReference, which lets a test
// tell which plug-in a record belongs to.
TestPlugInFormat ReadFormat(const std::string& name, uintptr_t reference) {
    return PlugInFormat(name, reference, kRead, kPlugInFormatReads);
}

// Most of the files placed here are meant to drop out, each for a different reason, and none may
// stop the ones after it. Only "xdebug.arp" and "Sub/TestPlugIn.arp" get as far as a start-up
// message.
TEST_F(PluginHostTest, StartUpLoadsThePlugInsOfTheFolderTree) {
    PlacePlugIn("Sub/TestPlugIn.arp");
    PlacePlugIn("~x.arp");
    PlacePlugIn("xDebug.arp");
    // Differs from the name above by one letter's case, which is enough for this one to be listed
    // and started.
    PlacePlugIn("xdebug.arp");
    PlacePlugIn("NoSide.arp", nullptr, false);
    const std::vector<uint8_t> onlyRsrc = SideCar({Resource("rsrc", 1985, {'x', 0})});
    PlacePlugIn("NoPipl.arp", &onlyRsrc);
    const std::vector<uint8_t> broken = {0, 0, 0, 16, 0, 0};
    // A side-car of six bytes cannot be used, yet the file's line is still printed and the search
    // goes on.
    PlacePlugIn("Broken.arp", &broken);
    const std::vector<uint8_t> versionZero = SideCar({Resource("PIPL", 16000, PiplResource(UsualProperties("TestPlugInMain", 0)))});
    PlacePlugIn("Version0.arp", &versionZero);
    // The properties read well here; it is the look-up of the entry point in the library that
    // fails, so no message is sent.
    const std::vector<uint8_t> missingEntry = SideCar({Resource("PIPL", 16000, PiplResource(UsualProperties("NoSuchEntry")))});
    PlacePlugIn("NoEntry.arp", &missingEntry);
    // The parser ignores an entry point of 256 characters, which leaves the name empty and nothing
    // to call.
    const std::vector<uint8_t> longEntry = SideCar({Resource("PIPL", 16000, PiplResource(UsualProperties(std::string(256, 'E'))))});
    PlacePlugIn("LongEntry.arp", &longEntry);
    PlacePlugIn("A plug-in whose name is too long.arp");  // 36 characters
    folder_.MakeFile("Voriz/Plug-ins/notes.txt", "not a plug-in");

    TestPlugInScriptFor("TestPlugIn.arp").formats = {ReadFormat("Sub Format", 11)};
    // The other script sets no globals, so the two records show both outcomes: 0x600D kept here
    // and null for "xdebug.arp".
    TestPlugInScriptFor("TestPlugIn.arp").globals = 0x600D;
    TestPlugInScriptFor("xdebug.arp").formats = {ReadFormat("Lower Debug", 22)};

    // The capture has to exist before the host starts, as the lines are printed during
    // PluginHostInit.
    CrtConsoleCapture console;
    PluginHostInit();

    // Files of a folder in catalogue order (by name, ignoring case), then
    // its sub-folders; "~x.arp" and "xDebug.arp" get no line.
    EXPECT_EQ(console.Text(),
              "Plugin: A plug-in whose name is too long.arp\n"
              "Plugin: Broken.arp\n"
              "Plugin: LongEntry.arp\n"
              "Plugin: NoEntry.arp\n"
              "Plugin: NoPipl.arp\n"
              "Plugin: NoSide.arp\n"
              "Plugin: Version0.arp\n"
              "Plugin: xdebug.arp\n"
              "Plugin: TestPlugIn.arp\n");
    // Each started file is unloaded before the next one starts, hence two messages a file and four
    // in all.
    const std::vector<std::string> startAndUnload = {kStartupSelector, kUnloadSelector};
    EXPECT_EQ(Selectors("xdebug.arp"), startAndUnload);
    EXPECT_EQ(Selectors("TestPlugIn.arp"), startAndUnload);
    EXPECT_EQ(TestPlugInCalls().size(), 4u) << "no other file was started";

    PluginHostState& host = GetPluginHostState();
    const std::vector<PlugInRecord*> reads = ListOf(host.readFormatList);
    // The list follows the order of registration, so the file in the outer folder comes before the
    // one in "Sub".
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(PlugInText(reads[0]->formatName), "Lower Debug");
    EXPECT_EQ(PlugInText(reads[0]->fileName), "xdebug.arp");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reads[0]->plugInReference), 22u);
    EXPECT_EQ(reads[0]->globals, nullptr);
    EXPECT_EQ(PlugInText(reads[1]->fileName), "TestPlugIn.arp");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(reads[1]->globals), 0x600Du) << "the globals after the unload message";
    EXPECT_EQ(reads[1]->type, kPlugInRegisteredRecord);
    EXPECT_EQ(reads[1]->useCount, 0);
    EXPECT_STREQ(reads[1]->properties.entryPoint, "TestPlugInMain");
    EXPECT_EQ(PlugInText(reads[1]->properties.name), "Test Plug-in");
    EXPECT_NE(reads[1]->parentFolderId, reads[0]->parentFolderId) << "the sub-folder";
    EXPECT_TRUE(ListOf(host.writeFormatList).empty());

    // The unload message came with the globals of the start-up message.
    EXPECT_EQ(TestPlugInCalls()[3].globals, 0x600Du);
    // The end of start-up: operations 408 and 483, the default folder back.
    EXPECT_EQ(ToolboxOperation408Calls(), 1);
    ASSERT_EQ(ToolboxOperation483Calls().size(), 1u);
    EXPECT_EQ(ToolboxOperation483Calls()[0].first, 0);
    EXPECT_EQ(ToolboxOperation483Calls()[0].second, GetPortState().io.applicationVolume);
    EXPECT_TRUE(ToolboxAlertRuns().empty());
}

TEST_F(PluginHostTest, StartUpWithoutAPlugInsFolderFindsNothing) {
    // With the folder gone the host must come through start-up without a line or a record, and
    // still fill in its suites.
    std::filesystem::remove_all(folder_.Host("Voriz/Plug-ins"));
    CrtConsoleCapture console;
    PluginHostInit();
    EXPECT_EQ(console.Text(), "");
    EXPECT_TRUE(ListOf(GetPluginHostState().readFormatList).empty());
    EXPECT_NE(GetPluginHostState().basicSuite.AcquireSuite, nullptr) << "the suites are served all the same";
}

TEST_F(PluginHostTest, ManyPlugInsStartOneAfterAnother) {
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i) {
        // Numbering from 100 gives every name three digits, so order by name is order by number:
        // P100.arp to P139.arp. With plain numbers "P10" would sort before "P2" and the references
        // below would not match their index.
        const std::string name = "P" + std::to_string(100 + i) + ".arp";
        PlacePlugIn(name);
        TestPlugInScriptFor(name).formats = {ReadFormat("Format " + std::to_string(i), uintptr_t(i))};
    }
    CrtConsoleCapture console;
    PluginHostInit();
    const std::vector<PlugInRecord*> reads = ListOf(GetPluginHostState().readFormatList);
    ASSERT_EQ(reads.size(), size_t{kCount});
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(reads[size_t(i)]->plugInReference), uintptr_t(i));
        // Nothing stays loaded after start-up, however many plug-ins registered; a record loads
        // its library again when it is used.
        EXPECT_EQ(Win32LibraryLoadCount(reads[size_t(i)]->module), 0);
    }
    EXPECT_EQ(TestPlugInCalls().size(), size_t{2 * kCount});
}

// The use count goes 1, 2, 1, 0 through the two acquires and two releases, while the library is
// loaded only at the first step and freed only at the last.
TEST_F(PluginHostTest, AcquireAndReleaseFollowTheLoadersCounts) {
    PlacePlugIn("TestPlugIn.arp");
    PlugInRecord record = FileRecord("TestPlugIn.arp");
    EXPECT_EQ(AcquirePlugIn(nullptr), kPlugInBadParameter);
    ASSERT_EQ(AcquirePlugIn(&record), 0);
    ASSERT_NE(record.module, nullptr);
    EXPECT_NE(record.entryPoint, nullptr);
    EXPECT_EQ(record.resourceFile, kPlugInNoResourceFile) << "no \"rsrc\" 1985";
    EXPECT_EQ(AcquirePlugIn(&record), 0);
    EXPECT_EQ(record.useCount, 2);
    EXPECT_EQ(Win32LibraryLoadCount(record.module), 1) << "one load for both uses";
    EXPECT_EQ(ReleasePlugIn(&record), 0);
    EXPECT_EQ(Win32LibraryLoadCount(record.module), 1) << "still loaded";
    // Kept aside because the last release clears the record's own handle, and the load count has
    // to be asked of the library that was freed.
    HMODULE module = record.module;
    EXPECT_EQ(ReleasePlugIn(&record), 0);
    EXPECT_EQ(Win32LibraryLoadCount(module), 0);
    EXPECT_EQ(record.entryPoint, nullptr);
    EXPECT_EQ(ReleasePlugIn(&record), 0) << "a release too many does nothing";
    EXPECT_EQ(record.useCount, 0);
}

// A failed acquire has to undo whatever it had done: no use counted and no module kept. Otherwise
// the later attempt would take the record for loaded and skip the load.
TEST_F(PluginHostTest, AFailedAcquireLeavesTheRecordToTryAgain) {
    struct Case {
        const char* label;
        bool filePresent;
        const char* entry;
    };
    const Case cases[] = {
        {"no file", false, "TestPlugInMain"},
        {"no such entry point", true, "NoSuchEntry"},
        {"no entry-point name", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each pass ends with the file in place, so it is removed first; otherwise the "no file"
        // row would depend on its position in the table.
        std::filesystem::remove(folder_.Host("Voriz/Plug-ins/TestPlugIn.arp"));
        if (c.filePresent) PlacePlugIn("TestPlugIn.arp");
        PlugInRecord record = FileRecord("TestPlugIn.arp", c.entry);
        EXPECT_EQ(AcquirePlugIn(&record), kPlugInNotLoadable);
        EXPECT_EQ(record.useCount, 0);
        EXPECT_EQ(record.module, nullptr);
        // Sending acquires the plug-in first and passes that failure on, so the plug-in itself is
        // never called.
        EXPECT_EQ(SendPlugInMessage(&record, "AI Go", nullptr), kPlugInNotLoadable);
        // Mended: the same record loads once the file and its entry are there.
        PlacePlugIn("TestPlugIn.arp");
        // 15 bytes are the 14 letters and the closing zero, which ends the name whatever the field
        // held before.
        std::memcpy(record.properties.entryPoint, "TestPlugInMain", 15);
        EXPECT_EQ(AcquirePlugIn(&record), 0);
        EXPECT_EQ(ReleasePlugIn(&record), 0);
    }
    // This also covers the successful acquires: loading and releasing alone send no message.
    EXPECT_TRUE(TestPlugInCalls().empty());
}

TEST_F(PluginHostTest, ItsOwnResourceFileIsCurrentAroundItsMessagesOnly) {
    folder_.MakeFile("Voriz/Plug-ins/Own.rsr", std::string());
    const std::vector<uint8_t> own = SideCar({});
    folder_.MakeFile("Voriz/Plug-ins/Own.rsr", std::string(own.begin(), own.end()));
    // The "rsrc" 1985 resource holds the name of the plug-in's own resource file, closed by a
    // zero. Acquiring the plug-in opens that file along with the library.
    const std::vector<uint8_t> sideCar = SideCar({Resource("PIPL", 16000, PiplResource(UsualProperties())),
                                                  Resource("rsrc", 1985, {'O', 'w', 'n', '.', 'r', 's', 'r', 0})});
    PlacePlugIn("TestPlugIn.arp", &sideCar);
    PlugInRecord record = FileRecord("TestPlugIn.arp");
    int16_t during = 0;
    // The current resource file can only be seen from inside the message, as the host has put it
    // back by the time SendPlugInMessage returns.
    TestPlugInScriptFor("TestPlugIn.arp").during = [&](const char*, PlugInMessage*) {
        during = ToolboxCurrentResourceFile();
    };
    const int16_t before = ToolboxCurrentResourceFile();
    EXPECT_EQ(SendPlugInMessage(&record, "AI Go", nullptr), 0);
    EXPECT_GT(during, 0);
    EXPECT_NE(during, before);
    EXPECT_NE(ToolboxCurrentResourceFile(), during) << "closed with the last release";
    EXPECT_EQ(record.resourceFile, kPlugInNoResourceFile);

    // A side-car naming a resource file that is not there: not loadable.
    std::filesystem::remove(folder_.Host("Voriz/Plug-ins/Own.rsr"));
    // The library could still be loaded, but the missing resource file fails the whole acquire and
    // no use may be left counted.
    EXPECT_EQ(AcquirePlugIn(&record), kPlugInNotLoadable);
    EXPECT_EQ(record.useCount, 0);
}

TEST_F(PluginHostTest, MessagesCarryTheHeadAndKeepTheGlobals) {
    PlacePlugIn("TestPlugIn.arp");
    PlugInRecord record = FileRecord("TestPlugIn.arp");
    record.plugInReference = reinterpret_cast<void*>(uintptr_t{0x1234});
    // The plug-in changes its globals by writing them into the message. The host has to copy them
    // back to the record, or the second message would not carry 0xBEEF.
    TestPlugInScriptFor("TestPlugIn.arp").during = [](const char* selector, PlugInMessage* message) {
        if (std::string(selector) == "First") message->globals = reinterpret_cast<void*>(uintptr_t{0xBEEF});
    };
    // A caller's message may be longer than the common part. The host fills the head, which must
    // come first, and leaves what follows alone: the 77 is still there afterwards.
    struct Longer {
        PlugInMessage head;
        int32_t more = 77;
    } message;
    EXPECT_EQ(SendPlugInMessage(&record, "First", &message), 0);
    EXPECT_EQ(message.more, 77);
    // With no message given the host supplies one of its own, and its head is filled from the
    // record just the same.
    EXPECT_EQ(SendPlugInMessage(&record, "Second", nullptr), 0);
    ASSERT_EQ(TestPlugInCalls().size(), 2u);
    EXPECT_EQ(TestPlugInCalls()[0].reference, 0x1234u);
    EXPECT_EQ(TestPlugInCalls()[0].basic, &GetPluginHostState().basicSuite);
    EXPECT_EQ(TestPlugInCalls()[1].globals, 0xBEEFu) << "the globals survive the unload between messages";
    EXPECT_EQ(record.useCount, 0);
    EXPECT_EQ(Win32LibraryLoadCount(record.module), 0);
    // The current record stays set after the message has returned and the plug-in was released.
    EXPECT_EQ(GetPluginHostState().currentRecord, &record);
}

// An alert needs both a result that counts as an error and reporting switched on. 'STOP' and
// 'DBUG' go back to the caller without one, and the result itself is returned unchanged in each
// row.
TEST_F(PluginHostTest, FailedMessagesShowTheErrorAlert) {
    PlacePlugIn("TestPlugIn.arp");
    struct Case {
        const char* label;
        int32_t result;
        uint32_t reporting;
        bool alert;
    };
    const Case cases[] = {
        {"success", 0, 1, false},
        {"'STOP'", kPlugInStopped, 1, false},
        {"'DBUG'", kPlugInDebug, 1, false},
        {"'PARM'", kPlugInBadParameter, 1, true},
        {"'PARM' with reporting off", kPlugInBadParameter, 0, false},
        {"-1", -1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlugInRecord record = FileRecord("TestPlugIn.arp");
        TestPlugInScriptFor("TestPlugIn.arp").results["AI Go"] = c.result;
        SetPlugInErrorReporting(c.reporting);
        // Alerts of earlier rows stay in the list, so a row is judged by how many it adds.
        const size_t before = ToolboxAlertRuns().size();
        EXPECT_EQ(SendPlugInMessage(&record, "AI Go", nullptr), c.result);
        ASSERT_EQ(ToolboxAlertRuns().size(), before + (c.alert ? 1 : 0));
        if (c.alert) {
            EXPECT_EQ(ToolboxAlertRuns().back().texts[0].find("Plug-in error '"), 0u);
            EXPECT_NE(ToolboxAlertRuns().back().texts[0].find("\"TestPlugIn.arp\""), std::string::npos);
        }
    }
    // The setting is the host's and not the record's, so it is put back whatever the last row
    // used.
    SetPlugInErrorReporting(1);
}

// The exception must not leave SendPlugInMessage: it becomes a result code, and the use taken for
// the message is given back on that path too.
TEST_F(PluginHostTest, AnExceptionFromThePlugInAnswersOutOfMemory) {
    PlacePlugIn("TestPlugIn.arp");
    PlugInRecord record = FileRecord("TestPlugIn.arp");
    TestPlugInScriptFor("TestPlugIn.arp").throwOn = "AI Go";
    SetPlugInErrorReporting(0);
    EXPECT_EQ(SendPlugInMessage(&record, "AI Go", nullptr), kPlugInOutOfMemory);
    EXPECT_EQ(record.useCount, 0) << "released all the same";
    EXPECT_EQ(Win32LibraryLoadCount(record.module), 0);
}

TEST_F(PluginHostTest, TheUniverseStartClearsTheListReadyFlags) {
    // Both flags are set first, since flags that were 0 already would pass without being cleared.
    PluginListsReady()[0] = 1;
    PluginListsReady()[1] = 1;
    ClearPluginListsReady();
    EXPECT_EQ(PluginListsReady()[0], 0);
    EXPECT_EQ(PluginListsReady()[1], 0);
}

}  // namespace
