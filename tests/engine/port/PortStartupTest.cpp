/*
 * Runs the port's start-up from class registration to the frame's destruction and checks what it
 * leaves in the port state, the toolbox and the Win32 layer. RegisterPortWindowClasses must come
 * before PortAppInit, which creates the windows, loads the host's strings and hands the start-up
 * and binding records to the toolbox. Options, version and strings are therefore set before Init.
 * Later tests cover the hooks and the stand-alone start, which either passes its command line to a
 * running instance or runs the application itself. The running instance is played by a window
 * procedure that records its messages in globals.
 */
#include "engine/port/PortStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "engine/port/ClipboardDispatcher.h"
#include "engine/port/PortStartupTesting.h"
#include "engine/port/PortStateTesting.h"
#include "engine/port/PortWindowProcs.h"
#include "engine/port/ResourceByteOrder.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxGraphics.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxStartupTesting.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32ClipboardTesting.h"
#include "platform/win32/Win32ModuleTesting.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32SystemTesting.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

class PortStartupTest : public PortPlatformTest {
protected:
    HINSTANCE Host() { return GetModuleHandleA(nullptr); }
    // Looks the state up on each call and keeps no reference, so a test that opens an inner
    // PortStartupScope reads the state in force at that moment.
    PortStartupState& Startup() { return GetPortStartupState(); }

    // Registers the classes and runs PortAppInit; its result.
    int32_t Init() {
        // The result -1 keeps a failed registration apart from whatever PortAppInit returns, so a
        // failing ASSERT_EQ(Init(), 1) shows which step broke.
        if (!RegisterPortWindowClasses(Host(), kPortExtraClassStyle)) return -1;
        return PortAppInit(Host(), kPortShowNormal);
    }

    // Uses EXPECT_TRUE because the fatal ASSERT macros need a function that returns void. After a
    // failure the test goes on with default facts.
    Win32WindowFacts Facts(HWND window) {
        Win32WindowFacts facts;
        EXPECT_TRUE(Win32GetWindowFacts(window, &facts));
        return facts;
    }
};

TEST_F(PortStartupTest, TheGraphicsGlobalsCurrentPortIsTheLibrarys) {
    PortGlobals& globals = GetPortGlobals();
    EXPECT_EQ(globals.CurrentPort(), nullptr) << "the screen's port";
    EXPECT_EQ(globals.CurrentPortPixMap(), ToolboxCurrentPixelMap());
    ToolboxWorld* world = nullptr;
    const ToolboxRect bounds{0, 0, 2, 3};
    ASSERT_EQ(ToolboxNewWorld(&world, 32, &bounds, nullptr, nullptr, 0), kToolboxNoError);
    ToolboxSetWorld(world, nullptr);
    EXPECT_EQ(globals.CurrentPort(), world) << "no copy to go stale";
    EXPECT_EQ(globals.CurrentPortPixMap(), ToolboxWorldPixelMap(world));
    // The world is disposed while it is still current, so this also checks that the port does not
    // go on pointing at a freed world.
    ToolboxDisposeWorld(world);
    EXPECT_EQ(globals.CurrentPort(), nullptr) << "the screen's port again";
}

