/*
 * Sends messages straight to the port's window procedures and checks three things: the answer, the
 * calls that reached the toolbox library, and whether a default procedure ran. The library and the
 * Win32 layer record their calls, and probe windows record the messages they receive. Taking a
 * record empties it, so each step must take or clear what earlier steps left before it compares.
 * The tests fill in the startup state themselves instead of starting a universe, and change its
 * options to reach the different branches.
 */
#include "engine/port/PortWindowProcs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxWindowManagerTesting.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32ShellTesting.h"
#include "platform/win32/Win32SystemTesting.h"
#include "platform/win32/Win32WindowTesting.h"
#include "tests/engine/port/PortPlatformFixture.h"

namespace {

// Answers of the children to WM_QUERYENDSESSION, by window.
std::map<HWND, LRESULT> gEndSessionAnswers;
// Messages in the order in which the probe windows received them. The creation of a probe window
// may add entries too, so tests clear the list right before the action they check.
std::vector<std::pair<HWND, uint32_t>> gSent;

// Records the message and agrees to end the session unless the map holds another answer for this
// window. Other messages get 0 and no default handling, so a probe window does not act on what it
// is sent.
LRESULT ChildProbeProc(HWND window, uint32_t message, WPARAM, LPARAM) {
    gSent.emplace_back(window, message);
    if (message != WM_QUERYENDSESSION) return 0;
    const auto answer = gEndSessionAnswers.find(window);
    return answer == gEndSessionAnswers.end() ? 1 : answer->second;
}

// Reduces the recorded library calls to their names. This also uses up the record: a test that
// needs arguments or texts has to take the calls itself instead of calling this first.
std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const ToolboxWindowManagerCall& call : ToolboxTakeWindowManagerCalls()) names.push_back(call.name);
    return names;
}

// The default procedures that messages reached since the last look.
std::vector<std::string> DefaultNames() {
    std::vector<std::string> names;
    for (const Win32DefaultCall& call : Win32TakeDefaultCalls()) names.emplace_back(call.procedure);
    return names;
}
const std::vector<std::string> kNoDefault;
const std::vector<std::string> kPlainDefault = {"DefWindowProcA"};

