/*
 * Brings up the port's windows and the toolbox library, either inside a host process or as a
 * program of its own. Both ways register the window classes before PortAppInit, which loads
 * strings into the shared PortStartupState and has the frame and client created; their handles go
 * into the record that starts the library. A second record gives the library addresses in that
 * same state to fill. A stand-alone program first looks for a running instance and, if it finds
 * one, hands over its command line instead of starting. ShutdownPortWindow undoes the clipboard
 * chain, library and hook steps.
 */
#include "engine/port/PortStartup.h"

#include <algorithm>
#include <cstring>

#include "base/FixedField.h"
#include "base/LocaleFreeNumbers.h"
#include "engine/port/ClipboardDispatcher.h"
#include "engine/port/PortState.h"
#include "engine/port/PortWindowProcs.h"
#include "engine/port/ResourceByteOrder.h"
#include "engine/port/SystemFacts.h"
#include "base/ResourceFork.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxFileTypes.h"
#include "platform/toolbox/ToolboxGraphics.h"
#include "platform/toolbox/ToolboxRegions.h"
#include "platform/toolbox/ToolboxStringList.h"
#include "platform/win32/Win32Clipboard.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Module.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Window.h"

namespace {

constexpr int32_t kLargestQueue = 256;
constexpr int32_t kQueueStep = 16;
constexpr int32_t kSmallestQueue = 8;
constexpr uint32_t kChildClassStyle = CS_OWNDC | CS_SAVEBITS;
constexpr int32_t kChildExtraBytes = 32;
constexpr uintptr_t kWindowBrushIndex = 6;  // the window colour plus one
constexpr char kAppIcon[] = "AppIcon";
constexpr char kMdiIcon[] = "MDIIcon";
constexpr char kMenuName[] = "VizMenu";
constexpr char kAcceleratorName[] = "VizAcc";
constexpr uint32_t kFrameStyle = 0x06CF0000;      // overlapped window clipping children and siblings
constexpr uint32_t kMdiClientStyle = 0x46300000;  // child, clipping, both scroll bars
constexpr uint32_t kPlainClientStyle = 0x46000000;
constexpr uint16_t kCommandFirstWords[kToolboxCommandWordCount] = {512, 1, 4};
constexpr uint16_t kCommandSecondWords[kToolboxCommandWordCount] = {512, 1, 1};
constexpr int32_t kShortcutBytes = 4;

// Stand-alone start.
constexpr uint32_t kModeMask = 256;
constexpr int32_t kHandlerKind = 1;
constexpr uint32_t kControlDefinitionType = MakeFourCharCode("CDEF");
constexpr int32_t kHandlerId = 257;
constexpr size_t kDropBlockBytes = 280;
constexpr uint32_t kDropNamesOffset = 20;
constexpr size_t kDropCommandChars = 258;  // leaves the list's two closing NULs
constexpr uint32_t kFloatControlWord = 0xFFFF027F;
constexpr uint32_t kFloatStatusWord = 0xFFFF3800;
constexpr uint32_t kFirstFloatException = 0xC000008D;
constexpr uint32_t kLastFloatException = 0xC0000093;

// Thrown by PortJumpToStandaloneStart, caught in PortStandaloneMain.
struct StandaloneJump {};

int32_t StandaloneHandler() { return 0; }

// Copies the handles and hook pointers as they are at this moment, so the frame, the client and
// InstallPortHooks must come before it. A later change to those fields of s does not reach the
// copies.
void FillStartupRecord(PortStartupState& s) {
    ToolboxStartupRecord& r = s.startupRecord;
    r = ToolboxStartupRecord();
    r.instance = s.instance;
    r.frame = s.frame;
    r.client = s.client;
    r.options = s.options;
    r.accelerators = s.accelerators;
    r.filterHook = s.filterHook;
    r.notifyHook = s.notifyHook;
    r.clipboardDispatcher = ClipboardDispatcher;
    r.byteOrderCallback = ResourceByteOrderCallback;
    r.resourceTypes = kPortByteOrderTypes;
    r.commandLine = s.commandLine;
    r.printDialogHook = PortPrintDialogHook;
    r.currentFolder = s.currentFolder;
    r.frameClass = kPortFrameClass;
    r.childClass = kPortChildClass;
    r.mdiChildClass = kPortMdiChildClass;
    r.resourceFile = kPortResourceFileName;
    r.dibName = kPortDibName;
}

// The slots hold addresses inside s, not values, so s has to stay in place as long as the library
// uses them. Resetting the record first keeps entries of an earlier start from surviving in slots
// not set here.
void FillBindingRecord(PortStartupState& s) {
    ToolboxBindingRecord& r = s.bindingRecord;
    r = ToolboxBindingRecord();
    r.slots[kBindingScreenBounds] = &s.screenBounds;
    r.slots[kBindingChildWindow] = &s.boundChildWindow;
    r.slots[kBindingScrapSize] = &s.scrapSize;
    r.slots[kBindingScrapChanges] = &s.scrapChanges;
    r.slots[kBindingScrapFirstFlag] = &s.scrapFirstFlag;
    r.slots[kBindingScrapSecondFlag] = &s.scrapSecondFlag;
}

// A dropped-files block naming the command line as its one file; null when
// no memory is left.
HGLOBAL MakeDropBlock(const char* commandLine) {
    HGLOBAL block = GlobalAlloc(GHND, kDropBlockBytes);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    // GlobalLock of a failed allocation gives null too, so this one test covers both failures; a
    // block that exists but cannot be locked is freed.
    if (!bytes) {
        if (block) GlobalFree(block);
        return nullptr;
    }
    // These five words form a DROPFILES header: the names start at byte 20, right after it, the
    // drop point is (1, 1) in client coordinates, and the last zero marks the names as ANSI.
    const uint32_t header[] = {kDropNamesOffset, 1, 1, 0, 0};
    std::memcpy(bytes, header, sizeof header);
    // GHND zero-fills the block, so copying at most 258 of the 280 - 20 = 260 name bytes leaves
    // the NULs that end the name and the list.
    std::memcpy(bytes + kDropNamesOffset, commandLine, strnlen(commandLine, kDropCommandChars));
    GlobalUnlock(block);
    return block;
}

// Hands the command line to a running instance as dropped files and brings
// that instance to the front. The clipboard owns the block put on it and the
// receiver frees the block of the message (DragFinish), so the two are
// separate blocks and the message is delivered once.
void HandOver(HWND window, const char* commandLine) {
    const bool opened = OpenClipboard(nullptr);
    HGLOBAL drop = nullptr;
    if (HGLOBAL onClipboard = MakeDropBlock(commandLine)) {
        // A successful SetClipboardData passes ownership to the system, so the block is freed here
        // only on refusal, and only a success leads to a second block for the message.
        if (SetClipboardData(CF_HDROP, onClipboard)) {
            drop = MakeDropBlock(commandLine);
        } else {
            GlobalFree(onClipboard);
        }
    }
    if (IsWindow(window)) {
        SendMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    } else if (drop) {
        GlobalFree(drop);
    }
    if (opened) CloseClipboard();
    BringWindowToTop(window);
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetActiveWindow(window);
    SetForegroundWindow(window);
}

}  // namespace

