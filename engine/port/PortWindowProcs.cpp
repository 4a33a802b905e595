/*
 * Handles the messages of the port's frame and child windows by passing them to the toolbox, the
 * shell or the Windows default procedure. Both procedures sort out mouse and key messages first
 * and then switch on the rest; what remains goes to FrameDefault or ChildDefault, which pick the
 * MDI or the plain default. The record behind Startup() is shared by all of it: options, frame and
 * client handles, the background brush and the help documents. The frame creates that brush in
 * WM_CREATE and frees it in WM_DESTROY, while child windows only borrow it for erasing and control
 * colours.
 */
#include "engine/port/PortWindowProcs.h"

#include "engine/port/PortStartup.h"
#include "platform/toolbox/ToolboxEvents.h"
#include "platform/toolbox/ToolboxWindowManager.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Screen.h"
#include "platform/win32/Win32Shell.h"
#include "platform/win32/Win32System.h"
#include "platform/win32/Win32Window.h"

namespace {

constexpr COLORREF kWhiteBackground = 0x00FFFFFF;
constexpr uint32_t kNotNtVersionBit = 0x80000000;
constexpr uint32_t kWindows4 = 4;
constexpr intptr_t kShellSuccessAbove = 32;
// Windows uses the low four bits of a WM_SYSCOMMAND value itself, so they must be cleared before
// comparing with SC_ constants.
constexpr uint32_t kSystemCommandMask = 0xFFF0;
constexpr uint32_t kFrameCommandBits = 0xF000;
constexpr uint32_t kMenuCommandBits = 0xFF00;
constexpr uint32_t kIdMask = 0xFFFF;
constexpr uint32_t kQuitKey = 'Q';
constexpr uint32_t kNoZOrderNoActivateNoMove = 0x16;  // SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE
constexpr uint32_t kNoSizeNoZOrder = SWP_NOSIZE | SWP_NOZORDER;
constexpr int32_t kDroppedFileWorkBytes = 256;

PortStartupState& Startup() { return GetPortStartupState(); }

// GetVersion holds the major version in its lowest byte and clears the top bit on NT: 0xC0000004
// reads as major version 4, not NT.
uint32_t MajorVersion() { return GetVersion() & 0xFF; }
bool IsNt() { return (GetVersion() & kNotNtVersionBit) == 0; }
// Windows NT before 4 without option bit 20.
bool IsOldNt() {
    return IsNt() && MajorVersion() < kWindows4 && (Startup().options & kPortOptionChildColors) == 0;
}

void DeleteBackgroundBrush() {
    if (Startup().backgroundBrush) DeleteObject(Startup().backgroundBrush);
    // The cleared handle lets this run again without deleting the same brush twice, as happens
    // when WM_CREATE finds no brush and WM_DESTROY follows a rebuild.
    Startup().backgroundBrush = nullptr;
}

// White on Windows 4 or later and on NT; none on older Windows.
void MakeBackgroundBrush() {
    // The old brush is released first, because this also runs on every WM_SYSCOLORCHANGE and would
    // otherwise leak a GDI object each time.
    DeleteBackgroundBrush();
    if (MajorVersion() >= kWindows4 || IsNt()) Startup().backgroundBrush = CreateSolidBrush(kWhiteBackground);
}

bool IsFloating(HWND window) {
    return (static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)) & kPortFloatingStyle) != 0;
}

LRESULT FrameDefault(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    // DefFrameProcA needs the MDI client handle to carry out the window-menu commands and child
    // activation that DefWindowProcA knows nothing of.
    if (Startup().options & kPortOptionMdiFrame) return DefFrameProcA(window, Startup().client, message, first, second);
    return DefWindowProcA(window, message, first, second);
}

LRESULT ChildDefault(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild) {
    if (isMdiChild) return DefMDIChildProcA(window, message, first, second);
    return DefWindowProcA(window, message, first, second);
}