// Supplies a frame that runs the real frame procedure and a client that only records. The class
// for sub windows is registered here as well, but tests create those windows where they need them.
class PortWindowProcsTest : public PortPlatformTest {
protected:
    // Classes come first, then the windows that use them, then the startup state that points to
    // the windows. The records are emptied last, because creating the windows sends messages that
    // would otherwise appear in the first comparison of a test.
    void SetUp() override {
        PortPlatformTest::SetUp();
        gEndSessionAnswers.clear();
        gSent.clear();
        WNDCLASSA frameClass;
        frameClass.lpfnWndProc = PortFrameWindowProc;
        frameClass.lpszClassName = "FrameProbe";
        ASSERT_NE(RegisterClassA(&frameClass), 0);
        WNDCLASSA probeClass;
        probeClass.lpfnWndProc = ChildProbeProc;
        probeClass.lpszClassName = "ChildProbe";
        ASSERT_NE(RegisterClassA(&probeClass), 0);
        WNDCLASSA subClass;
        subClass.lpfnWndProc = PortSubWindowProc;
        subClass.lpszClassName = "SubProbe";
        ASSERT_NE(RegisterClassA(&subClass), 0);
        frame_ = CreateWindowExA(0, "FrameProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        client_ = CreateWindowExA(0, "ChildProbe", "", WS_CHILD, 0, 0, 400, 300, frame_, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        PortStartupState& s = GetPortStartupState();
        // The frame procedure works on the client and the options kept in this state, so the
        // handles made above have to be entered by hand.
        s.frame = frame_;
        s.client = client_;
        s.options = 0;  // plain frame: the default procedure is DefWindowProcA
        ToolboxTakeWindowManagerCalls();
        Win32TakeShellCalls();
        Win32TakeDefaultCalls();
        gSent.clear();
    }

    // Makes a recording window one level below the client, where the question about ending the
    // session is put.
    HWND ClientChild() {
        return CreateWindowExA(0, "ChildProbe", "", WS_CHILD, 0, 0, 10, 10, client_, nullptr, nullptr, nullptr);
    }

    HWND frame_ = nullptr;
    HWND client_ = nullptr;
};

TEST_F(PortWindowProcsTest, FrameHandsMessagesToTheLibrary) {
    struct Case {
        const char* label;
        uint32_t message;
        WPARAM first;
        const char* answered;  // the call whose answer the test sets to 7
        std::vector<std::string> calls;
        LRESULT result;
        bool defaulted = false;  // DefWindowProcA follows
    };
    // A result of 7 means that the library's answer is returned as it is. For keys, the idle
    // message and system commands the answer only says whether the message was handled, so 7 turns
    // into 0. The system command 0xF030 appears twice to show both sides: handled, it ends there;
    // not handled, it goes on to DefWindowProcA. The screen saver command carries extra low bits,
    // since Windows uses the lowest four bits of that parameter itself and they have to be masked
    // off before comparing.
    const Case cases[] = {
        {"set cursor", WM_SETCURSOR, 0, "ToolboxMouseMessage", {"ToolboxMouseMessage"}, 7},
        {"hit test", WM_NCHITTEST, 0, "ToolboxMouseMessage", {"ToolboxMouseMessage"}, 7},
        {"right up", WM_RBUTTONUP, 0, "ToolboxMouseMessage", {"ToolboxMouseMessage"}, 7},
        {"double click is not handed over", WM_LBUTTONDBLCLK, 0, "", {}, 0, true},
        {"key", WM_CHAR, 'a', "ToolboxKeyMessage", {"ToolboxKeyMessage"}, 0},
        {"system key is not handed over", WM_SYSKEYDOWN, 0, "", {}, 0, true},
        {"draw item", WM_DRAWITEM, 0, "ToolboxOwnerDrawFrame", {"ToolboxOwnerDrawFrame"}, 7},
        {"non-client size", WM_NCCALCSIZE, 0, "ToolboxNonClientMessage", {"ToolboxNonClientMessage"}, 7},
        {"settings", WM_WININICHANGE, 0, "", {"ToolboxSettingsChanged"}, 0},
        {"colours", WM_SYSCOLORCHANGE, 0, "", {"ToolboxColorsChanged"}, 0},
        {"init menu", WM_INITMENU, 0, "", {}, 1},
        {"init popup", WM_INITMENUPOPUP, 5, "", {"ToolboxInitMenu"}, 1},
        {"menu select", WM_MENUSELECT, 0, "ToolboxMenuSelect", {"ToolboxMenuSelect"}, 7},
        {"enter idle", WM_ENTERIDLE, 0, "ToolboxEnterIdle", {"ToolboxEnterIdle"}, 0},
        {"clipboard", WM_DRAWCLIPBOARD, 0, "", {"ToolboxClipboardChanged"}, 0},
        {"palette query", WM_QUERYNEWPALETTE, 0, "ToolboxQueryPalette", {"ToolboxQueryPalette"}, 7},
        {"palette changed", WM_PALETTECHANGED, 0, "", {"ToolboxPaletteChanged"}, 0},
        {"activate app (its WM_NCACTIVATE defaults)", WM_ACTIVATEAPP, 1, "", {"ToolboxActivateApp"}, 0, true},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE | 3, "", {"ToolboxActivateApp"}, 0, true},
        {"other system command handled", WM_SYSCOMMAND, 0xF030, "ToolboxSystemCommand", {"ToolboxSystemCommand"}, 0},
        {"other system command not handled", WM_SYSCOMMAND, 0xF030, "", {"ToolboxSystemCommand"}, 0, true},
        {"non-client activate", WM_NCACTIVATE, 1, "", {}, 0, true},
        {"query end session", WM_QUERYENDSESSION, 0, "", {"ToolboxSetQuitting", "ToolboxSetQuitting",
                                                          "ToolboxAfterQuitQuery"}, 1},
        {"close", WM_CLOSE, 0, "", {"ToolboxMenuCommand"}, 0},
        {"nothing", kPortMessageNothing, 0, "", {}, 0},
        {"unknown", WM_USER + 50, 0, "", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An answer set for one case would otherwise still apply to the next. An empty name means
        // that the case runs without any prepared answer.
        ToolboxClearWindowManagerAnswers();
        if (*c.answered) ToolboxSetWindowManagerAnswer(c.answered, 7);
        EXPECT_EQ(PortFrameWindowProc(frame_, c.message, c.first, 0), c.result);
        EXPECT_EQ(CallNames(), c.calls);
        EXPECT_EQ(DefaultNames(), c.defaulted ? kPlainDefault : kNoDefault);
    }
    // An MDI frame's default procedure is the frame one.
    GetPortStartupState().options = kPortOptionMdiFrame;
    PortFrameWindowProc(frame_, WM_USER + 50, 0, 0);
    EXPECT_EQ(DefaultNames(), std::vector<std::string>{"DefFrameProcA"});
}

TEST_F(PortWindowProcsTest, FrameCommandsOpenHelpAndDocuments) {
    PortStartupState& s = GetPortStartupState();
    std::strcpy(s.helpFile, "VIZ.HLP");
    // The two arrays run in parallel: 0x90 belongs to the guide and 0x91 to the empty name. The
    // empty one shows that a known id counts as handled even when there is nothing to open.
    const uint32_t ids[] = {0x90, 0x91};
    const char names[2][kPortHelpDocumentNameBytes] = {"C:\\guide.pdf", ""};
    const PortHelpDocumentEntry table[] = {{0, 2, ids, names}};
    PortSetHelpDocuments(table, 1);
    struct Case {
        const char* label;
        uint32_t id;
        const char* commandDocument;
        std::vector<std::string> shell;  // function and file per call
        uint32_t helpCommand;
        std::vector<std::string> toolbox;
        bool defaulted = false;
    };
    // The id 0x81 depends on the command text: empty, it opens the help index; filled, it opens
    // that document. The ids 0x80 and 0x1203 both reach ToolboxMenuCommand, but only 0x80 goes on
    // to the default procedure. An id that is in no table, such as 0x99, gets the default
    // procedure alone.
    const Case cases[] = {
        {"help contents", 0x84, "", {"WinHelpA", "VIZ.HLP"}, HELP_CONTEXT, {}},
        {"help on help", 0x88, "", {"WinHelpA", "VIZ.HLP"}, HELP_HELPONHELP, {}},
        {"empty command text: the index", 0x81, "", {"WinHelpA", "VIZ.HLP"}, HELP_INDEX, {}},
        {"command text", 0x81, "C:\\readme.txt", {"ShellExecuteA", "C:\\readme.txt"}, 0, {}},
        {"second document, empty", 0x9C41, "", {}, 0, {}},
        {"about: then as any other id", 0x80, "", {}, 0, {"ToolboxMenuCommand"}, true},
        {"menu id", 0x1203, "", {}, 0, {"ToolboxMenuCommand"}},
        {"frame command", 0xF001, "", {}, 0, {}, true},
        {"help document", 0x90, "", {"ShellExecuteA", "C:\\guide.pdf"}, 0, {}},
        {"help document, empty name", 0x91, "", {}, 0, {}},
        {"unknown id", 0x99, "", {}, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::strcpy(s.commandDocument, c.commandDocument);
        EXPECT_EQ(PortFrameWindowProc(frame_, WM_COMMAND, c.id, 0), 0);
        const std::vector<Win32ShellCall> calls = Win32TakeShellCalls();
        // The size is asserted, not just expected, because the lines below read the first element.
        ASSERT_EQ(calls.size(), c.shell.empty() ? 0u : 1u);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].function, c.shell[0]);
            EXPECT_EQ(calls[0].file, c.shell[1]);
            const bool help = calls[0].function == "WinHelpA";
            EXPECT_EQ(calls[0].command, help ? c.helpCommand : 0u);
            // The three WinHelpA cases expect 0 here and stand before the first ShellExecuteA
            // case. Moved behind it, they would also depend on help setting the field back to 0.
            EXPECT_EQ(s.lastShellResult, help ? 0u : static_cast<uint32_t>(kWin32ShellExecuteDone));
        }
        EXPECT_EQ(CallNames(), c.toolbox);
        EXPECT_EQ(DefaultNames(), c.defaulted ? kPlainDefault : kNoDefault);
    }
    // The same id did nothing in the table above while this text was empty; now it opens the
    // document.
    std::strcpy(s.secondDocument, "C:\\second.txt");
    PortFrameWindowProc(frame_, WM_COMMAND, 0x9C41, 0);
    const std::vector<Win32ShellCall> calls = Win32TakeShellCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, "C:\\second.txt");
    EXPECT_EQ(calls[0].operation, "open");
    EXPECT_EQ(OpenHelpDocument(0x91, frame_), 1) << "found, even with an empty name";
    // The result says whether the id is in the table, not whether a document was opened: 0x91
    // gives 1 and 0x92 gives 0.
    EXPECT_EQ(OpenHelpDocument(0x92, frame_), 0);
}

