// Start-up of the port layer inside the host's process: the port's window
// classes, the frame window with its client window, and the start-up of the
// toolbox library with the records handed to it.
//
// The host's engine universe runs RegisterPortWindowClasses and PortAppInit
// once per process (while PortInstanceHandle is still null), with the host
// executable's instance: every string, icon, menu and accelerator loaded
// here comes from the executable, and a missing one stops nothing.
//
// Results: 1 (or non-zero) for success and 0 for failure; each step leaves
// what it made in place when a later one fails.
#pragma once

#include "base/ProcessState.h"
#include <cstdint>

#include "platform/toolbox/ToolboxScreen.h"
#include "platform/toolbox/ToolboxStartup.h"
#include "platform/win32/Win32PrintDialog.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Types.h"

inline constexpr uint32_t kPortDefaultOptions = 0x00061129;
inline constexpr uint32_t kPortOptionMdiFrame = 0x00000001;     // bit 0: MDI frame and client
inline constexpr uint32_t kPortOptionChildColors = 0x00100000;  // bit 20: read by the child procedure
inline constexpr uint32_t kPortExtraClassStyle = 0x1000;        // what the host passes
inline constexpr int32_t kPortShowNormal = 1;

inline constexpr char kPortFrameClass[] = "VizSdkWndClass";
inline constexpr char kPortChildClass[] = "VizSubWndClass";
inline constexpr char kPortMdiChildClass[] = "VizSubMDIWndClass";
inline constexpr char kPortDibName[] = "DIB";
// The engine's resource types with byte-order conversion (ACTR, Popm, crST,
// pzST, ltST, cmST, CPHR), each written backwards: read as little-endian
// 32-bit values they give the four-character codes.
inline constexpr char kPortByteOrderTypes[] = "RTCAmpoPTSrcTSzpTStlTSmcRHPC";

inline constexpr int32_t kPortTextBytes = 256;
inline constexpr int32_t kPortCommandTextBytes = 129;
inline constexpr int32_t kPortTitleBytes = 82;

// Strings of the host executable.
inline constexpr uint32_t kPortStringFirstShortcut = 1280;  // + 2k: shortcut of command entry k
inline constexpr uint32_t kPortStringFirstCommand = 1281;   // + 2k: text of command entry k
inline constexpr uint32_t kPortStringTitle = 2176;
inline constexpr uint32_t kPortStringHelpFile = 2177;
inline constexpr uint32_t kPortStringCommandDocument = 3501;
inline constexpr uint32_t kPortStringCommandMode = 3502;
inline constexpr uint32_t kPortStringSecondDocument = 3503;
inline constexpr uint32_t kPortStringFirstFileType = 4000;  // + entry index: description

// An entry of the help-document table: for the i-th command id of ids, the
// document is names[i] (empty: none).
inline constexpr int32_t kPortHelpDocumentNameBytes = 256;
struct PortHelpDocumentEntry {
    uint32_t reserved = 0;
    uint32_t idCount = 0;
    const uint32_t* ids = nullptr;
    const char (*names)[kPortHelpDocumentNameBytes] = nullptr;
};

// The port layer's graphics globals. The port the library draws into is the
// library's own current port (ToolboxCurrentPort), read through here rather
// than mirrored, so that it is never a stale copy.
struct PortGlobals {
    void* CurrentPort() const;
    // The pixel map of the current port: a world's, or the screen's.
    ToolboxPixelMap* CurrentPortPixMap() const;
};

// Process-wide values of the start-up. They belong to the process, not to an
// engine universe: the instance handle tells the first start in the process,
// so this record is not part of PortState, which a universe switches. The
// start-up and binding records are kept here because the toolbox library
// keeps pointers to them. Tests get a fresh record with PortStartupScope
// (PortStartupTesting.h).
struct PortStartupState {
    PortStartupState();