// Opens a document with the shell and keeps the answer.
void OpenDocument(HWND window, const char* document) {
    const auto answer = reinterpret_cast<intptr_t>(ShellExecuteA(window, "open", document, nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteA signals success by a value above 32, so 42 is stored as 42 while an error such
    // as 2 is stored as 0.
    Startup().lastShellResult = answer > kShellSuccessAbove ? static_cast<uint32_t>(answer) : 0;
}

// Sorts a command by its number, and the order of the tests matters: the system range goes to the
// default, other values with a nonzero high byte go to the toolbox, and only small ids and the
// second document reach the switch. An id that the switch does not finish is then looked up among
// the help documents before the default sees it.
LRESULT FrameCommand(HWND window, WPARAM first, LPARAM second) {
    const auto word = static_cast<uint32_t>(first);
    const uint32_t id = word & kIdMask;
    // Ids from 0xF000 up are the system commands, for example 0xF120 for restore, which an MDI
    // frame also receives as WM_COMMAND; the default procedure carries them out.
    if ((word & kFrameCommandBits) == kFrameCommandBits) return FrameDefault(window, WM_COMMAND, first, second);
    // Id 0x0102 has a nonzero high byte and goes to the toolbox, while 0x0012 goes on to the
    // switch. The second document is exempt so that its case below is reached whatever its high
    // byte.
    if (id != kPortCommandSecondDocument && (word & kMenuCommandBits) != 0) {
        ToolboxMenuCommand(word);
        return 0;
    }
    PortStartupState& s = Startup();
    switch (id) {
        case kPortCommandHelpContents:
            WinHelpA(window, s.helpFile, HELP_CONTEXT, kPortHelpContentsContext);
            return 0;
        case kPortCommandHelpOnHelp: WinHelpA(window, s.helpFile, HELP_HELPONHELP, 0); return 0;
        case kPortCommandDocument:
            if (s.commandDocument[0] == '\0')
                WinHelpA(window, s.helpFile, HELP_INDEX, 0);
            else
                OpenDocument(window, s.commandDocument);
            return 0;
        case kPortCommandSecondDocument:
            if (s.secondDocument[0] != '\0') OpenDocument(window, s.secondDocument);
            return 0;
        case kPortCommandAbout: ToolboxMenuCommand(0); break;
        default: break;
    }
    if (OpenHelpDocument(id, window) == 1) return 0;
    return FrameDefault(window, WM_COMMAND, first, second);
}

LRESULT FrameSystemCommand(HWND window, WPARAM first, LPARAM second) {
    const auto command = static_cast<uint32_t>(first) & kSystemCommandMask;
    if (command == SC_SCREENSAVE) {
        ToolboxActivateApp(0);
    } else if (command == SC_CLOSE) {
        // The first close request only sets the flag. A later one, with the flag still set, also
        // queues a key-down of Q with the command modifier. In both cases the default procedure
        // runs afterwards and turns SC_CLOSE into WM_CLOSE.
        if (Startup().closeRequested == 0) {
            Startup().closeRequested = 1;
        } else {
            ToolboxQueuedEvent* record = nullptr;
            if (ToolboxPostEvent(kToolboxKeyDown, kQuitKey, &record) == 0 && record) {
                // The post call takes no modifiers, so the queued record is completed through the
                // pointer it hands back; nothing is written when the post fails or gives no
                // record.
                record->what = kToolboxKeyDown;
                record->message = kQuitKey;
                record->modifiers = kToolboxCommandModifier;
            }
        }
    } else if (ToolboxSystemCommand(1, window, command) != 0) {
        // A nonzero answer means that the toolbox has dealt with the command, so the default must
        // not act on it again.
        return 0;
    }
    return FrameDefault(window, WM_SYSCOMMAND, first, second);
}

void ActivateApp(HWND window, WPARAM first) {
    Startup().activating = 1;
    ToolboxActivateApp(first != 0 ? 1 : 0);
    // SendMessageA runs the window procedure before it returns, so the frame and its floating
    // windows are redrawn while activating is still 1.
    SendMessageA(window, WM_NCACTIVATE, first, 0);
    Startup().activating = 0;
}

// Every top-level window owned by the frame whose style has the floating
// bit is drawn as the frame is.
void ActivateFloatingWindows(HWND frame, WPARAM first) {
    // The children of the desktop window are the top-level windows, so this walk meets windows of
    // other programs too; the owner test below leaves only those of this frame.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetWindow(w, GW_OWNER) != frame || !IsFloating(w)) continue;
        SendMessageA(w, WM_NCACTIVATE, first, 0);
        // A first parameter of 1 asks for the whole frame to be painted instead of a region.
        SendMessageA(w, WM_NCPAINT, 1, 0);
    }
}

// Only the listed messages count. Double clicks, the middle button and the wheel are not among
// them and take the normal route through the switch.
bool IsMouseMessage(uint32_t message) {
    switch (message) {
        case WM_SETCURSOR:
        case WM_NCHITTEST:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: return true;
        default: return false;
    }
}

// Covers WM_KEYDOWN, WM_KEYUP, WM_CHAR and, by the + 1, WM_DEADCHAR. The WM_SYS key messages lie
// above this range, so Alt combinations still reach the default handling.
bool IsKeyMessage(uint32_t message) { return message >= WM_KEYDOWN && message <= WM_CHAR + 1; }

// Answers a colour request with the brush that Windows is to paint the control's background with.
// Old NT gets the white brush without asking the toolbox; elsewhere the toolbox decides per
// window. Failing both, Windows before 4 with the child colour option asks ToolboxChildColor, and
// the rest takes the default. The brush stays owned by the startup state, as Windows does not
// delete it.
LRESULT ControlColour(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild) {
    const bool oldNt = IsOldNt();
    const bool white = !oldNt && ToolboxWantsWhiteBackground(window) != 0;
    const bool textControl = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ||
                             message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC;
    // The brush fills only the area around the text; the cells behind the characters use the
    // device context's background colour, which must be white as well.
    if (textControl && (oldNt || white)) SetBkColor(reinterpret_cast<HDC>(first), kWhiteBackground);
    if (oldNt || white) return reinterpret_cast<LRESULT>(Startup().backgroundBrush);
    if ((Startup().options & kPortOptionChildColors) && MajorVersion() < kWindows4)
        return ToolboxChildColor(window, message, first, second);
    return ChildDefault(window, message, first, second, isMdiChild);
}

}  // namespace