TEST_F(PortWindowProcsTest, SystemMenuCloseHandsOverQuitTheSecondTimeOnly) {
    // Both closes go on to DefWindowProcA. The first one only raises closeRequested; the second
    // finds it set and also queues a quit event.
    PortFrameWindowProc(frame_, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(GetPortStartupState().closeRequested, 1u);
    EXPECT_EQ(ToolboxEventQueue(), nullptr) << "the first close only sets the flag";
    EXPECT_EQ(DefaultNames(), kPlainDefault);
    // The added 2 lies in the low four bits that Windows reserves in this parameter, so the
    // command must still be recognised as a close.
    PortFrameWindowProc(frame_, WM_SYSCOMMAND, SC_CLOSE | 2, 0);
    ToolboxEventRecord event;
    ASSERT_TRUE(ToolboxTakeEvent(0xFFFF, &event));
    // Quit reaches the library as a keystroke, Q with the command modifier, and not as a call,
    // which is why the call record stays empty.
    EXPECT_EQ(event.what, kToolboxKeyDown);
    EXPECT_EQ(event.message, uint32_t{'Q'});
    EXPECT_EQ(event.modifiers, kToolboxCommandModifier);
    EXPECT_TRUE(CallNames().empty()) << "no system command went to the library";
    EXPECT_EQ(DefaultNames(), kPlainDefault);
}

TEST_F(PortWindowProcsTest, EndSessionAsksUnownedChildrenOfTheClient) {
    HWND agreeing = ClientChild();
    HWND owned = ClientChild();
    HWND refusing = ClientChild();
    // Having an owner is what takes this child out of the round, so its refusal has no effect on
    // the result of 1 below.
    Win32SetWindowOwner(owned, frame_);
    gEndSessionAnswers[owned] = 0;  // would refuse, but is skipped
    EXPECT_EQ(QueryCloseChildren(), 1);
    // Now a child that is really asked refuses, which turns the answer of the frame to 0. It is
    // the last one created, so the expected list does not show whether the round would stop at a
    // refusal.
    gEndSessionAnswers[refusing] = 0;
    gSent.clear();
    EXPECT_EQ(PortFrameWindowProc(frame_, WM_QUERYENDSESSION, 0, 0), 0);
    const std::vector<std::pair<HWND, uint32_t>> asked = {{agreeing, WM_QUERYENDSESSION},
                                                          {refusing, WM_QUERYENDSESSION}};
    EXPECT_EQ(gSent, asked);
    // The library hears the same three calls as in the case where all agree; only the result
    // differs.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"ToolboxSetQuitting", "ToolboxSetQuitting",
                                                     "ToolboxAfterQuitQuery"}));
    // Closing asks the children as well. With nobody refusing, the same message leads to
    // ToolboxMenuCommand in the table of frame messages.
    EXPECT_EQ(PortFrameWindowProc(frame_, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(CallNames().empty()) << "a refusing child stops the quit";
}

TEST_F(PortWindowProcsTest, ActivationKeepsFloatingWindowsDrawnActive) {
    // Both windows are of the recording class and differ in the floating style alone. The plain
    // one must not show up in the lists of sent messages.
    HWND floating = CreateWindowExA(0, "ChildProbe", "", WS_POPUP | kPortFloatingStyle, 0, 0, 10, 10, frame_,
                                    nullptr, nullptr, nullptr);
    HWND plain = CreateWindowExA(0, "ChildProbe", "", WS_POPUP, 0, 0, 10, 10, frame_, nullptr, nullptr, nullptr);
    struct Case {
        const char* label;
        HWND other;
        std::vector<std::pair<HWND, uint32_t>> sent;
    };
    // Each redraw sends the floating window a pair, WM_NCACTIVATE and then WM_NCPAINT. When a
    // floating window takes over, the pair comes twice; when a plain window does, it comes once.
    const Case cases[] = {
        {"in favour of a floating window", floating,
         {{floating, WM_NCACTIVATE}, {floating, WM_NCPAINT}, {floating, WM_NCACTIVATE}, {floating, WM_NCPAINT}}},
        {"in favour of a plain window", plain, {{floating, WM_NCACTIVATE}, {floating, WM_NCPAINT}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        gSent.clear();
        // The first parameter 0 means that the frame is losing activation, and the second one
        // names the window that gains it.
        EXPECT_EQ(PortFrameWindowProc(frame_, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(c.other)), 0);
        EXPECT_EQ(gSent, c.sent) << "WM_NCACTIVATE reaches the floating window once per frame redraw";
        const std::vector<ToolboxWindowManagerCall> calls = ToolboxTakeWindowManagerCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "ToolboxActivateApp");
        // The library is told about the deactivation once, with 0 as the single argument, however
        // often the frame was redrawn.
        EXPECT_EQ(calls[0].arguments, std::vector<intptr_t>{0});
        // The marker must be back at 0 when the call returns, or later messages would meet a frame
        // that still seems to be in the middle of activating.
        EXPECT_EQ(GetPortStartupState().activating, 0u);
    }
}

TEST_F(PortWindowProcsTest, SizeMovesTheClientAndTheBoundWindow) {
    // The variable only lends its address: the procedure passes the pointer to the library, where
    // the test finds it again as the first argument.
    int bound = 0;
    PortStartupState& s = GetPortStartupState();
    s.boundChildWindow = &bound;
    // WM_SIZE carries the width in the low half and the height in the high half, so this value
    // means 200 by 120.
    EXPECT_EQ(PortFrameWindowProc(frame_, WM_SIZE, 0, (120 << 16) | 200), 0);
    RECT rect;
    GetClientRect(client_, &rect);
    EXPECT_EQ(rect.right, 200);
    EXPECT_EQ(rect.bottom, 120);
    const std::vector<ToolboxWindowManagerCall> calls = ToolboxTakeWindowManagerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "ToolboxResizeWindow");
    EXPECT_EQ(calls[0].arguments, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&bound), 0, 0, 200, 120}));
    // Minimised, the frame still resizes its client, here to 100 by 90, but the bound window is
    // left alone.
    ShowWindow(frame_, SW_MINIMIZE);
    PortFrameWindowProc(frame_, WM_SIZE, 1, (90 << 16) | 100);
    GetClientRect(client_, &rect);
    EXPECT_EQ(rect.right, 100) << "the client follows an iconic frame too";
    EXPECT_TRUE(CallNames().empty()) << "an iconic frame leaves the bound window";
    // The frame is restored first, so that the missing calls below come from the option and not
    // from the iconic state. The width stays at the 100 of the step before instead of becoming 60.
    ShowWindow(frame_, SW_RESTORE);
    s.resizeClient = 0;
    PortFrameWindowProc(frame_, WM_SIZE, 0, (50 << 16) | 60);
    GetClientRect(client_, &rect);
    EXPECT_EQ(rect.right, 100) << "option off";
    EXPECT_TRUE(CallNames().empty());
}