TEST_F(PortStartupTest, MessageQueueShrinksInStepsBeforeGivingUp) {
    struct Case {
        int32_t limit;
        int32_t result;
        int32_t queue;
    };
    // The results fit tries that go down from 256 by 16 to 16, with a last try at 8: limit 255
    // gives 240, 100 gives 96 and 15 gives 8. A limit of 7 refuses them all, so registration
    // fails. The limit -1 sets no bound.
    const Case cases[] = {{-1, 1, 256}, {255, 1, 240}, {100, 1, 96}, {16, 1, 16}, {15, 1, 8}, {8, 1, 8}, {7, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // Registration returns 0 when the classes exist already, so without this reset the cases
        // after the first would fail for the wrong reason.
        ResetAllProcessState();
        Win32SetMessageQueueLimit(c.limit);
        EXPECT_EQ(RegisterPortWindowClasses(Host(), kPortExtraClassStyle), c.result);
        EXPECT_EQ(Win32MessageQueueSize(), c.queue);
        EXPECT_EQ(Win32FindWindowClass(kPortFrameClass) != nullptr, c.result == 1) << "no class without a queue";
    }
}

TEST_F(PortStartupTest, ClassesOfTheFrameAndTheChildren) {
    ASSERT_EQ(RegisterPortWindowClasses(Host(), kPortExtraClassStyle), 1);
    const WNDCLASSA* frame = Win32FindWindowClass(kPortFrameClass);
    const WNDCLASSA* child = Win32FindWindowClass(kPortChildClass);
    const WNDCLASSA* mdiChild = Win32FindWindowClass(kPortMdiChildClass);
    ASSERT_TRUE(frame && child && mdiChild);
    // The host's extra style goes to the two child classes and not to the frame class, which stays
    // at 0.
    EXPECT_EQ(frame->style, 0u);
    EXPECT_EQ(frame->lpfnWndProc, PortFrameWindowProc);
    EXPECT_EQ(frame->cbWndExtra, 0);
    EXPECT_EQ(frame->hInstance, Host());
    EXPECT_EQ(frame->hCursor, LoadCursorA(nullptr, IDC_ARROW));
    // A system colour can stand in for a brush as its index plus one: 6 is COLOR_WINDOW (5) + 1.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(frame->hbrBackground), 6u);
    EXPECT_STREQ(frame->lpszMenuName, "VizMenu");
    // 0x1820 is CS_OWNDC (0x0020) and CS_SAVEBITS (0x0800) added to the 0x1000 that the host
    // passes as kPortExtraClassStyle.
    EXPECT_EQ(child->style, 0x1820u) << "own DC and save bits added to the host's style";
    EXPECT_EQ(child->lpfnWndProc, PortSubWindowProc);
    EXPECT_EQ(child->cbWndExtra, 32);
    EXPECT_EQ(child->lpszMenuName, nullptr);
    EXPECT_EQ(mdiChild->style, 0x1820u);
    EXPECT_EQ(mdiChild->lpfnWndProc, PortMdiChildWindowProc);
    EXPECT_EQ(mdiChild->cbWndExtra, 32);
    EXPECT_EQ(RegisterPortWindowClasses(Host(), kPortExtraClassStyle), 0) << "the classes exist already";

    ResetAllProcessState();
    // The reset removes the classes first, so the 0 below comes from the refused registration and
    // not from duplicates.
    Win32FailClassRegistrations(1);
    EXPECT_EQ(RegisterPortWindowClasses(Host(), kPortExtraClassStyle), 0);
}

TEST_F(PortStartupTest, MdiFrameOverTheWorkAreaWithItsClient) {
    Win32SetModuleString(kPortStringTitle, "Voriz");
    ASSERT_EQ(Init(), 1);
    const Win32WindowFacts frame = Facts(Startup().frame);
    EXPECT_EQ(frame.className, kPortFrameClass);
    EXPECT_EQ(frame.title, "Voriz");
    // WS_OVERLAPPEDWINDOW (0x00CF0000) with WS_CLIPSIBLINGS (0x04000000) and WS_CLIPCHILDREN
    // (0x02000000).
    EXPECT_EQ(frame.style, 0x06CF0000u);
    EXPECT_EQ(frame.rect.left, 0);
    EXPECT_EQ(frame.rect.right, 1024);
    EXPECT_EQ(frame.rect.bottom, 740) << "the work area, above the task bar";
    EXPECT_EQ(frame.parent, nullptr);
    EXPECT_FALSE(frame.visible) << "the frame stays hidden";

    const Win32WindowFacts client = Facts(Startup().client);
    EXPECT_EQ(client.className, kMdiClientClass);
    // WS_CHILD (0x40000000) with both clip styles (0x06000000) and both scroll bars (0x00300000).
    // WS_VISIBLE is not among them: the client becomes visible through the later SW_SHOW call
    // checked below.
    EXPECT_EQ(client.style, 0x46300000u);
    EXPECT_EQ(client.parent, Startup().frame);
    EXPECT_EQ(client.clientCreate.hWindowMenu, nullptr);
    EXPECT_EQ(client.clientCreate.idFirstChild, 0u);
    RECT frameClient;
    GetClientRect(Startup().frame, &frameClient);
    EXPECT_EQ(client.rect.left, 0);
    EXPECT_EQ(client.rect.right, frameClient.right);
    EXPECT_EQ(client.rect.bottom, frameClient.bottom);
    EXPECT_TRUE(client.visible);
    EXPECT_EQ(client.lastShowCommand, SW_SHOW);
}

TEST_F(PortStartupTest, WithoutTheMdiOptionTwoClassesAndAPlainClient) {
    // Must be set before Init, since the option decides both how many classes are registered and
    // which class the client window uses.
    Startup().options = kPortDefaultOptions & ~kPortOptionMdiFrame;
    ASSERT_EQ(Init(), 1);
    EXPECT_EQ(Win32FindWindowClass(kPortMdiChildClass), nullptr);
    const Win32WindowFacts client = Facts(Startup().client);
    EXPECT_EQ(client.className, kPortFrameClass);
    EXPECT_EQ(client.title, "");
    // The MDI client's style without its scroll bars: 0x46300000 less 0x00300000.
    EXPECT_EQ(client.style, 0x46000000u);
    EXPECT_EQ(client.parent, Startup().frame);
    EXPECT_EQ(ToolboxStartupRecordInUse()->options, kPortDefaultOptions & ~kPortOptionMdiFrame);
}

TEST_F(PortStartupTest, OlderWindowsTakeTheDesktopInsteadOfTheWorkArea) {
    Win32SetVersion(0x80000003);  // Windows 3.x with Win32s
    ASSERT_EQ(Init(), 1);
    // The full screen height of 768, where newer systems get the work area's 740.
    EXPECT_EQ(Facts(Startup().frame).rect.bottom, 768);
}

TEST_F(PortStartupTest, HostStringsFillTheTablesAndTexts) {
    const std::string longDescription(40, 'd');
    // The ids pair up with table entries: 1280 and 1281 are shortcut and text of the first
    // command, 1282 and 1283 of the second. File type descriptions start at 4000 plus the index,
    // so 4049 belongs to entry 49.
    const struct {
        uint32_t id;
        std::string text;
    } strings[] = {
        {1280, "H"},           {1281, "Help Topics"}, {1282, "W"},          {1283, "What's New"},
        {4000, "Voriz Scene"}, {4049, longDescription}, {2177, "VORIZ.HLP"}, {3502, "1"},
        {3501, "readme.htm"},  {3503, "news.htm"},
    };
    for (const auto& s : strings) Win32SetModuleString(s.id, s.text.c_str());
    ASSERT_EQ(Init(), 1);

    const ToolboxCommandEntry* commands = ToolboxRegisteredCommands();
    ASSERT_NE(commands, nullptr);
    EXPECT_EQ(commands[0].shortcut, 'H');
    EXPECT_STREQ(commands[0].text, "Help Topics");
    EXPECT_EQ(commands[0].words[2], 4);
    EXPECT_EQ(commands[1].shortcut, 'W');
    EXPECT_STREQ(commands[1].text, "What's New");
    EXPECT_EQ(commands[1].words[0], 512);
    EXPECT_EQ(commands[1].words[2], 1);

    const ToolboxFileTypeRecord* types = ToolboxRegisteredFileTypes();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0].type, MakeFourCharCode("viz2"));
    // The extension is read as exactly three characters, padded with a blank when shorter, as in
    // "PY " below.
    EXPECT_EQ(std::string(types[0].extension, 3), "VIZ");
    EXPECT_STREQ(types[0].description, "Voriz Scene");
    // The code's bytes in memory read backwards.
    EXPECT_EQ(std::memcmp(&types[11].type, " PMB", 4), 0) << "the code BMP and a blank, read backwards";
    EXPECT_EQ(std::string(types[37].extension, 3), "PY ");
    // The 40 characters are cut to 32 and still end in a NUL, as reading the field as a C string
    // shows. A change to the field's size has to keep that closing byte.
    EXPECT_EQ(std::string(types[49].description), longDescription.substr(0, 32)) << "cut to the field";
    EXPECT_STREQ(types[1].description, "") << "absent strings leave the description empty";

    EXPECT_STREQ(Startup().helpFile, "VORIZ.HLP");
    EXPECT_STREQ(Startup().commandDocument, "readme.htm");
    EXPECT_STREQ(Startup().secondDocument, "news.htm");
}

