/*
 * Checks how the library starts: it takes a startup record, locates its port resource file, and
 * then fills the host's globals through a binding record. It counts as complete only when the
 * resource file was found and the globals are bound. The file is looked for in a configured folder
 * if there is one, otherwise beside the module holding the library and then beside the executable.
 * The final test loads a real shared module, because the folder of a module can only be tried out
 * that way.
 */
#include "platform/toolbox/ToolboxStartup.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStartupTesting.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32FolderTesting.h"
#include "tests/platform/toolbox/TempFolder.h"
#include "tests/platform/win32/Win32TestFolder.h"

namespace {

// Used for its address, which the startup test compares with the registered callback.
int32_t Callback(int32_t, int32_t, int32_t, void*) { return 1; }

// A port resource file whose string list 27 holds "ok".
std::string PortFileBytes() {
    ResourceEntry list;
    list.type = MakeFourCharCode("STR#");
    list.id = 27;
    // The bytes are a big-endian count of 1, then a string with its length in front: 2, 'o', 'k'.
    list.data = {0, 1, 2, 'o', 'k'};
    ResourceFork fork;
    fork.entries.push_back(list);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(SerializeResourceFork(fork, bytes), ResourceForkStatus::Ok);
    return std::string(bytes.begin(), bytes.end());
}

class ToolboxStartupTest : public ::testing::Test {
protected:
    // The test folder resets all process state when it is made and when it goes.
    void SetUp() override {
        // The port file lies beside host.exe, and the module file name set below points there.
        // That is how the default search finds it.
        folder_.MakeFile("App/" + std::string(kPortResourceFileName), PortFileBytes());
        folder_.MakeFile("App/host.exe");
        Win32SetModuleFileName(folder_.Win("App\\host.exe").c_str());
        record_.resourceFile = kPortResourceFileName;
        record_.byteOrderCallback = Callback;
        // Eight characters hold two type codes of four characters each.
        record_.resourceTypes = "RTCAmpoP";
        // The slots hold addresses of this fixture's members, and binding writes through them. The
        // members must outlive the binding, so TearDown resets the state while they still exist.
        binding_.slots[kBindingScreenBounds] = &screen_;
        binding_.slots[kBindingChildWindow] = &child_;
    }
    void TearDown() override { ResetAllProcessState(); }

    std::string ListEntry() {
        // Room for a length byte and the longest string it can describe, 255 characters. The text
        // itself starts at index 1.
        unsigned char text[256];
        ToolboxGetListString(text, 27, 1);
        return std::string(reinterpret_cast<char*>(text + 1), text[0]);
    }