TEST_F(PortWindowProcsTest, ChildrenHandMessagesToTheLibrary) {
    // One window serves the whole table, because the MDI choice is an argument of the procedure
    // and not a property of the window. Its creation already ran through the port's procedure, so
    // both records are emptied before the first case.
    HWND child = CreateWindowExA(0, "SubProbe", "", WS_CHILD, 0, 0, 10, 10, client_, nullptr, nullptr, nullptr);
    ToolboxTakeWindowManagerCalls();
    Win32TakeDefaultCalls();
    struct Case {
        const char* label;
        int32_t mdi;
        uint32_t message;
        const char* answered;
        std::vector<std::string> calls;
        LRESULT result;
        bool defaulted = false;  // DefMDIChildProcA for MDI children, else DefWindowProcA
    };
    // As for the frame, 7 is either returned or only read as handled. Activation and child
    // commands are told to the library and still go to the default procedure, whatever the answer
    // was. Painting and the size limits do so only if the library did not handle them. The end
    // session case has no prepared answer: the library is asked for its window record, and without
    // one the child agrees with 1.
    const Case cases[] = {
        {"create", 1, WM_CREATE, "", {}, 0, true},
        {"move", 0, WM_MOVE, "ToolboxWindowGeometryMessage", {"ToolboxWindowGeometryMessage"}, 7},
        {"scroll", 1, WM_HSCROLL, "ToolboxWindowGeometryMessage", {"ToolboxWindowGeometryMessage"}, 7},
        {"activate", 1, WM_MDIACTIVATE, "ToolboxActivateMessage", {"ToolboxActivateMessage"}, 0, true},
        {"painted", 0, WM_PAINT, "ToolboxPaintWindow", {"ToolboxPaintWindow"}, 0},
        {"not painted", 0, WM_PAINT, "", {"ToolboxPaintWindow"}, 0, true},
        {"end session", 0, WM_QUERYENDSESSION, "", {"ToolboxFindWindowRecord"}, 1},
        {"mouse", 1, WM_LBUTTONDOWN, "ToolboxMouseMessage", {"ToolboxMouseMessage"}, 7},
        {"min max", 0, WM_GETMINMAXINFO, "ToolboxMinMaxInfo", {"ToolboxMinMaxInfo"}, 0},
        {"min max not handled", 1, WM_GETMINMAXINFO, "", {"ToolboxMinMaxInfo"}, 0, true},
        {"owner draw", 0, WM_MEASUREITEM, "ToolboxOwnerDrawChild", {"ToolboxOwnerDrawChild"}, 7},
        {"non-client activate", 1, WM_NCACTIVATE, "ToolboxNonClientMessage", {"ToolboxNonClientMessage"}, 7},
        {"key", 0, WM_KEYUP, "ToolboxKeyMessage", {"ToolboxKeyMessage"}, 0},
        {"command", 0, WM_COMMAND, "ToolboxChildCommand", {"ToolboxChildCommand"}, 0, true},
        {"system command", 1, WM_SYSCOMMAND, "ToolboxSystemCommand", {"ToolboxSystemCommand"}, 0},
        {"system command not handled", 1, WM_SYSCOMMAND, "", {"ToolboxSystemCommand"}, 0, true},
        {"popup", 0, WM_INITMENUPOPUP, "", {"ToolboxInitChildMenu"}, 0, true},
        {"idle", 1, WM_ENTERIDLE, "ToolboxEnterIdle", {"ToolboxEnterIdle"}, 0},
        {"unknown", 0, WM_USER, "", {}, 0, true},
        {"unknown, MDI child", 1, WM_USER, "", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ToolboxClearWindowManagerAnswers();
        if (*c.answered) ToolboxSetWindowManagerAnswer(c.answered, 7);
        EXPECT_EQ(PortChildWindowProc(child, c.message, 0, 0, c.mdi), c.result);
        EXPECT_EQ(CallNames(), c.calls);
        // The default procedure has to match the kind of child, so the expected name follows the
        // MDI column of the case.
        const std::vector<std::string> expected = {c.mdi ? "DefMDIChildProcA" : "DefWindowProcA"};
        EXPECT_EQ(DefaultNames(), c.defaulted ? expected : kNoDefault);
    }
    // System characters go to the parent without the MDI option only.
    gSent.clear();
    PortChildWindowProc(child, WM_SYSCHAR, 'f', 0, 0);
    // The client is the parent and belongs to the recording class, so the forwarded character
    // appears in the list.
    EXPECT_EQ(gSent, (std::vector<std::pair<HWND, uint32_t>>{{client_, WM_SYSCHAR}}));
    GetPortStartupState().options = kPortOptionMdiFrame;
    gSent.clear();
    PortChildWindowProc(child, WM_SYSCHAR, 'f', 0, 1);
    EXPECT_TRUE(gSent.empty());
}

TEST_F(PortWindowProcsTest, EraseFillsWhiteOnlyWhenTheLibraryAsks) {
    PortFrameWindowProc(frame_, WM_CREATE, 0, 0);  // makes the background brush
    ASSERT_NE(GetPortStartupState().backgroundBrush, nullptr);
    HWND child = CreateWindowExA(0, "SubProbe", "", WS_CHILD, 0, 0, 3, 2, client_, nullptr, nullptr, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    // The bitmap is as large as the child, 3 by 2, so the pixel at (2, 1) is the far corner.
    // Checking it together with (0, 0) shows that the fill reaches across the area.
    SelectObject(dc, CreateCompatibleBitmap(dc, 3, 2));
    ToolboxTakeWindowManagerCalls();
    // Without a prepared answer the library does not ask for white. The procedure then offers it
    // the erase message and returns 0, leaving the pixels as they were.
    EXPECT_EQ(PortChildWindowProc(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, 0), 0);
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0, 0, 0)) << "not filled";
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"ToolboxWantsWhiteBackground", "ToolboxWindowGeometryMessage"}));
    ToolboxSetWindowManagerAnswer("ToolboxWantsWhiteBackground", 1);
    // The 1 tells Windows that the background has been erased.
    EXPECT_EQ(PortChildWindowProc(child, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, 0), 1);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(255, 255, 255));
    DeleteDC(dc);
    // The brush made on WM_CREATE is given up here and the handle cleared, together with the
    // frame's own entry in the state.
    PortFrameWindowProc(frame_, WM_DESTROY, 0, 0);
    EXPECT_EQ(GetPortStartupState().backgroundBrush, nullptr);
    EXPECT_EQ(GetPortStartupState().frame, nullptr);
}