TEST_F(PortStartupTest, TheFirstCommandDocumentNeedsMode1) {
    struct Case {
        const char* label;
        const char* mode;
        std::string document;
    };
    const Case cases[] = {
        {"mode 1", "1", "readme.htm"}, {"mode 2", "2", ""}, {"mode 0", "0", ""}, {"no mode", nullptr, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets its own port and start-up state, so a document stored by the mode 1 case
        // cannot show up in the next one.
        PortStateScope fresh;
        PortStartupScope freshStartup;
        ResetAllProcessState();
        // The reset clears the toolbox's folder setting along with the rest, so it has to be set
        // again before Init opens the port's resource file.
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        Win32SetModuleString(kPortStringCommandMode, c.mode);
        Win32SetModuleString(kPortStringCommandDocument, "readme.htm");
        ASSERT_EQ(Init(), 1);
        EXPECT_EQ(std::string(Startup().commandDocument), c.document);
        EXPECT_EQ(Startup().commands[0].shortcut, ' ') << "no shortcut string: the blank stays";
        // Must run before the two scopes end with this pass of the loop: the toolbox still holds
        // pointers into their start-up records.
        ResetAllProcessState();
    }
}

TEST_F(PortStartupTest, StartupAndBindingRecordsHandedToTheLibrary) {
    ASSERT_EQ(Init(), 1);
    const PortStartupState& s = Startup();
    const ToolboxStartupRecord* r = ToolboxStartupRecordInUse();
    // Compares addresses: the library uses the record inside the port state and takes no copy, so
    // the record has to stay in place until the toolbox shuts down.
    ASSERT_EQ(r, &s.startupRecord);
    EXPECT_EQ(r->size, sizeof(ToolboxStartupRecord));
    EXPECT_EQ(r->version, 0x0102);
    EXPECT_EQ(r->reserved, 0u);
    EXPECT_EQ(r->instance, Host());
    EXPECT_EQ(r->frame, s.frame);
    EXPECT_EQ(r->client, s.client);
    EXPECT_EQ(r->options, 0x00061129u);
    EXPECT_EQ(r->accelerators, nullptr) << "the host has no \"VizAcc\"";
    EXPECT_EQ(r->filterHook, PortFilterHook);
    EXPECT_EQ(r->notifyHook, PortNotifyHook);
    EXPECT_EQ(r->clipboardDispatcher, ClipboardDispatcher);
    EXPECT_EQ(r->byteOrderCallback, ResourceByteOrderCallback);
    EXPECT_STREQ(r->resourceTypes, "RTCAmpoPTSrcTSzpTStlTSmcRHPC");
    // This too is a comparison of pointers: the record refers to the state's own command line
    // buffer, and likewise to its current folder below.
    EXPECT_EQ(r->commandLine, s.commandLine);
    EXPECT_EQ(r->printDialogHook, PortPrintDialogHook);
    EXPECT_EQ(r->currentFolder, s.currentFolder);
    EXPECT_STREQ(r->frameClass, "VizSdkWndClass");
    EXPECT_STREQ(r->childClass, "VizSubWndClass");
    EXPECT_STREQ(r->mdiChildClass, "VizSubMDIWndClass");
    EXPECT_STREQ(r->resourceFile, "ASIPORT.RSR");
    EXPECT_STREQ(r->dibName, "DIB");
    EXPECT_EQ(r->reserved2[0], 0u);
    EXPECT_EQ(r->reserved2[1], 0u);

    // The library installed the engine's byte-order types from the record.
    const std::vector<uint32_t> types(kResourceByteOrderTypes, kResourceByteOrderTypes + kResourceByteOrderTypeCount);
    EXPECT_EQ(ToolboxResources().byteOrderTypes, types);
    EXPECT_EQ(ToolboxResources().byteOrderCallback, ResourceByteOrderCallback);
    // A valid file number here depends on the resource folder that the fixture configured before
    // Init.
    EXPECT_GE(ToolboxPortResourceFile(), 0);

    const ToolboxBindingRecord* binding = ToolboxBindingRecordInUse();
    ASSERT_EQ(binding, &s.bindingRecord);
    EXPECT_EQ(binding->version, 0x0100);
    EXPECT_EQ(binding->slots[kBindingScreenBounds], &s.screenBounds);
    // The bound rectangle covers the whole 768-row screen, not the 740-row work area that the
    // frame is placed in.
    EXPECT_EQ(s.screenBounds.bottom, 768);
    EXPECT_EQ(s.screenBounds.right, 1024);
    EXPECT_EQ(s.boundChildWindow, nullptr);
    // The scrap's mirror variables, cleared by the binding.
    EXPECT_EQ(binding->slots[kBindingScrapSize], &s.scrapSize);
    EXPECT_EQ(binding->slots[kBindingScrapChanges], &s.scrapChanges);
    EXPECT_EQ(binding->slots[kBindingScrapFirstFlag], &s.scrapFirstFlag);
    EXPECT_EQ(binding->slots[kBindingScrapSecondFlag], &s.scrapSecondFlag);
    EXPECT_EQ(s.scrapSize, 0);
}

TEST_F(PortStartupTest, TheFrameJoinsAndLeavesTheClipboardChain) {
    struct Case {
        const char* label;
        bool otherViewer;
    };
    for (const Case& c : {Case{"first viewer", false}, Case{"after another viewer", true}}) {
        SCOPED_TRACE(c.label);
        PortStateScope fresh;
        PortStartupScope freshStartup;
        ResetAllProcessState();
        ToolboxSetPortResourceFolder(PortResourceFolder().c_str());
        // A made-up handle that serves as a mark in the viewer chain; no window belongs to it.
        const HWND other = reinterpret_cast<HWND>(uintptr_t{0x1000});
        // Has to join before Init. The newest viewer stands at the front, so the frame then comes
        // ahead of this one and must remember it as the next.
        if (c.otherViewer) SetClipboardViewer(other);
        ASSERT_EQ(Init(), 1);
        HWND frame = Startup().frame;
        EXPECT_EQ(Win32ClipboardViewers().front(), frame);
        EXPECT_EQ(Startup().nextClipboardViewer, c.otherViewer ? other : nullptr);

        // Destroying the frame shuts the port's window side down.
        ASSERT_TRUE(DestroyWindow(frame));
        EXPECT_EQ(Startup().frame, nullptr);
        // The frame takes itself out and leaves the other viewer in the chain, so that viewer is
        // not cut off when the port ends.
        EXPECT_EQ(Win32ClipboardViewers(), c.otherViewer ? std::vector<HWND>{other} : std::vector<HWND>{});
        EXPECT_EQ(ToolboxStartupComplete(), 0);
        EXPECT_EQ(ToolboxPortResourceFile(), kToolboxNoResourceFile);
        EXPECT_EQ(Startup().filterHook, nullptr);
        EXPECT_EQ(Startup().notifyHook, nullptr);
        ResetAllProcessState();
    }
}

TEST_F(PortStartupTest, FloatingPointExceptionsContinue) {
    struct Case {
        uint32_t code;
        int32_t result;
    };
    // The floating-point codes run from 0xC000008D to 0xC0000093. The table takes both ends, one
    // code between them and the neighbours 0xC000008C and 0xC0000094, which must not be handled.
    // The result -1 continues execution and 0 passes the exception on.
    const Case cases[] = {{0xC000008C, 0}, {0xC000008D, -1}, {0xC0000090, -1},
                          {0xC0000093, -1}, {0xC0000094, 0},  {EXCEPTION_ACCESS_VIOLATION, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        EXCEPTION_RECORD record;
        record.ExceptionCode = c.code;
        CONTEXT context;
        // A recognisable value, so that a code the filter does not handle can be shown to leave
        // the control word alone.
        context.FloatSave.ControlWord = 0x1234;
        EXCEPTION_POINTERS pointers{&record, &context};
        EXPECT_EQ(PortFloatExceptionFilter(&pointers), c.result);
        // The low six bits of 0x027F mask the x87 exceptions, so the resumed code does not stop on
        // the same one again.
        EXPECT_EQ(context.FloatSave.ControlWord, c.result ? 0xFFFF027Fu : 0x1234u);
        // 0x3800 sets the stack-top field to 7 and leaves the exception flags clear, so no pending
        // exception is raised on return.
        EXPECT_EQ(context.FloatSave.StatusWord, c.result ? 0xFFFF3800u : 0u);
    }
    EXPECT_EQ(PortFloatExceptionFilter(nullptr), 0);
}

TEST_F(PortStartupTest, PrintDialogHook) {
    struct Case {
        const char* label;
        int32_t flag;
        uint32_t flags;
        uint32_t result;
        uint32_t flagsAfter;
        uint16_t pages;
    };
    // The bits added and removed are PD_NOSELECTION (4) and PD_NOPAGENUMS (8): 0x100 becomes 0x10C
    // with the flag and goes back without it. PD_PRINTSETUP (0x40) and PD_RETURNDEFAULT (0x400)
    // leave the record as it is, which is why 0x40C keeps its 0x0C although the flag is 0.
    const Case cases[] = {
        {"print set-up keeps its flags", 1, 0x40, 0x40, 0x40, 0},
        {"return default keeps its flags", 0, 0x40C, 0x40C, 0x40C, 0},
        {"flag: one page, no selection", 1, 0x100, 1, 0x10C, 1},
        {"no flag: selection and pages back", 0, 0x10C, 0x100, 0x100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PRINTDLGA record;
        record.Flags = c.flags;
        // The result is 1 when the hook forces one page; in the other cases it equals the flags
        // left in the record.
        EXPECT_EQ(PortPrintDialogHook(c.flag, 0, 0, &record), c.result);
        EXPECT_EQ(record.Flags, c.flagsAfter);
        EXPECT_EQ(record.nMinPage, c.pages);
        EXPECT_EQ(record.nMaxPage, c.pages);
    }
    EXPECT_EQ(PortPrintDialogHook(1, 0, 0, nullptr), 0u);
}

TEST_F(PortStartupTest, HooksAndClipboardDispatcher) {
    EXPECT_EQ(PortFilterHook(-17), -17);
    InstallPortHooks();
    EXPECT_EQ(Startup().filterHook, PortFilterHook);
    ClearPortHooks();
    EXPECT_EQ(Startup().filterHook, nullptr);

    struct Case {
        int32_t operation;
        intptr_t a;
        uint8_t result;
    };
    // Operation 7 answers with the low byte of its argument, 0x34 from 0x1234. The other
    // operations listed return 0 whatever the argument.
    const Case cases[] = {{7, 0x1234, 0x34}, {3, 0x1234, 0}, {4, 0x1234, 0}, {2, 2, 0}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(ClipboardDispatcher(c.operation, c.a, nullptr, nullptr, 0, nullptr, nullptr), c.result);
    }
    // Operation 0 reports through the size output; its result stays 0, so a caller has to look at
    // the size to learn that there is no data.
    int32_t size = 0;
    EXPECT_EQ(ClipboardDispatcher(0, 8, nullptr, nullptr, 0, nullptr, &size), 0);
    EXPECT_EQ(size, kClipboardNoData);
}

// A running instance of a stand-alone program: it keeps the size and first
// name of a drop, then frees the drop as a receiver must.
std::vector<std::pair<uint32_t, WPARAM>> gRunningReceived;
// A window procedure has no other way to reach the test, so it reports through globals.
// StartRunningInstance clears just the message list; the size and name keep their values until the
// next drop arrives.
size_t gRunningDropBytes = 0;
std::string gRunningDropName;
LRESULT RunningInstanceProc(HWND, uint32_t message, WPARAM first, LPARAM) {
    gRunningReceived.emplace_back(message, first);
    // The message is recorded even when it carries no drop, but a zero handle is neither queried
    // nor freed. The clipboard refusal test relies on this.
    if (message == WM_DROPFILES && first) {
        HDROP drop = reinterpret_cast<HDROP>(first);
        // Size and name have to be read before DragFinish, which frees the block.
        gRunningDropBytes = GlobalSize(drop);
        char name[300] = {};
        DragQueryFileA(drop, 0, name, sizeof name);
        gRunningDropName = name;
        DragFinish(drop);
    }
    // Answering WM_CREATE with 0 lets the window's creation go on.
    return 0;
}

// The frame of a running instance (RunningInstanceProc) with that style.
HWND StartRunningInstance(uint32_t style) {
    // Cleared before the window is made, so WM_CREATE is entry 0 and a drop that follows is entry
    // 1.
    gRunningReceived.clear();
    WNDCLASSA running;
    running.lpfnWndProc = RunningInstanceProc;
    running.lpszClassName = kPortFrameClass;
    // Fails when the class name is taken, so this has to run before the port registers its own
    // frame class under the same name.
    if (RegisterClassA(&running) == 0) return nullptr;
    return CreateWindowExA(0, kPortFrameClass, "Voriz", style, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(PortStartupTest, StandaloneStartHandsItsCommandLineToARunningInstance) {
    HWND window = StartRunningInstance(WS_OVERLAPPEDWINDOW | WS_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    // Counted after the running instance has registered its class, so an equal count later means
    // that the second start added none.
    const int32_t classes = Win32WindowClassCount();
    // 10 + 300 + 4 = 314 characters, longer than the drop's file list can hold, which forces the
    // cut checked below.
    const std::string line = "C:\\scenes\\" + std::string(300, 'a') + ".pz3";

    EXPECT_EQ(PortStandaloneMain(Host(), nullptr, line.c_str(), kPortShowNormal), 0);
    EXPECT_EQ(Win32WindowClassCount(), classes) << "no class registered";
    // The hand-over happens before this start records its instance handle, so the port state still
    // shows no running application.
    EXPECT_EQ(PortInstanceHandle(), nullptr);
    ASSERT_EQ(gRunningReceived.size(), 2u) << "WM_CREATE and the dropped files";
    EXPECT_EQ(gRunningReceived[1].first, WM_DROPFILES);
    HGLOBAL drop = GetClipboardData(CF_HDROP);
    ASSERT_NE(drop, nullptr);
    // The receiver frees what it is sent, so the clipboard keeps a block of its own.
    EXPECT_NE(gRunningReceived[1].second, reinterpret_cast<WPARAM>(drop));
    // A header of 20 bytes and a list of 260: 258 characters of the name and two NULs, one ending
    // the name and one ending the list.
    EXPECT_EQ(gRunningDropBytes, 280u);
    EXPECT_EQ(gRunningDropName, line.substr(0, 258));
    EXPECT_TRUE(Win32TakePostedMessages().empty()) << "delivered once, by the send";

    ASSERT_EQ(GlobalSize(drop), 280u);
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
    uint32_t header[5];
    std::memcpy(header, bytes, sizeof header);
    // The fields of DROPFILES in order: the list's offset of 20, the drop point (1, 1), then 0 for
    // the non-client flag and 0 for wide characters, so the names are read as single bytes.
    EXPECT_EQ(header[0], 20u);
    EXPECT_EQ(header[1], 1u);
    EXPECT_EQ(header[2], 1u);
    EXPECT_EQ(header[3], 0u);
    EXPECT_EQ(header[4], 0u);
    const std::string names(reinterpret_cast<const char*>(bytes + 20));
    EXPECT_EQ(names, line.substr(0, 258)) << "cut so that the list keeps its closing NULs";
    EXPECT_EQ(bytes[279], 0);
    GlobalUnlock(drop);
    // The clipboard must be closed again, or other programs could not open it.
    EXPECT_FALSE(Win32ClipboardIsOpen());

    EXPECT_FALSE(IsIconic(window)) << "restored";
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_EQ(GetActiveWindow(), window);
}

TEST_F(PortStartupTest, StandaloneStartSendsNoDropWhenTheClipboardRefusesIt) {
    ASSERT_NE(StartRunningInstance(WS_OVERLAPPEDWINDOW), nullptr);
    Win32SetClipboardRefusesData(true);
    EXPECT_EQ(PortStandaloneMain(Host(), nullptr, "C:\\a.pz3", kPortShowNormal), 0);
    Win32SetClipboardRefusesData(false);
    ASSERT_EQ(gRunningReceived.size(), 2u);
    // The running instance still gets its message, but with a zero handle, since no block reached
    // the clipboard.
    EXPECT_EQ(gRunningReceived[1], (std::pair<uint32_t, WPARAM>{WM_DROPFILES, 0}));
    EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
    EXPECT_TRUE(Win32TakePostedMessages().empty());
}

TEST_F(PortStartupTest, StandaloneStartRunsTheApplicationAndEndsItsFrame) {
    EXPECT_FALSE(PortJumpToStandaloneStart()) << "no stand-alone start is running";
    // Fixes the current folder beforehand, because the start copies it into the port state, where
    // it is compared below.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
    // No window of the frame class exists yet, so this start finds no running instance and goes
    // through the whole application run before it returns.
    EXPECT_EQ(PortStandaloneMain(Host(), nullptr, "scene.pz3", kPortShowNormal), 0);
    EXPECT_EQ(PortInstanceHandle(), Host());
    // Command line and folder can still be read after the run: the shutdown clears the frame but
    // leaves these texts in the state.
    EXPECT_STREQ(Startup().commandLine, "scene.pz3");
    EXPECT_STREQ(Startup().currentFolder, "C:\\");
    EXPECT_EQ(ToolboxModeFlags(1) & 256u, 256u);
    EXPECT_EQ(ToolboxHandlerCount(), 0) << "the handler went with the library's shutdown";
    EXPECT_EQ(Win32UnhandledExceptionFilter(), PortFloatExceptionFilter);
    EXPECT_EQ(Startup().frame, nullptr) << "the frame is destroyed at the end";
    EXPECT_EQ(Win32WindowCount(), 0);
    EXPECT_EQ(ToolboxStartupComplete(), 0);
    ResetAllProcessState();
}

}  // namespace