PortStartupState::PortStartupState() {
    std::copy_n(kCommandFirstWords, kToolboxCommandWordCount, commands[0].words);
    std::copy_n(kCommandSecondWords, kToolboxCommandWordCount, commands[1].words);
    const ToolboxFileTypeEntry* table = ToolboxFileTypeTable();
    for (int32_t i = 0; i < kToolboxFileTypeRecordCount; ++i) {
        fileTypes[i].type = table[i].type;
        std::memcpy(fileTypes[i].extension, table[i].extension, kToolboxExtensionChars);
    }
}

PortStartupState& GetPortStartupState() { return ProcessState<PortStartupState>::Current(); }

PortGlobals& GetPortGlobals() { return GetPortStartupState().globals; }

void* PortGlobals::CurrentPort() const { return ToolboxCurrentPort(); }

ToolboxPixelMap* PortGlobals::CurrentPortPixMap() const { return ToolboxPortPixMapOf(CurrentPort()); }

HINSTANCE PortInstanceHandle() { return GetPortStartupState().instance; }

// The options must be settled before this runs and keep bit 0 afterwards: it is read here for the
// MDI child class and again in CreatePortMainWindow for the kind of client.
int32_t RegisterPortWindowClasses(HINSTANCE instance, uint32_t extraStyle) {
    bool queue = false;
    // The loop stops at the first size granted. Win32 grows its queues by itself and
    // SetMessageQueue simply answers true there, so 256 is then the only request made.
    for (int32_t size = kLargestQueue; size >= kQueueStep && !queue; size -= kQueueStep) queue = SetMessageQueue(size);
    if (!queue && !SetMessageQueue(kSmallestQueue)) return 0;

    WNDCLASSA frame;
    frame.lpfnWndProc = PortFrameWindowProc;
    frame.hInstance = instance;
    frame.hIcon = LoadIconA(instance, kAppIcon);
    frame.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    frame.hbrBackground = reinterpret_cast<HBRUSH>(kWindowBrushIndex);
    frame.lpszMenuName = kMenuName;
    frame.lpszClassName = kPortFrameClass;
    if (!RegisterClassA(&frame)) return 0;

    WNDCLASSA child;
    child.style = extraStyle | kChildClassStyle;
    child.lpfnWndProc = PortSubWindowProc;
    child.cbWndExtra = kChildExtraBytes;
    child.hInstance = instance;
    child.hIcon = frame.hIcon;
    child.hCursor = frame.hCursor;
    child.hbrBackground = frame.hbrBackground;
    child.lpszClassName = kPortChildClass;
    if (!RegisterClassA(&child)) return 0;

    if (!(GetPortStartupState().options & kPortOptionMdiFrame)) return 1;
    WNDCLASSA mdiChild = child;
    mdiChild.lpfnWndProc = PortMdiChildWindowProc;
    mdiChild.hIcon = LoadIconA(instance, kMdiIcon);
    mdiChild.lpszClassName = kPortMdiChildClass;
    return RegisterClassA(&mdiChild) ? 1 : 0;
}