LRESULT PortFrameWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    PortStartupState& s = Startup();
    // These two tests come before the switch and return at once, so a case for a mouse or key
    // message added below would never run.
    if (IsMouseMessage(message)) return ToolboxMouseMessage(window, message, first, second);
    if (IsKeyMessage(message)) {
        ToolboxKeyMessage(window, message, first, second);
        return 0;
    }
    switch (message) {
        case WM_CREATE:
            MakeBackgroundBrush();
            DragAcceptFiles(window, true);
            return 0;
        case WM_DESTROY:
            DeleteBackgroundBrush();
            DragAcceptFiles(window, false);
            // Only the main frame closes the help program and shuts the port window down. Clearing
            // s.frame afterwards keeps a later WM_DESTROY from doing it again.
            if (window && window == s.frame) {
                WinHelpA(window, s.helpFile, HELP_QUIT, 0);
                ShutdownPortWindow();
                s.frame = nullptr;
            }
            return 0;
        case WM_SIZE: {
            if (window != s.frame) return FrameDefault(window, message, first, second);
            if (s.resizeClient) {
                // WM_SIZE packs the width low and the height high: 0x01E00280 means 640 x 480.
                const auto size = static_cast<uint32_t>(second);
                const auto width = static_cast<int32_t>(size & 0xFFFF);
                const auto height = static_cast<int32_t>(size >> 16);
                SetWindowPos(s.client, nullptr, 0, 0, width, height, kNoZOrderNoActivateNoMove);
                // The MDI client follows each size, but the bound child is left alone while the
                // frame is an icon, so it keeps its last real size.
                if (!IsIconic(window) && s.boundChildWindow)
                    ToolboxResizeWindow(s.boundChildWindow, 0, 0, width, height);
            }
            return 0;
        }
        case WM_ACTIVATE:
            if (first == 0 && second != 0 && IsFloating(reinterpret_cast<HWND>(second)))
                SendMessageA(window, WM_NCACTIVATE, 1, 0);
            ActivateApp(window, first);
            return 0;
        case WM_ACTIVATEAPP: ActivateApp(window, first); return 0;
        case WM_CLOSE:
            // One child that refuses stops the close. The main frame is not destroyed here even
            // when all agree: the toolbox gets the quit menu command, and returning 0 keeps the
            // default from destroying the window. Other windows with this procedure take the
            // default.
            if (QueryCloseChildren() == 0) return 0;
            if (window == s.frame) {
                ToolboxMenuCommand(kPortQuitMenuCommand);
                return 0;
            }
            return FrameDefault(window, message, first, second);
        case WM_QUERYENDSESSION: {
            // The quitting mark covers the whole question round and is cleared whatever the answer
            // is. An answer of 1 lets the session end, 0 objects.
            ToolboxSetQuitting(1);
            const int32_t answer = QueryCloseChildren();
            ToolboxSetQuitting(0);
            ToolboxAfterQuitQuery();
            return answer;
        }
        case WM_SYSCOLORCHANGE:
            MakeBackgroundBrush();
            ToolboxColorsChanged();
            return 0;
        case WM_WININICHANGE: ToolboxSettingsChanged(second); return 0;
        case WM_DRAWITEM:
        case WM_MEASUREITEM: return ToolboxOwnerDrawFrame(window, message, first, second);
        case WM_NCCALCSIZE:
        case WM_NCPAINT: return ToolboxNonClientMessage(window, message, first, second);
        case WM_NCACTIVATE:
            // The floating windows are updated first, so that their captions follow the state the
            // frame is about to take.
            ActivateFloatingWindows(window, first);
            return FrameDefault(window, message, first, second);
        case WM_COMMAND: return FrameCommand(window, first, second);
        case WM_SYSCOMMAND: return FrameSystemCommand(window, first, second);
        case WM_INITMENU: InitMenuHook(); return 1;
        case WM_INITMENUPOPUP: ToolboxInitMenu(first); return 1;
        case WM_MENUSELECT: return ToolboxMenuSelect(window, message, first, second);
        case WM_ENTERIDLE: ToolboxEnterIdle(window, message, first, second); return 0;
        case WM_DROPFILES: HandleDroppedFiles(window, reinterpret_cast<HGLOBAL>(first), 0); return 0;
        case WM_DRAWCLIPBOARD:
            // A clipboard viewer has to hand the message to the next one in the chain, or the
            // viewers after it would miss the change.
            if (s.nextClipboardViewer) SendMessageA(s.nextClipboardViewer, message, first, second);
            ToolboxClipboardChanged();
            return 0;
        case WM_QUERYNEWPALETTE: return ToolboxQueryPalette(window);
        case WM_PALETTECHANGED: ToolboxPaletteChanged(window, first); return 0;
        case kPortMessageQuitToStart: PortJumpToStandaloneStart(); return 0;
        case kPortMessageNothing: return 0;
        default: return FrameDefault(window, message, first, second);
    }
}

