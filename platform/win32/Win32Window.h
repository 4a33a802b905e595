// Window classes, windows and messages of the Windows stand-in, without a
// screen.
//
// Provides: SetMessageQueue, RegisterClassA, CreateWindowExA, DestroyWindow,
// IsWindow, ShowWindow, IsWindowVisible, IsIconic, GetClientRect,
// GetWindowRect, ClientToScreen, ScreenToClient, SetWindowPos,
// BringWindowToTop, SetActiveWindow, GetActiveWindow, SetForegroundWindow,
// GetForegroundWindow, GetDesktopWindow, FindWindowA, GetDlgItem, GetClassNameA,
// GetWindow, GetParent, GetWindowLongA, GetWindowLongPtrA, SetWindowLongA,
// SendMessageA, PostMessageA, PeekMessageA, DefWindowProcA, DefFrameProcA,
// DefMDIChildProcA, AdjustWindowRectEx, MoveWindow, EnableWindow,
// IsWindowEnabled, GetMenu, SetFocus, GetFocus, UpdateWindow, GetWindowTextA,
// GetWindowTextLengthA, SetWindowTextA, WindowFromPoint, SetTimer, KillTimer,
// ValidateRect, InvalidateRect.
//
// Windows are records: class, title, styles, rectangle, parent, menu or
// child id, visibility. Nothing is drawn. Messages sent to a window call its
// class's procedure at once; posted messages wait in the thread's queue,
// oldest first, where PeekMessageA finds them and tests read them (the
// stand-in runs no message loop). CreateWindowExA sends
// WM_CREATE (a procedure answer of -1 cancels the creation) and
// DestroyWindow sends WM_DESTROY to the window and then to its children.
// The default procedures do nothing and answer 0. WM_SETICON and WM_SETFONT
// sent to a window are kept in its record (before its procedure sees them).
// Each window keeps one update rectangle (the bounds of what is invalid);
// nothing paints it: UpdateWindow is only counted. Timers are kept and fire
// only when a test fires them.
//
// Coordinates: a top-level window's rectangle is in screen coordinates, a
// child's in its parent's client coordinates. The client area is the window
// less its frame: a thick frame (WS_THICKFRAME) takes SM_CXFRAME/SM_CYFRAME
// on each side, a thin one (WS_BORDER or WS_DLGFRAME without a thick frame)
// SM_CXBORDER/SM_CYBORDER, and a caption (WS_CAPTION) SM_CYCAPTION at the
// top. The predefined class "mdiclient" is always registered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUERYENDSESSION = 0x0011;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_SETICON = 0x0080;
inline constexpr uint32_t WM_SYSCOLORCHANGE = 0x0015;
inline constexpr uint32_t WM_WININICHANGE = 0x001A;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_CHILDACTIVATE = 0x0022;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_DRAWITEM = 0x002B;
inline constexpr uint32_t WM_MEASUREITEM = 0x002C;
inline constexpr uint32_t WM_NCCALCSIZE = 0x0083;
inline constexpr uint32_t WM_NCHITTEST = 0x0084;
inline constexpr uint32_t WM_NCPAINT = 0x0085;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_INITMENU = 0x0116;
inline constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
inline constexpr uint32_t WM_MENUSELECT = 0x011F;
inline constexpr uint32_t WM_ENTERIDLE = 0x0121;
inline constexpr uint32_t WM_CTLCOLORMSGBOX = 0x0132;
inline constexpr uint32_t WM_CTLCOLOREDIT = 0x0133;
inline constexpr uint32_t WM_CTLCOLORLISTBOX = 0x0134;
inline constexpr uint32_t WM_CTLCOLORBTN = 0x0135;
inline constexpr uint32_t WM_CTLCOLORDLG = 0x0136;
inline constexpr uint32_t WM_CTLCOLORSCROLLBAR = 0x0137;
inline constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_MDIACTIVATE = 0x0222;
inline constexpr uint32_t WM_DRAWCLIPBOARD = 0x0308;
inline constexpr uint32_t WM_QUERYNEWPALETTE = 0x030F;
inline constexpr uint32_t WM_PALETTECHANGED = 0x0311;

inline constexpr uint32_t SC_CLOSE = 0xF060;
inline constexpr uint32_t SC_RESTORE = 0xF120;
inline constexpr uint32_t SC_SCREENSAVE = 0xF140;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_KEYLAST = 0x0108;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_VSCROLL = 0x0115;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MOUSELAST = 0x0209;
inline constexpr uint32_t WM_DROPFILES = 0x0233;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr int32_t GWL_HINSTANCE = -6;
inline constexpr int32_t GWLP_HINSTANCE = -6;
inline constexpr int32_t GWL_STYLE = -16;
inline constexpr int32_t GWL_EXSTYLE = -20;
inline constexpr uint32_t GW_HWNDNEXT = 2;
inline constexpr uint32_t GW_OWNER = 4;
inline constexpr uint32_t GW_CHILD = 5;