int32_t PortAppInit(HINSTANCE instance, int32_t show) {
    PortStartupState& s = GetPortStartupState();
    // CreatePortMainWindow reads the instance from the state for its windows and strings, so it is
    // stored before anything else. From here on InitializePortForUniverse regards the port as
    // started.
    s.instance = instance;
    s.accelerators = LoadAcceleratorsA(instance, kAcceleratorName);
    for (int32_t k = 0; k < kToolboxCommandEntryCount; ++k) {
        // String ids go in pairs: entry 0 uses 1280 and 1281, entry 1 uses 1282 and 1283. Four
        // bytes hold at most three characters and the NUL, and just the first character is kept.
        char shortcut[kShortcutBytes];
        // An absent string keeps the blank.
        if (LoadStringA(instance, kPortStringFirstShortcut + 2 * static_cast<uint32_t>(k), shortcut, kShortcutBytes) > 0)
            s.commands[k].shortcut = shortcut[0];
        LoadStringA(instance, kPortStringFirstCommand + 2 * static_cast<uint32_t>(k), s.commands[k].text, kToolboxCommandTextBytes);
    }
    for (int32_t i = 0; i < kToolboxFileTypeRecordCount; ++i)
        LoadStringA(instance, kPortStringFirstFileType + static_cast<uint32_t>(i), s.fileTypes[i].description,
                    kToolboxFileTypeDescriptionBytes);
    ToolboxRegisterFileTypes(s.fileTypes, s.commands);
    char title[kPortTitleBytes];
    LoadStringA(instance, kPortStringTitle, title, kPortTitleBytes);
    return CreatePortMainWindow(title, show) & 0xFFFF;
}