// Serves MDI children and plain sub windows alike; isMdiChild decides only which default procedure
// is used. A case that returns has finished the message, while one that breaks has merely informed
// the toolbox and still lets ChildDefault do its part.
LRESULT PortChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild) {
    if (IsMouseMessage(message)) return ToolboxMouseMessage(window, message, first, second);
    if (IsKeyMessage(message)) {
        ToolboxKeyMessage(window, message, first, second);
        return 0;
    }
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
        return ControlColour(window, message, first, second, isMdiChild);
    switch (message) {
        case WM_CREATE:
        case WM_DESTROY:
            DragAcceptFiles(window, message == WM_CREATE);
            break;
        case WM_ERASEBKGND:
            if (ToolboxWantsWhiteBackground(window) != 0) {
                RECT client;
                GetClientRect(window, &client);
                FillRect(reinterpret_cast<HDC>(first), &client, Startup().backgroundBrush);
                // Answering 1 tells Windows that the background is already erased, so it does not
                // paint the class brush over it.
                return 1;
            }
            return ToolboxWindowGeometryMessage(window, message, first, second);
        case WM_MOVE:
        case WM_SIZE:
        case WM_HSCROLL:
        case WM_VSCROLL: return ToolboxWindowGeometryMessage(window, message, first, second);
        case WM_ACTIVATE:
        case WM_CHILDACTIVATE:
        // The default must follow, since DefMDIChildProcA does its own work on activation of a
        // child.
        case WM_MDIACTIVATE: ToolboxActivateMessage(window, message, first, second); break;
        case WM_PAINT:
            // When the toolbox does not paint, the default procedure has to validate the window,
            // or Windows would go on sending WM_PAINT.
            if (ToolboxPaintWindow(window) != 0) return 0;
            break;
        case WM_QUERYENDSESSION: return AnswerEndSession(window);
        case WM_GETMINMAXINFO:
            if (ToolboxMinMaxInfo(window, second) != 0) return 0;
            break;
        case WM_DRAWITEM:
        case WM_MEASUREITEM: return ToolboxOwnerDrawChild(window, message, first, second);
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_NCACTIVATE: return ToolboxNonClientMessage(window, message, first, second);
        case WM_SYSCHAR:
            // Outside an MDI frame the Alt key combination is shown to the parent too, so that its
            // menu can react; the default for this window runs afterwards.
            if ((Startup().options & kPortOptionMdiFrame) == 0)
                SendMessageA(GetParent(window), message, first, second);
            break;
        case WM_COMMAND: ToolboxChildCommand(window, message, first, second); break;
        case WM_SYSCOMMAND:
            // The 0 marks a child window, where FrameSystemCommand passes 1 for the frame.
            if (ToolboxSystemCommand(0, window, static_cast<uint32_t>(first) & kSystemCommandMask) != 0) return 0;
            break;
        case WM_INITMENUPOPUP: ToolboxInitChildMenu(window, first); break;
        case WM_ENTERIDLE: ToolboxEnterIdle(window, message, first, second); return 0;
        case WM_DROPFILES: HandleDroppedFiles(window, reinterpret_cast<HGLOBAL>(first), 1); return 0;
        default: break;
    }
    return ChildDefault(window, message, first, second, isMdiChild);
}