    HINSTANCE instance = nullptr;  // null until PortAppInit runs
    HACCEL accelerators = nullptr;
    HWND frame = nullptr;
    HWND client = nullptr;
    ToolboxFilterHook filterHook = nullptr;
    ToolboxNotifyHook notifyHook = nullptr;
    uint32_t options = kPortDefaultOptions;
    char helpFile[kPortTextBytes] = {};
    char commandDocument[kPortCommandTextBytes] = {};
    char secondDocument[kPortCommandTextBytes] = {};
    char commandLine[kPortTextBytes] = {};
    char currentFolder[kPortTextBytes] = {};
    bool clipboardViewer = false;  // the frame is in the clipboard viewer chain
    HWND nextClipboardViewer = nullptr;
    ToolboxCommandEntry commands[kToolboxCommandEntryCount];
    ToolboxFileTypeRecord fileTypes[kToolboxFileTypeRecordCount];
    ToolboxStartupRecord startupRecord;
    ToolboxBindingRecord bindingRecord;
    // The graphics globals, then the mirror variables the library fills
    // through the binding record.
    PortGlobals globals;
    ToolboxRect screenBounds;
    void* boundChildWindow = nullptr;
    int32_t scrapSize = 0;        // size of the clipboard data on offer
    int32_t scrapChanges = 0;     // counted by each query that finds data
    int32_t scrapFirstFlag = 0;   // set to 1 by a query that finds data
    int32_t scrapSecondFlag = 0;  // likewise
    bool standaloneRunning = false;  // PortStandaloneMain can be jumped back to
    // Values of the window procedures (PortWindowProcs.h).
    HBRUSH backgroundBrush = nullptr;  // white; null on Windows before 4 that is not NT
    uint32_t closeRequested = 0;       // the system menu's close was chosen once
    uint32_t activating = 0;           // 1 while an activation goes to the library
    uint32_t lastShellResult = 0;      // ShellExecuteA's answer when above 32, else 0
    uint16_t paintNesting = 0;         // raised around the library's update
    uint32_t resizeClient = 1;         // the client window follows the frame's size
    // Filled by nobody in the port (PortStartupTesting.h has a setter).
    const PortHelpDocumentEntry* helpDocuments = nullptr;
    int32_t helpDocumentCount = 0;
};

PortStartupState& GetPortStartupState();
PortGlobals& GetPortGlobals();
// The instance PortAppInit stored; null before the first start.
HINSTANCE PortInstanceHandle();

// Asks for a message queue of 256 messages (then 240, 224, ... 16, then 8)
// and registers "VizSdkWndClass", "VizSubWndClass" and, with options bit 0,
// "VizSubMDIWndClass". 1 on success, 0 when the queue or a class is refused.
int32_t RegisterPortWindowClasses(HINSTANCE instance, uint32_t extraStyle);
// Stores the instance, loads the accelerators, the command entries and the
// file type descriptions, registers them with the library and creates the
// main window titled by string 2176. Answers the low 16 bits of
// CreatePortMainWindow.
int32_t PortAppInit(HINSTANCE instance, int32_t show);
// Creates the frame over the work area and its client window (an MDI client
// with options bit 0), starts the library and binds its globals, and joins
// the clipboard viewer chain. Non-zero when the library is ready; 0 when a
// window cannot be created or the library is not ready. show is not used.
int32_t CreatePortMainWindow(const char* title, int32_t show);
// When the frame goes: leaves the clipboard viewer chain, shuts the library
// down and clears the hooks. Answers 0.
int32_t ShutdownPortWindow();
// The start of a stand-alone program on the port layer: hands its command
// line to a running instance (a window of class "VizSdkWndClass") as
// dropped files, or starts the port and runs PortAppMain. Answers 0.
int32_t PortStandaloneMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int32_t show);
// The application's main routine of a stand-alone program; empty here.
void PortAppMain();
// From inside PortStandaloneMain: unwinds back to it, which then destroys
// the frame and returns. Answers false (and does nothing) when no
// stand-alone start is running.
bool PortJumpToStandaloneStart();
// Floating-point exceptions (codes 0xC000008D to 0xC0000093) continue with
// the saved control word 0xFFFF027F and status word 0xFFFF3800 (-1); other
// exceptions go on to the next handler (0).
int32_t PortFloatExceptionFilter(EXCEPTION_POINTERS* pointers);
// Print dialog hook: set-up and default requests keep their flags; a
// non-zero flag turns off selection and page numbers and limits the pages to
// 1 (answer 1); otherwise selection and page numbers come back on.
uint32_t PortPrintDialogHook(int32_t flag, uint32_t ignored1, uint32_t ignored2, PRINTDLGA* record);
// Stores the two hook procedures; ClearPortHooks sets both to null.
void InstallPortHooks();
void ClearPortHooks();

// --- The port's part of a host universe start (PortStartup.cpp) ---
// Failures of InitializePortForUniverse, which the universe start answers.
inline constexpr int32_t kUniverseClassesFailed = -1;
inline constexpr int32_t kUniverseAppInitFailed = -2;
// The first call in the process (PortInstanceHandle still null) registers
// the window classes and runs PortAppInit with the host executable's
// instance (GetModuleHandleA with no name); later calls do nothing. 0, or
// kUniverseClassesFailed or kUniverseAppInitFailed.
int32_t InitializePortForUniverse();