int32_t CreatePortMainWindow(const char* title, int32_t) {
    PortStartupState& s = GetPortStartupState();
    RECT area;
    if (IsWindows4OrLater()) {
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    } else {
        GetClientRect(GetDesktopWindow(), &area);
    }
    // The frame's size is the area's right and bottom: the area starts at
    // the screen's origin in practice.
    s.frame = CreateWindowExA(0, kPortFrameClass, title, kFrameStyle, area.left, area.top, area.right, area.bottom,
                              nullptr, nullptr, s.instance, nullptr);
    if (!s.frame) return 0;

    RECT client;
    GetClientRect(s.frame, &client);
    if (s.options & kPortOptionMdiFrame) {
        CLIENTCREATESTRUCT create;
        s.client = CreateWindowExA(0, kMdiClientClass, nullptr, kMdiClientStyle, client.left, client.top,
                                   client.right, client.bottom, s.frame, nullptr, s.instance, &create);
    } else {
        s.client = CreateWindowExA(0, kPortFrameClass, "", kPlainClientStyle, client.left, client.top, client.right,
                                   client.bottom, s.frame, nullptr, s.instance, nullptr);
    }
    if (!s.client) return 0;
    // Neither client style contains WS_VISIBLE, so the client would stay hidden without this call.
    ShowWindow(s.client, SW_SHOW);
    // The hooks go into the state before FillStartupRecord copies them; the other way round, a
    // first start would hand the library null hooks.
    InstallPortHooks();

    FillStartupRecord(s);
    ToolboxStartup(&s.startupRecord);

    char text[kPortTextBytes];
    LoadStringA(s.instance, kPortStringHelpFile, text, kPortTextBytes);
    ToolboxCopyText(s.helpFile, text);
    s.commandDocument[0] = '\0';
    s.secondDocument[0] = '\0';
    LoadStringA(s.instance, kPortStringCommandMode, text, kPortTextBytes);
    const int32_t mode = TextToInt32(text);
    // Mode 1 alone keeps the document name; with 0, a negative or a larger number commandDocument
    // stays empty, as cleared above.
    if (mode > 0) {
        LoadStringA(s.instance, kPortStringCommandDocument, text, kPortTextBytes);
        if (mode == 1) CopyToField(s.commandDocument, text);
    }
    LoadStringA(s.instance, kPortStringSecondDocument, text, kPortTextBytes);
    CopyToField(s.secondDocument, text);

    FillBindingRecord(s);
    // The two answers read in opposite ways: non-zero from ToolboxBindGlobals is a failure and
    // skips ToolboxStartupComplete, whose own non-zero answer means ready.
    const int32_t ready = ToolboxBindGlobals(&s.bindingRecord) != 0 ? 0 : (ToolboxStartupComplete() != 0 ? 1 : 0);

    // Null is also the answer when there is no other viewer, so the separate flag, not the handle,
    // tells ShutdownPortWindow that the frame has joined. It joins even when ready is 0.
    s.nextClipboardViewer = SetClipboardViewer(s.frame);
    s.clipboardViewer = true;
    return ready;
}

int32_t ShutdownPortWindow() {
    PortStartupState& s = GetPortStartupState();
    // The frame leaves the chain even when it was the only viewer: a
    // destroyed window must not stay in it.
    if (s.clipboardViewer) {
        ChangeClipboardChain(s.frame, s.nextClipboardViewer);
        s.clipboardViewer = false;
        s.nextClipboardViewer = nullptr;
    }
    ToolboxShutdown();
    ClearPortHooks();
    return 0;
}