TEST_F(PortWindowProcsTest, ControlColoursFollowVersionBackgroundAndOption) {
    PortFrameWindowProc(frame_, WM_CREATE, 0, 0);
    const auto brush = reinterpret_cast<LRESULT>(GetPortStartupState().backgroundBrush);
    HWND child = CreateWindowExA(0, "SubProbe", "", WS_CHILD, 0, 0, 3, 2, client_, nullptr, nullptr, nullptr);
    Win32TakeDefaultCalls();
    // The values have the layout of GetVersion: major version in the lowest byte, minor version in
    // the next, and the top bit set when the system is not NT. In 0x04213303 these bytes are 3 and
    // 0x33, which is 51, and the top bit is clear.
    constexpr uint32_t kNt351 = 0x04213303;   // NT 3.51
    constexpr uint32_t kWindows95 = 0xC0000004;  // 4.0, not NT
    constexpr uint32_t kWin32s = 0x80000003;     // 3.x, not NT
    struct Case {
        const char* label;
        uint32_t version;
        uint32_t options;
        intptr_t white;
        uint32_t message;
        LRESULT result;  // -1: the library's colour (7)
        // Tells whether the background colour of the device context, which is drawn behind text,
        // must have turned white. The colour of the letters is not checked.
        bool whiteText;
        bool defaulted = false;
    };
    // Old NT and a white background both answer with the port's brush, but dialogs and scroll bars
    // keep their background colour. The child colour option takes NT 3.51 out of the old group and
    // hands the choice to the library. That holds for major version 3; on version 4 the same
    // option leads to the default procedure.
    const Case cases[] = {
        {"old NT, edit", kNt351, 0, 0, WM_CTLCOLOREDIT, brush, true},
        {"old NT, dialog keeps its text colour", kNt351, 0, 0, WM_CTLCOLORDLG, brush, false},
        {"NT 3.51 with option bit 20 is not old", kNt351, kPortOptionChildColors, 0, WM_CTLCOLOREDIT, -1, false},
        {"white background", kWin32VersionNT4, 0, 1, WM_CTLCOLORSTATIC, brush, true},
        {"white background, scroll bar", kWindows95, 0, 1, WM_CTLCOLORSCROLLBAR, brush, false},
        {"option on Windows 3", kWin32s, kPortOptionChildColors, 0, WM_CTLCOLORBTN, -1, false},
        {"option on Windows 4", kWindows95, kPortOptionChildColors, 0, WM_CTLCOLORBTN, 0, false, true},
        {"nothing: default", kWin32VersionNT4, 0, 0, WM_CTLCOLORLISTBOX, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Win32SetVersion(c.version);
        GetPortStartupState().options = c.options;
        ToolboxClearWindowManagerAnswers();
        ToolboxSetWindowManagerAnswer("ToolboxWantsWhiteBackground", c.white);
        ToolboxSetWindowManagerAnswer("ToolboxChildColor", 7);
        HDC dc = CreateCompatibleDC(nullptr);
        // An unusual colour is set beforehand, so that an untouched context can be told from one
        // that was set to white.
        SetBkColor(dc, RGB(1, 2, 3));
        EXPECT_EQ(PortChildWindowProc(child, c.message, reinterpret_cast<WPARAM>(dc), 0, 0), c.result < 0 ? 7 : c.result);
        EXPECT_EQ(GetBkColor(dc), c.whiteText ? RGB(255, 255, 255) : RGB(1, 2, 3));
        EXPECT_EQ(DefaultNames(), c.defaulted ? kPlainDefault : kNoDefault);
        DeleteDC(dc);
    }
}

TEST_F(PortWindowProcsTest, DroppedFilesSkipNamesTheLibraryCannotHold) {
    struct Case {
        const char* label;
        bool withDrop;
        std::vector<std::string> names;
        std::vector<std::string> calls;
        std::vector<std::string> opened;
    };
    const std::string tooLong = "C:\\" + std::string(297, 'd');  // 300 characters
    const std::string longest = "C:\\" + std::string(252, 'e');  // 255 characters: taken whole
    // Without a handle the library still hears that a drop begins, but an empty drop causes no
    // call at all. In the last case the name of 300 characters is left out and the one after it is
    // still opened, so a skipped name does not end the loop.
    const Case cases[] = {
        {"no handle", false, {}, {"ToolboxBeginDrop"}, {}},
        {"no files", true, {}, {}, {}},
        {"two files", true, {"C:\\a.pz3", "D:\\b.obj"},
         {"ToolboxBeginDrop", "ToolboxOpenDroppedFile", "ToolboxOpenDroppedFile"}, {"C:\\a.pz3", "D:\\b.obj"}},
        {"a name of 300 characters is skipped", true, {"C:\\a.pz3", tooLong, longest},
         {"ToolboxBeginDrop", "ToolboxOpenDroppedFile", "ToolboxOpenDroppedFile"}, {"C:\\a.pz3", longest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HDROP drop = c.withDrop ? Win32MakeDrop(c.names) : nullptr;
        EXPECT_EQ(PortFrameWindowProc(frame_, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0), 0);
        std::vector<std::string> names, opened;
        for (const ToolboxWindowManagerCall& call : ToolboxTakeWindowManagerCalls()) {
            names.push_back(call.name);
            if (call.name == "ToolboxOpenDroppedFile") {
                opened.push_back(call.text);
                // Compares the first five arguments only. The range needs a call with at least
                // five of them, so a shorter argument list must not be recorded under this name.
                EXPECT_EQ(std::vector<intptr_t>(call.arguments.begin(), call.arguments.begin() + 5),
                          (std::vector<intptr_t>{0, 0, 0, 0, 0}));
            }
        }
        EXPECT_EQ(names, c.calls);
        EXPECT_EQ(opened, c.opened);
        // GlobalSize gives 0 for a handle that is no longer valid. The frame procedure owns the
        // drop it receives and has to free it on each path, including the empty one.
        EXPECT_EQ(drop ? GlobalSize(drop) : 0u, 0u) << "the drop is freed";
    }
}

TEST_F(PortWindowProcsTest, StandaloneStartHandsItsCommandLineToTheRunningFrame) {
    // A running instance: a frame of the port's class.
    WNDCLASSA portFrame;
    portFrame.lpfnWndProc = PortFrameWindowProc;
    portFrame.lpszClassName = kPortFrameClass;
    ASSERT_NE(RegisterClassA(&portFrame), 0);
    HWND running = CreateWindowExA(0, kPortFrameClass, "", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(running, nullptr);
    ToolboxTakeWindowManagerCalls();
    // The start finds the frame created above, hands over the file name and returns 0. The two
    // calls below are those of an ordinary drop with one file.
    EXPECT_EQ(PortStandaloneMain(nullptr, nullptr, "C:\\Scenes\\Kitchen.pz3", 1), 0);
    const std::vector<ToolboxWindowManagerCall> calls = ToolboxTakeWindowManagerCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "ToolboxBeginDrop");
    EXPECT_EQ(calls[1].name, "ToolboxOpenDroppedFile");
    EXPECT_EQ(calls[1].text, "C:\\Scenes\\Kitchen.pz3");
    EXPECT_TRUE(Win32TakePostedMessages().empty()) << "the name is handed over once";
    // The frame freed the drop it was sent; the clipboard's block is another, still whole.
    HGLOBAL onClipboard = GetClipboardData(CF_HDROP);
    ASSERT_NE(onClipboard, nullptr);
    // The block begins with the DROPFILES header of 20 bytes, which leaves 260 for the name. That
    // is why the text is read from offset 20.
    ASSERT_EQ(GlobalSize(onClipboard), 280u);
    const auto* bytes = static_cast<const char*>(GlobalLock(onClipboard));
    EXPECT_STREQ(bytes + 20, "C:\\Scenes\\Kitchen.pz3");
    GlobalUnlock(onClipboard);
}

TEST_F(PortWindowProcsTest, MaximizedWindowsRestoreAndMaximizeBoxesToggle) {
    HWND window = CreateWindowExA(0, "ChildProbe", "", WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    // Stands for a window of the library. Its address is all that counts, since the prepared
    // answer maps it to the real window handle.
    int libraryWindow = 0;
    ToolboxSetWindowManagerAnswer("ToolboxWindowHandle", reinterpret_cast<intptr_t>(window));
    gSent.clear();
    // Restoring is done by sending a system command. The probe class ignores it, so the window
    // keeps its maximised style.
    EXPECT_TRUE(RestoreIfMaximized(&libraryWindow));
    EXPECT_EQ(gSent, (std::vector<std::pair<HWND, uint32_t>>{{window, WM_SYSCOMMAND}}));
    // Takes the maximised style away by hand, which the ignored command did not do. Now nothing
    // may be sent and the result is false.
    SetWindowLongA(window, GWL_STYLE, static_cast<int32_t>(WS_OVERLAPPEDWINDOW));
    gSent.clear();
    EXPECT_FALSE(RestoreIfMaximized(&libraryWindow));
    EXPECT_TRUE(gSent.empty());
    struct Case {
        const char* label;
        bool on;
        uint32_t expectedBox;
    };
    // Removing twice shows that the bit is cleared and not flipped. The window gets WM_NCACTIVATE
    // each time, even if the style was already as wanted.
    const Case cases[] = {{"remove", false, 0}, {"remove again", false, 0}, {"add", true, WS_MAXIMIZEBOX}};
    for (const Case& c : cases) {
        gSent.clear();
        SetWindowMaximizeBox(&libraryWindow, c.on);
        EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)) & WS_MAXIMIZEBOX, c.expectedBox) << c.label;
        // The mask covers more than one bit, so the comparison is with the full mask: a change to
        // the box must not damage the caption style.
        EXPECT_EQ(static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)) & WS_CAPTION, WS_CAPTION) << c.label;
        EXPECT_EQ(gSent, (std::vector<std::pair<HWND, uint32_t>>{{window, WM_NCACTIVATE}})) << c.label;
    }
    // These calls have piled up since SetUp. The first one must carry the library's window pointer
    // as its single argument.
    const std::vector<ToolboxWindowManagerCall> calls = ToolboxTakeWindowManagerCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].arguments, std::vector<intptr_t>{reinterpret_cast<intptr_t>(&libraryWindow)});
}

TEST_F(PortWindowProcsTest, PaintNestingAndHooks) {
    // The answer 5 has to come back through the wrapper, and the nesting count must be level again
    // afterwards.
    ToolboxSetWindowManagerAnswer("ToolboxUpdateWindows", 5);
    EXPECT_EQ(CallWithPaintNesting(1, 2), 5);
    EXPECT_EQ(GetPortStartupState().paintNesting, 0);
    // Only the position changes: the client keeps the width of 400 it was given in SetUp.
    MoveWindowNoSize(client_, 7, 8);
    RECT rect;
    GetClientRect(client_, &rect);
    EXPECT_EQ(rect.right, 400) << "size kept";
    // The filter hook hands a negative code back as it came. The two hooks after it are only
    // called to show that they return; nothing about their effect is checked.
    EXPECT_EQ(PortFilterHook(-3), -3);
    PortNotifyHook();
    InitMenuHook();
}

}  // namespace
