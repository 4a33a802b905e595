/*
 * Starts and ends the test universe under varying conditions and checks what remains in the
 * process afterwards. Starts are counted in a shared environment, which disappears with the last
 * end, while the window classes, the frame and the client stay for later starts. Further tests
 * force single start steps to fail, read texts from the port resource file and let the start find
 * that file beside the executable.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/ProcessState.h"
#include "engine/port/IndexedString.h"
#include "engine/port/PortEnvironment.h"
#include "engine/port/PortStartup.h"
#include "engine/port/PortStartupTesting.h"
#include "engine/port/PortStateTesting.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32DrawDibTesting.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32FolderTesting.h"
#include "platform/win32/Win32MemoryTesting.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"
#include "tests/engine/port/TestUniverse.h"

namespace {

using PortUniverseTest = PortPlatformTest;

// Gives 0 when there is no environment, so the step table can describe the state after the last
// end with the same number field.
uint32_t References() {
    PortEnvironment* environment = CurrentPortEnvironment();
    return environment ? environment->referenceCount : 0;
}

TEST_F(PortUniverseTest, UniversesStartAndEndTwiceInOneProcess) {
    // Taken before the first start, so the comparison at the end of the test covers the blocks of
    // both environments made in between.
    const size_t blocksBefore = Win32GlobalBlockCount();
    struct Step {
        const char* label;
        bool start;
        uint32_t references;
        int32_t drawDibs;
    };
    // Two universes alive at once, then a third after both have ended.
    const Step steps[] = {
        {"first start registers and initialises", true, 1, 1},
        {"second start only takes a reference", true, 2, 1},
        {"one end keeps the environment", false, 1, 1},
        {"the last end removes it", false, 0, 0},
        {"a later start makes a new one", true, 1, 1},
        {"and ends it", false, 0, 0},
    };
    // Remembers the frame of the first start. The later steps must find the same handle, even
    // after the environment has been removed and made anew.
    HWND frame = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.label);
        if (s.start) {
            ASSERT_EQ(StartTestUniverse(), 0);
        } else {
            EndTestUniverse();
        }
        EXPECT_EQ(References(), s.references);
        EXPECT_EQ(Win32OpenDrawDibCount(), s.drawDibs);
        // The context lives exactly as long as there are references, unlike the windows and
        // classes checked below.
        EXPECT_EQ(GetCurrentPortContext() != nullptr, s.references != 0);
        EXPECT_EQ(PortInstanceHandle(), GetModuleHandleA(nullptr));
        // Classes, frame and client are made once: "mdiclient" and the
        // port's three classes.
        EXPECT_EQ(Win32WindowClassCount(), 4);
        EXPECT_EQ(Win32WindowCount(), 2);
        if (!frame) frame = GetPortStartupState().frame;
        EXPECT_EQ(GetPortStartupState().frame, frame);
        EXPECT_NE(ToolboxStartupComplete(), 0);
    }
    EXPECT_EQ(Win32GlobalBlockCount(), blocksBefore) << "every environment block was returned";
}

TEST_F(PortUniverseTest, FailedStartsReportTheirStep) {
    struct Case {
        const char* label;
        int32_t queueLimit;
        uint32_t failedCreations;
        uint32_t creationsBefore;
        bool portFile;
        int32_t result;
    };
    // The two window cases differ in how many creations succeed first: with 0 the frame fails,
    // with 1 the frame is made and the client fails. The last case shows that the same setup
    // starts normally once nothing is forced to fail.
    const Case cases[] = {
        {"no message queue", 7, 0, 0, true, kUniverseClassesFailed},
        {"the frame cannot be made", -1, 1, 0, true, kUniverseAppInitFailed},
        {"the client cannot be made", -1, 1, 1, true, kUniverseAppInitFailed},
        {"no port resource file", -1, 0, 0, false, kUniverseAppInitFailed},
        {"everything in place", -1, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets state of its own on top of the fixture's, since a failed start can leave
        // things behind, such as the registered frame class. The limits are set after the reset,
        // so that they are in force when the universe starts.
        PortStateScope fresh;
        PortStartupScope freshStartup;
        ResetAllProcessState();
        Win32SetMessageQueueLimit(c.queueLimit);
        Win32FailWindowCreations(c.failedCreations, c.creationsBefore);
        ToolboxSetPortResourceFolder(c.portFile ? PortResourceFolder().c_str() : "/nonexistent-voriz-folder");
        EXPECT_EQ(StartTestUniverse(), c.result);
        if (c.result == 0) EndTestUniverse();
        // Tells a failure at the classes from a later one: when only the initialisation fails, the
        // frame class is already registered.
        EXPECT_EQ(Win32FindWindowClass(kPortFrameClass) != nullptr, c.result != kUniverseClassesFailed);
        ResetAllProcessState();
    }
}

TEST_F(PortUniverseTest, ShippedStringListsAreReadFromThePortResourceFile) {
    ASSERT_EQ(StartTestUniverse(), 0);
    struct Case {
        int16_t list;
        int16_t index;
        std::string text;
    };
    // An index or list without text gives an empty string and the result 0; otherwise the result
    // is the number of characters, without the terminator.
    const Case cases[] = {
        {25, 1, "Error '%c%c%c%c'. "},
        {25, 8, "Plug-in error '%c%c%c%c'. "},
        {27, 3, "%s is not implemented."},
        {27, 5, "File Formats"},
        {27, 7, "%s was not registered: no more than %d formats can be registered."},
        {27, 23, "The plug-in \"%s\" could not finish."},
        {27, 1, ""},
        {27, 24, ""},
        {26, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << "/" << c.index);
        char buffer[kIndexedStringBytes];
        EXPECT_EQ(GetIndexedString(buffer, c.list, c.index), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EndTestUniverse();
}

TEST_F(PortUniverseTest, ThePortResourceFileIsFoundBesideTheExecutable) {
    // With no folder set, the start has to derive it from the module's file name. Drive P is
    // mapped to the resource folder, so "P:\host.exe" puts the file beside the executable.
    ToolboxSetPortResourceFolder(nullptr);
    ASSERT_TRUE(Win32SetDriveRoot('P', PortResourceFolder().c_str()));
    Win32SetModuleFileName("P:\\host.exe");
    const int32_t result = StartTestUniverse();
    char buffer[kIndexedStringBytes];
    GetIndexedString(buffer, 27, 3);
    if (result == 0) EndTestUniverse();
    // The result and the text were saved above, so the drive and the module name can be reset
    // before they are compared.
    ResetAllProcessState();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::string(buffer), "%s is not implemented.");
}

}  // namespace