// Windows calls a procedure with four arguments, so this and the next one supply the fifth,
// isMdiChild, that PortChildWindowProc needs.
LRESULT PortSubWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return PortChildWindowProc(window, message, first, second, 0);
}

LRESULT PortMdiChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second) {
    return PortChildWindowProc(window, message, first, second, 1);
}

// Takes over the drop handle and passes each file name to the toolbox. The window and the last
// argument have no influence. A null handle starts a drop without files, and a drop that holds no
// files only releases the handle.
void HandleDroppedFiles(HWND, HGLOBAL drop, int32_t) {
    if (!drop) {
        ToolboxBeginDrop();
        return;
    }
    const uint32_t count = DragQueryFileA(drop, kWin32DropFileCount, nullptr, 0);
    if (count > 0) {
        ToolboxBeginDrop();
        for (uint32_t i = 0; i < count; ++i) {
            // A longer name would be cut, and the cut path names another file.
            if (DragQueryFileA(drop, i, nullptr, 0) > static_cast<uint32_t>(kPortDroppedNameChars)) continue;
            // Both buffers are created anew and zeroed for each file, so nothing of the previous
            // name or of the toolbox's work is carried over.
            char name[kPortDroppedNameChars + 1] = {};
            char work[kDroppedFileWorkBytes] = {};
            DragQueryFileA(drop, i, name, sizeof name);
            ToolboxOpenDroppedFile(0, 0, 0, 0, 0, name, work);
        }
    }
    // Frees the memory of the handle, so it has to come after the last query.
    DragFinish(drop);
}