inline constexpr uint32_t PM_NOREMOVE = 0x0000;
inline constexpr uint32_t PM_REMOVE = 0x0001;

inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

inline constexpr uint32_t CS_OWNDC = 0x0020;
inline constexpr uint32_t CS_SAVEBITS = 0x0800;

inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOWNORMAL = 1;
inline constexpr int32_t SW_SHOWMINIMIZED = 2;
inline constexpr int32_t SW_SHOWMAXIMIZED = 3;
inline constexpr int32_t SW_SHOWNOACTIVATE = 4;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_MINIMIZE = 6;
inline constexpr int32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr int32_t SW_SHOWNA = 8;
inline constexpr int32_t SW_RESTORE = 9;

inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(intptr_t{-1});
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(intptr_t{-2});

inline constexpr WPARAM ICON_SMALL = 0;
inline constexpr WPARAM ICON_BIG = 1;
inline constexpr uint32_t HTCAPTION = 2;

using TIMERPROC = void (*)(HWND window, uint32_t message, uintptr_t id, uint32_t time);

inline constexpr char kMdiClientClass[] = "mdiclient";
inline constexpr int32_t kWin32ClassNameChars = 255;

struct WNDCLASSA {
    uint32_t style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int32_t cbClsExtra = 0;
    int32_t cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
};

// What WM_CREATE carries (its second argument points to it).
struct CREATESTRUCTA {
    void* lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int32_t cy = 0;
    int32_t cx = 0;
    int32_t y = 0;
    int32_t x = 0;
    uint32_t style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    uint32_t dwExStyle = 0;
};

// The creation parameter of an "mdiclient" window.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu = nullptr;
    uint32_t idFirstChild = 0;
};

// Asks for a message queue of size messages: false when the size is refused
// (below 1, or above the test's limit).
WIN32_EXPORT bool SetMessageQueue(int32_t size);

// Registers a class (its texts are copied): its atom, or 0 when the class
// is already registered, the record is incomplete or a test makes it fail.
WIN32_EXPORT ATOM RegisterClassA(const WNDCLASSA* windowClass);

// Creates a window of a registered class. A child (WS_CHILD) needs a live
// parent; menu is then its id. Null when the class is unknown, the parent is
// not a window, a test makes it fail or WM_CREATE answers -1.
WIN32_EXPORT HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style,
                                  int32_t x, int32_t y, int32_t width, int32_t height, HWND parent, HMENU menu,
                                  HINSTANCE instance, void* parameter);
// Sends WM_DESTROY to the window, then destroys its children the same way,
// then forgets them all. False for a non-window and for the desktop.
WIN32_EXPORT bool DestroyWindow(HWND window);
WIN32_EXPORT bool IsWindow(HWND window);
// Applies the show command; answers whether the window was visible before.
WIN32_EXPORT bool ShowWindow(HWND window, int32_t command);
WIN32_EXPORT bool IsWindowVisible(HWND window);
WIN32_EXPORT bool IsIconic(HWND window);
WIN32_EXPORT bool GetClientRect(HWND window, RECT* rect);
// The outer rectangle in screen coordinates.
WIN32_EXPORT bool GetWindowRect(HWND window, RECT* rect);
WIN32_EXPORT bool ClientToScreen(HWND window, POINT* point);
WIN32_EXPORT bool ScreenToClient(HWND window, POINT* point);
// Moves and sizes (unless SWP_NOMOVE / SWP_NOSIZE) and shows or hides.
// The z-order is not kept (tests read what the last call was given).
WIN32_EXPORT bool SetWindowPos(HWND window, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t flags);
WIN32_EXPORT bool BringWindowToTop(HWND window);
// The previously active window.
WIN32_EXPORT HWND SetActiveWindow(HWND window);
WIN32_EXPORT HWND GetActiveWindow();
WIN32_EXPORT bool SetForegroundWindow(HWND window);
WIN32_EXPORT HWND GetForegroundWindow();
// The desktop: a window as large as the screen that cannot be destroyed.
WIN32_EXPORT HWND GetDesktopWindow();
// The first top-level window whose class (ignoring ASCII case) and title
// match; a null class or title matches any.
WIN32_EXPORT HWND FindWindowA(const char* className, const char* windowName);
// The child of dialog (a direct child, not a grandchild) whose id is id, the
// first made when several share it; null when there is none or dialog is not
// a window.
WIN32_EXPORT HWND GetDlgItem(HWND dialog, int32_t id);
// Copies the window's class name (at most size - 1 characters, terminated)
// and answers its length; 0 for a non-window, a null buffer or size below 1.
WIN32_EXPORT int32_t GetClassNameA(HWND window, char* name, int32_t size);
// The parent of a child, the owner of a top-level window; null for none.
WIN32_EXPORT HWND GetParent(HWND window);
// GW_CHILD: the window's first child (of the desktop: the first top-level
// window); GW_HWNDNEXT: the next sibling in creation order; GW_OWNER: the owner (a top-level
// window's parent, or the owner a test gave). Null when there is none.
WIN32_EXPORT HWND GetWindow(HWND window, uint32_t relation);
// GWL_STYLE, GWL_EXSTYLE or GWL_HINSTANCE (the low 32 bits of the
// instance: the whole handle in a 32-bit process); 0 for other indexes and
// non-windows. Setting (styles only) answers the previous value.
WIN32_EXPORT int32_t GetWindowLongA(HWND window, int32_t index);
// As GetWindowLongA, with the whole instance handle for GWLP_HINSTANCE.
WIN32_EXPORT intptr_t GetWindowLongPtrA(HWND window, int32_t index);
WIN32_EXPORT int32_t SetWindowLongA(HWND window, int32_t index, int32_t value);
// Calls the window's procedure; 0 for a non-window.
WIN32_EXPORT LRESULT SendMessageA(HWND window, uint32_t message, WPARAM first, LPARAM second);
// Queues the message (null window: a message to the thread); false for a
// window that does not exist.
WIN32_EXPORT bool PostMessageA(HWND window, uint32_t message, WPARAM first, LPARAM second);
// The message record of the thread's queue.
struct MSG {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
    POINT pt;
};
// Finds the oldest waiting message whose number lies in first..last (both 0:
// any) and whose window is window (null: any), copies it to message and,
// with PM_REMOVE, takes it off the queue. False when none waits.
WIN32_EXPORT bool PeekMessageA(MSG* message, HWND window, uint32_t first, uint32_t last, uint32_t flags);
// The default procedures do nothing and answer 0; tests read which messages
// reached them (Win32TakeDefaultCalls).
WIN32_EXPORT LRESULT DefWindowProcA(HWND window, uint32_t message, WPARAM first, LPARAM second);
WIN32_EXPORT LRESULT DefFrameProcA(HWND window, HWND client, uint32_t message, WPARAM first, LPARAM second);
WIN32_EXPORT LRESULT DefMDIChildProcA(HWND window, uint32_t message, WPARAM first, LPARAM second);