    Win32TestFolder folder_;
    ToolboxStartupRecord record_;
    ToolboxBindingRecord binding_;
    ToolboxRect screen_;
    // Starts as some address other than null, so the test can see that binding sets it to null.
    void* child_ = &screen_;
};

TEST_F(ToolboxStartupTest, StartsFromTheRecordsAndFindsThePortFileBesideTheExecutable) {
    EXPECT_EQ(ToolboxStartupComplete(), 0);
    ASSERT_EQ(ToolboxStartup(&record_), 0);
    EXPECT_EQ(ListEntry(), "ok");
    EXPECT_EQ(ToolboxStartupRecordInUse(), &record_);
    EXPECT_EQ(ToolboxStartupComplete(), 0) << "not bound yet";
    // The type text holds little-endian codes: "RTCA" is 'ACTR'.
    const ToolboxResourceState& resources = ToolboxResources();
    EXPECT_EQ(resources.byteOrderCallback, Callback);
    // The second half, "mpoP", reads as 'Popm' in the same way. The order of the text is kept,
    // since the callback is given a type's position.
    EXPECT_EQ(resources.byteOrderTypes, (std::vector<uint32_t>{MakeFourCharCode("ACTR"), MakeFourCharCode("Popm")}));

    ASSERT_EQ(ToolboxBindGlobals(&binding_), 0);
    EXPECT_EQ(screen_.bottom, 768);
    EXPECT_EQ(screen_.right, 1024);
    EXPECT_EQ(child_, nullptr);
    EXPECT_NE(ToolboxStartupComplete(), 0);

    // Undoes both steps. The port file closes and the callback goes, so the string that was
    // readable before now comes back empty.
    ToolboxShutdown();
    EXPECT_EQ(ToolboxStartupComplete(), 0);
    EXPECT_EQ(ToolboxPortResourceFile(), kToolboxNoResourceFile);
    EXPECT_EQ(resources.byteOrderCallback, nullptr);
    EXPECT_EQ(ListEntry(), "");
}

TEST_F(ToolboxStartupTest, AConfiguredFolderWinsOverTheExecutablesFolder) {
    // This folder has no port file, though the executable's folder does. A configured folder
    // replaces the search instead of being its first stop, so startup fails.
    ToolboxSetPortResourceFolder(folder_.Host("Elsewhere").c_str());
    EXPECT_EQ(ToolboxStartup(&record_), kToolboxFileNotFound);
    // Binding is accepted after the failed startup, because the record itself was good and only
    // the file was missing.
    ASSERT_EQ(ToolboxBindGlobals(&binding_), 0);
    EXPECT_EQ(ToolboxStartupComplete(), 0) << "without its resource file the library is not ready";
    ToolboxSetPortResourceFolder(folder_.Host("App").c_str());
    // A second startup with the right folder finishes the job without binding again.
    EXPECT_EQ(ToolboxStartup(&record_), 0);
    EXPECT_NE(ToolboxStartupComplete(), 0);
}

TEST_F(ToolboxStartupTest, RefusesBadRecords) {
    struct Case {
        const char* label;
        uint16_t size;
        uint16_t version;
    };
    const Case cases[] = {
        {"32-bit size", 88, kToolboxStartupVersion},
        {"old version", sizeof(ToolboxStartupRecord), 0x0101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh copy of the good record, in which just the size or the version is wrong.
        ToolboxStartupRecord record = record_;
        record.size = c.size;
        record.version = c.version;
        EXPECT_EQ(ToolboxStartup(&record), kToolboxBadRecord);
    }
    EXPECT_EQ(ToolboxStartup(nullptr), kToolboxBadRecord);
    // None of the refused records counted as a start, so even a good binding record is turned
    // down.
    EXPECT_EQ(ToolboxBindGlobals(&binding_), kToolboxNotStarted);
    ToolboxBindingRecord wrong = binding_;
    wrong.size = 240;
    ASSERT_EQ(ToolboxStartup(&record_), 0);
    EXPECT_EQ(ToolboxBindGlobals(&wrong), kToolboxBadRecord);
    EXPECT_EQ(ToolboxBindGlobals(nullptr), kToolboxBadRecord);
    // Startup succeeded, but the refused bindings leave the library incomplete.
    EXPECT_EQ(ToolboxStartupComplete(), 0);
}

TEST_F(ToolboxStartupTest, KeepsTheRegisteredTablesAndCopiesText) {
    EXPECT_EQ(ToolboxRegisteredFileTypes(), nullptr);
    ToolboxFileTypeRecord types[kToolboxFileTypeRecordCount];
    types[1].type = MakeFourCharCode("OBJ ");
    // Nine letters and the terminator make 10 bytes.
    std::memcpy(types[1].description, "Wavefront", 10);
    ToolboxCommandEntry commands[kToolboxCommandEntryCount];
    commands[1].shortcut = 'H';
    ToolboxRegisterFileTypes(types, nullptr);
    // Passing only one table registers nothing, so the earlier null remains.
    EXPECT_EQ(ToolboxRegisteredFileTypes(), nullptr) << "both tables are needed";
    ToolboxRegisterFileTypes(types, commands);
    ASSERT_NE(ToolboxRegisteredFileTypes(), nullptr);
    EXPECT_STREQ(ToolboxRegisteredFileTypes()[1].description, "Wavefront");
    EXPECT_EQ(ToolboxRegisteredCommands()[1].shortcut, 'H');
    // Entry 0 was not touched, so it shows the default shortcut, a space.
    EXPECT_EQ(ToolboxRegisteredCommands()[0].shortcut, ' ');

    // Filled with x up to the end, so the comparison below succeeds only if the copy also writes a
    // terminator.
    char destination[16] = "xxxxxxxxxxxxxxx";
    ToolboxCopyText(destination, "help.hlp");
    EXPECT_STREQ(destination, "help.hlp");
    // A null source leaves the destination as it was, instead of emptying it.
    ToolboxCopyText(destination, nullptr);
    EXPECT_STREQ(destination, "help.hlp");
    EXPECT_EQ(ToolboxInstallHandler(1, MakeFourCharCode("CDEF"), 257, nullptr), 0);
    EXPECT_EQ(ToolboxHandlerCount(), 1);
}

// The library linked into a module the host loads finds the port file
// beside that module, and without one there goes on to the executable's
// folder (where the test has none).
TEST(ToolboxStartupModuleTest, FindsThePortFileBesideTheModuleThatHoldsIt) {
    struct Case {
        const char* label;
        bool portFileBeside;
        int32_t status;
        const char* entry;
    };
    const Case cases[] = {
        {"port file beside the module", true, 0, "ok"},
        {"no port file beside the module", false, kToolboxFileNotFound, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new folder for each case gives the module copy its own path. Loading the same path
        // twice would return the module already loaded, with the state of the first case.
        TempFolder folder;
        const std::string module = folder.Host("toolbox_module.so");
        std::filesystem::copy_file(TOOLBOX_TEST_MODULE, module);
        if (c.portFileBeside) std::ofstream(folder.Host(kPortResourceFileName), std::ios::binary) << PortFileBytes();
        void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        using StartupFn = int32_t (*)(char*, int32_t);
        // The lookup uses the plain name, so the module must export this function with C linkage.
        // The signature here has to match by hand, as the compiler cannot check it.
        auto startup = reinterpret_cast<StartupFn>(dlsym(handle, "ToolboxModuleStartup"));
        ASSERT_NE(startup, nullptr);
        // The starting text shows that the module wrote the entry, even when the expected result
        // is an empty string.
        char entry[16] = "unset";
        EXPECT_EQ(startup(entry, sizeof entry), c.status);
        EXPECT_STREQ(entry, c.entry);
        // Not closed: the library's process records are never destroyed and
        // stay reachable only while the module is mapped.
    }
}

}  // namespace