int32_t PortStandaloneMain(HINSTANCE instance, HINSTANCE, const char* commandLine, int32_t show) {
    PortStartupState& s = GetPortStartupState();
    CopyToField(s.commandLine, commandLine);
    const uint32_t folder = GetCurrentDirectoryA(sizeof s.currentFolder, s.currentFolder);
    // On success the answer is the length without the NUL, at most 255 here. A path that does not
    // fit answers the size it needs, 301 for 300 characters. Both that and a failure leave the
    // folder empty.
    if (folder == 0 || folder >= sizeof s.currentFolder) s.currentFolder[0] = '\0';

    // This search has to come before the program creates its own frame, which has the same class
    // and could be found instead.
    if (HWND running = FindWindowA(kPortFrameClass, nullptr)) {
        HandOver(running, commandLine ? commandLine : "");
        return 0;
    }
    if (!RegisterPortWindowClasses(instance, kPortExtraClassStyle)) return 0;
    // Set around the try block, so that PortJumpToStandaloneStart throws just while a handler is
    // in place. The jump must come from this thread, since a C++ exception does not cross threads.
    s.standaloneRunning = true;
    try {
        ToolboxSetModeFlags(0, 0, kModeMask, kModeMask);
        if (PortAppInit(instance, show)) {
            ToolboxInstallHandler(kHandlerKind, kControlDefinitionType, kHandlerId, StandaloneHandler);
            SetUnhandledExceptionFilter(PortFloatExceptionFilter);
            PortAppMain();
        }
    } catch (const StandaloneJump&) {
    }
    s.standaloneRunning = false;
    if (s.frame) DestroyWindow(s.frame);
    return 0;
}

void PortAppMain() {}

bool PortJumpToStandaloneStart() {
    if (!GetPortStartupState().standaloneRunning) return false;
    throw StandaloneJump{};
}

int32_t PortFloatExceptionFilter(EXCEPTION_POINTERS* pointers) {
    if (!pointers || !pointers->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
    const uint32_t code = pointers->ExceptionRecord->ExceptionCode;
    // Both ends belong to the range: 0xC0000093, floating-point underflow, is handled, while
    // 0xC0000094, integer division by zero, goes on to the next handler.
    if (code < kFirstFloatException || code > kLastFloatException) return EXCEPTION_CONTINUE_SEARCH;
    if (pointers->ContextRecord) {
        // Execution resumes at the instruction that faulted, so the context has to change first.
        // The low six bits of 0x027F mask the x87 exceptions and 0x3800 has no exception flag set,
        // which keeps the same instruction from trapping again.
        pointers->ContextRecord->FloatSave.ControlWord = kFloatControlWord;
        pointers->ContextRecord->FloatSave.StatusWord = kFloatStatusWord;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

uint32_t PortPrintDialogHook(int32_t flag, uint32_t, uint32_t, PRINTDLGA* record) {
    if (!record) return 0;
    if (record->Flags & (PD_PRINTSETUP | PD_RETURNDEFAULT)) return record->Flags;
    if (flag != 0) {
        record->Flags |= PD_NOSELECTION | PD_NOPAGENUMS;
        record->nMinPage = 1;
        record->nMaxPage = 1;
        return 1;
    }
    // Only the two flags are undone; nMinPage and nMaxPage stay as they are. The answer is
    // whatever flags remain, which can be 0.
    record->Flags &= ~(PD_NOSELECTION | PD_NOPAGENUMS);
    return record->Flags;
}

void InstallPortHooks() {
    PortStartupState& s = GetPortStartupState();
    s.filterHook = PortFilterHook;
    s.notifyHook = PortNotifyHook;
}

void ClearPortHooks() {
    PortStartupState& s = GetPortStartupState();
    s.filterHook = nullptr;
    s.notifyHook = nullptr;
}

// --- The port's part of a host universe start -------------------------------

int32_t InitializePortForUniverse() {
    if (PortInstanceHandle() != nullptr) return 0;
    HINSTANCE host = GetModuleHandleA(nullptr);
    // The classes come first because PortAppInit creates windows of them. When they fail the
    // instance is still null, so a later call tries again.
    if (!RegisterPortWindowClasses(host, kPortExtraClassStyle)) return kUniverseClassesFailed;
    if (!PortAppInit(host, kPortShowNormal)) return kUniverseAppInitFailed;
    return 0;
}