// Widens rect (a client rectangle) by the frame that a window of that style
// has (the rule above) and, with menu, by a menu bar (SM_CYMENU) at the
// top; the extended style adds nothing. False for null.
WIN32_EXPORT bool AdjustWindowRectEx(RECT* rect, uint32_t style, bool menu, uint32_t exStyle);
// Moves and sizes the window (the outer rectangle, in its parent's client
// coordinates for a child); with repaint its whole client area becomes
// invalid and is to be erased.
WIN32_EXPORT bool MoveWindow(HWND window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
// Clears or sets WS_DISABLED; answers whether the window was disabled.
WIN32_EXPORT bool EnableWindow(HWND window, bool enable);
WIN32_EXPORT bool IsWindowEnabled(HWND window);
// The menu of a top-level window; null for a child (its menu is its id) and
// for a non-window.
WIN32_EXPORT HMENU GetMenu(HWND window);
// Gives the window the keyboard focus (null: nobody) and answers the
// previous focus; a non-window changes nothing and answers null.
WIN32_EXPORT HWND SetFocus(HWND window);
WIN32_EXPORT HWND GetFocus();
// Counted (Win32WindowFacts); nothing is painted. False for a non-window.
WIN32_EXPORT bool UpdateWindow(HWND window);
// Copies at most size - 1 characters of the title and a NUL; answers the
// number copied (0 for a non-window, a null buffer or size below 1).
WIN32_EXPORT int32_t GetWindowTextA(HWND window, char* text, int32_t size);
WIN32_EXPORT int32_t GetWindowTextLengthA(HWND window);
// Null text sets the empty title. False for a non-window.
WIN32_EXPORT bool SetWindowTextA(HWND window, const char* text);
// The visible top-level window made last whose outer rectangle holds the
// point (right and bottom edges excluded); null when there is none.
WIN32_EXPORT HWND WindowFromPoint(POINT point);
// Keeps a timer (a window's timer of the same id is replaced) and answers
// its id: id for a window, a new non-zero id without one; 0 for a
// non-window. The timer never fires by itself (Win32FireTimer).
WIN32_EXPORT uintptr_t SetTimer(HWND window, uintptr_t id, uint32_t milliseconds, TIMERPROC procedure);
// False when there is no such timer.
WIN32_EXPORT bool KillTimer(HWND window, uintptr_t id);
// Takes rect (client coordinates; null: the whole client area) out of the
// update rectangle, which keeps the bounds of what remains. False for a
// non-window.
WIN32_EXPORT bool ValidateRect(HWND window, const RECT* rect);
// Adds rect (null: the whole client area) to the update rectangle (their
// bounds); erase marks the background to be erased. False for a non-window.
WIN32_EXPORT bool InvalidateRect(HWND window, const RECT* rect, bool erase);

// A message posted to a window.
struct Win32PostedMessage {
    HWND window = nullptr;
    uint32_t message = 0;
    WPARAM first = 0;
    LPARAM second = 0;
};