// Asks each direct child of the MDI client whether it may close and stops at the first that
// answers 0; the ones behind it are not asked. With no children the answer is 1.
int32_t QueryCloseChildren() {
    for (HWND w = GetWindow(Startup().client, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        // Owned windows are helpers such as the title of a minimised MDI child, not documents, and
        // have no say.
        if (GetWindow(w, GW_OWNER)) continue;
        if (SendMessageA(w, WM_QUERYENDSESSION, 0, 0) == 0) return 0;
    }
    return 1;
}

// Searches the tables in order, and the first id that matches ends the search. The answer 1 means
// the id is known, even if its name is empty and nothing was opened, and keeps FrameCommand from
// passing the command to the default.
int32_t OpenHelpDocument(uint32_t commandId, HWND window) {
    const PortStartupState& s = Startup();
    for (int32_t e = 0; e < s.helpDocumentCount; ++e) {
        const PortHelpDocumentEntry& entry = s.helpDocuments[e];
        if (!entry.ids || !entry.names) continue;
        for (uint32_t i = 0; i < entry.idCount; ++i) {
            if (entry.ids[i] != commandId) continue;
            if (entry.names[i][0] != '\0') OpenDocument(window, entry.names[i]);
            return 1;
        }
    }
    return 0;
}

// The lookup result is not used: a window that runs PortChildWindowProc always agrees, so it never
// stops QueryCloseChildren.
int32_t AnswerEndSession(HWND window) {
    ToolboxFindWindowRecord(window);
    return 1;
}

// paintNesting is above 0 for as long as the toolbox updates windows. It is a counter and not a
// flag so that an inner call cannot end the state of the outer one.
intptr_t CallWithPaintNesting(WPARAM first, LPARAM second) {
    ++Startup().paintNesting;
    const intptr_t answer = ToolboxUpdateWindows(first, second);
    --Startup().paintNesting;
    return answer;
}

void MoveWindowNoSize(HWND window, int32_t x, int32_t y) { SetWindowPos(window, nullptr, x, y, 0, 0, kNoSizeNoZOrder); }

bool RestoreIfMaximized(void* libraryWindow) {
    HWND window = ToolboxWindowHandle(libraryWindow);
    if ((static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE)) & WS_MAXIMIZE) == 0) return false;
    // Sent as a system command so that the window's own procedure, and through it the toolbox,
    // sees the restore as if the user had chosen it.
    SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    return true;
}

void SetWindowMaximizeBox(void* libraryWindow, bool on) {
    HWND window = ToolboxWindowHandle(libraryWindow);
    const auto style = static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE));
    // The style is written only when the bit differs from on; the other style bits are carried
    // over unchanged.
    if (((style & WS_MAXIMIZEBOX) != 0) != on) {
        const uint32_t changed = on ? (style | WS_MAXIMIZEBOX) : (style & ~WS_MAXIMIZEBOX);
        SetWindowLongA(window, GWL_STYLE, static_cast<int32_t>(changed));
    }
    // Changing the style does not redraw the caption, so this message makes the window draw it as
    // active, with the box in its new state.
    SendMessageA(window, WM_NCACTIVATE, 1, 0);
}

void InitMenuHook() {}

intptr_t PortFilterHook(intptr_t value) { return value; }

void PortNotifyHook() {}
