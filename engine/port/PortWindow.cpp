/*
 * Wraps Win32 window calls in null-checked functions that answer with a bool. The conversions rest
 * on three primitives, client to screen, screen to client and the offset by the outer corner; the
 * mixed ones go through screen coordinates, and the rectangle versions pass a point conversion to
 * ConvertRect. Moving and sizing end in MoveOuter, which takes a width and height, so the callers
 * derive these from rectangles in 64-bit arithmetic and wrap the result to 32 bits.
 */
#include "engine/port/PortWindow.h"

#include <cstring>

#include "engine/port/PortInput.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Screen.h"

namespace {

constexpr int32_t kShow = 5, kHide = 0, kMaximize = 3, kMinimize = 6, kRestore = 9;
constexpr uint32_t kTopmostFlags = 0x43;  // no size, no move, show
constexpr int32_t kPrimaryButton = 0;

POINT ToPoint(const PortPoint& p) { return POINT{p.x, p.y}; }
PortPoint FromPoint(const POINT& p) { return PortPoint{p.x, p.y}; }
PortRect FromRect(const RECT& r) { return PortRect{r.left, r.top, r.right, r.bottom}; }

// The step through uint32_t keeps the low 32 bits, so a sum past the range wraps: 2147483648
// becomes -2147483648.
int32_t WrapCoordinate(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

using PointConversion = bool (*)(HWND, PortPoint*);

// Converts both corners with convert, then normalises.
bool ConvertRect(HWND window, PortRect* rect, PointConversion convert) {
    if (!window || !rect) return false;
    // Both corners are converted as copies, so rect keeps its old value when either conversion
    // fails.
    PortPoint topLeft{rect->left, rect->top};
    PortPoint bottomRight{rect->right, rect->bottom};
    if (!convert(window, &topLeft) || !convert(window, &bottomRight)) return false;
    *rect = PortRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    rect->Normalize();
    return true;
}

// Adds sign x the outer top-left corner of the window (screen coordinates).
bool OffsetByOuterCorner(HWND window, PortPoint* point, int32_t sign) {
    // With the outer corner at (100, 50) and sign 1, window point (10, 5) becomes screen point
    // (110, 55); sign -1 leads back.
    RECT outer;
    if (!window || !point || !GetWindowRect(window, &outer)) return false;
    point->x = WrapCoordinate(int64_t{point->x} + int64_t{sign} * outer.left);
    point->y = WrapCoordinate(int64_t{point->y} + int64_t{sign} * outer.top);
    return true;
}

// Does not test window itself, so callers must have done so. GetClientRect answers with an origin
// of (0, 0), which is why the second step is needed to find the place on screen.
bool ClientRectOnScreen(HWND window, PortRect* rect) {
    RECT client;
    if (!GetClientRect(window, &client)) return false;
    *rect = FromRect(client);
    return ClientRectToScreen(window, rect);
}

// MoveWindow reads x and y as screen coordinates for a top-level window and as coordinates of the
// parent's client area for a child.
bool MoveOuter(HWND window, int32_t x, int32_t y, int32_t width, int32_t height) {
    return MoveWindow(window, x, y, width, height, true);
}

bool Show(HWND window, int32_t command) {
    if (!window) return false;
    // ShowWindow answers whether the window was visible before, not whether the call worked, so
    // its result is not passed on.
    ShowWindow(window, command);
    return true;
}

// Masking x keeps the sign bits of a negative value out of the y half: (-1, 2) packs to
// 0x0002FFFF.
LPARAM PackPoint(const PortPoint& p) {
    return static_cast<LPARAM>((static_cast<uint32_t>(p.y) & 0xFFFF) << 16 | (static_cast<uint32_t>(p.x) & 0xFFFF));
}

}  // namespace

bool ClientPointToScreen(HWND window, PortPoint* point) {
    if (!window || !point) return false;
    POINT p = ToPoint(*point);
    if (!ClientToScreen(window, &p)) return false;
    *point = FromPoint(p);
    return true;
}

bool ScreenPointToClient(HWND window, PortPoint* point) {
    if (!window || !point) return false;
    POINT p = ToPoint(*point);
    if (!ScreenToClient(window, &p)) return false;
    *point = FromPoint(p);
    return true;
}

bool WindowPointToScreen(HWND window, PortPoint* point) { return OffsetByOuterCorner(window, point, 1); }
bool ScreenPointToWindow(HWND window, PortPoint* point) { return OffsetByOuterCorner(window, point, -1); }

// The two steps change the same point, so when the second one fails the point is left in screen
// coordinates.
bool WindowPointToClient(HWND window, PortPoint* point) {
    return WindowPointToScreen(window, point) && ScreenPointToClient(window, point);
}

bool ClientPointToWindow(HWND window, PortPoint* point) {
    return ClientPointToScreen(window, point) && ScreenPointToWindow(window, point);
}

bool ClientRectToScreen(HWND window, PortRect* rect) { return ConvertRect(window, rect, ClientPointToScreen); }
bool ScreenRectToClient(HWND window, PortRect* rect) { return ConvertRect(window, rect, ScreenPointToClient); }
bool WindowRectToScreen(HWND window, PortRect* rect) { return ConvertRect(window, rect, WindowPointToScreen); }
bool ScreenRectToWindow(HWND window, PortRect* rect) { return ConvertRect(window, rect, ScreenPointToWindow); }
bool ClientRectToWindow(HWND window, PortRect* rect) { return ConvertRect(window, rect, ClientPointToWindow); }

bool GetWindowBounds(HWND window, bool whole, PortRect* rect) {
    if (!window || !rect) return false;
    RECT r;
    if (!whole) {
        if (!GetClientRect(window, &r)) return false;
        *rect = FromRect(r);
        return true;
    }
    if (!GetWindowRect(window, &r)) return false;
    // The frame lies outside the client origin, so left and top are usually negative: a border of
    // 8 and a caption of 31 give -8 and -31. The local copy keeps rect unchanged on failure.
    PortRect outer = FromRect(r);
    if (!ScreenRectToClient(window, &outer)) return false;
    *rect = outer;
    return true;
}

bool MoveWindowTo(HWND window, const PortPoint* point) {
    RECT outer;
    // MoveWindow sets position and size together, so the present size has to be read first to be
    // kept.
    if (!window || !point || !GetWindowRect(window, &outer)) return false;
    return MoveOuter(window, point->x, point->y, WrapCoordinate(int64_t{outer.right} - outer.left),
                     WrapCoordinate(int64_t{outer.bottom} - outer.top));
}

bool SetWindowRect(HWND window, const PortRect* rect) {
    if (!window || !rect) return false;
    return MoveOuter(window, rect->left, rect->top, WrapCoordinate(int64_t{rect->right} - rect->left),
                     WrapCoordinate(int64_t{rect->bottom} - rect->top));
}

bool SetWindowClientSize(HWND window, int32_t width, int32_t height) {
    RECT outer;
    if (!window || !GetWindowRect(window, &outer)) return false;
    // AdjustWindowRectEx grows the rectangle outwards, so left and top turn negative and the size
    // must be taken as a difference. For 640 x 480 with borders of 8 and a caption of 31 it gives
    // (-8, -31, 648, 488), an outer size of 656 x 519.
    RECT wanted{0, 0, width, height};
    const auto style = static_cast<uint32_t>(GetWindowLongA(window, GWL_STYLE));
    const auto exStyle = static_cast<uint32_t>(GetWindowLongA(window, GWL_EXSTYLE));
    if (!AdjustWindowRectEx(&wanted, style, GetMenu(window) != nullptr, exStyle)) return false;
    return MoveOuter(window, outer.left, outer.top, WrapCoordinate(int64_t{wanted.right} - wanted.left),
                     WrapCoordinate(int64_t{wanted.bottom} - wanted.top));
}

bool CenterWindow(HWND window, HWND other) {
    RECT outer;
    if (!window || !GetWindowRect(window, &outer)) return false;
    // SM_CXSCREEN and SM_CYSCREEN measure the primary monitor, whose top-left corner is the screen
    // origin.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (other && !GetWindowRect(other, &over)) return false;
    const int64_t width = int64_t{outer.right} - outer.left;
    const int64_t height = int64_t{outer.bottom} - outer.top;
    // Each half is truncated by itself: a window 801 wide on a screen 1920 wide lands at 960 - 400
    // = 560.
    const int64_t x = over.left + (int64_t{over.right} - over.left) / 2 - width / 2;
    const int64_t y = over.top + (int64_t{over.bottom} - over.top) / 2 - height / 2;
    return MoveOuter(window, WrapCoordinate(x), WrapCoordinate(y), WrapCoordinate(width), WrapCoordinate(height));
}

bool GetWindowFrameInsets(HWND window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    if (!window || !left || !top || !right || !bottom) return false;
    RECT outer;
    PortRect client;
    // Both rectangles must be in screen coordinates to be subtracted, and the outputs are written
    // only when both are known. A menu bar lies outside the client area and so counts towards top.
    if (!GetWindowRect(window, &outer) || !ClientRectOnScreen(window, &client)) return false;
    *left = WrapCoordinate(int64_t{client.left} - outer.left);
    *top = WrapCoordinate(int64_t{client.top} - outer.top);
    *right = WrapCoordinate(int64_t{outer.right} - client.right);
    *bottom = WrapCoordinate(int64_t{outer.bottom} - client.bottom);
    return true;
}

bool BeginWindowDrag(HWND window, const PortPoint* point, PortRect* rect) {
    if (!window) return false;
    if (IsMouseButtonDown(kPrimaryButton)) {
        PortPoint at;
        if (point) {
            at = *point;
        } else {
            POINT cursor;
            GetCursorPos(&cursor);
            at = FromPoint(cursor);
        }
        // The default handling of a caption press runs its own move loop and returns when the drag
        // is over. The rectangle is therefore read after it, to report where the window ended up.
        DefWindowProcA(window, WM_NCLBUTTONDOWN, HTCAPTION, PackPoint(at));
    }
    if (rect) ClientRectOnScreen(window, rect);
    return true;
}

// The null test matters beyond the answer: ValidateRect takes a null window as a request to redraw
// all windows. The null rectangle stands for the whole client area.
bool ValidateClientArea(HWND window) { return window && ValidateRect(window, nullptr); }

bool ValidatePortRect(HWND window, const PortRect* rect) {
    if (!window || !rect) return false;
    const RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return ValidateRect(window, &r);
}

bool InvalidatePortRect(HWND window, const PortRect* rect) {
    if (!window || !rect) return false;
    const RECT r{rect->left, rect->top, rect->right, rect->bottom};
    return InvalidateRect(window, &r, true);
}

bool ShowPortWindow(HWND window) { return Show(window, kShow); }
bool HidePortWindow(HWND window) { return Show(window, kHide); }
bool MaximizePortWindow(HWND window) { return Show(window, kMaximize); }
bool MinimizePortWindow(HWND window) { return Show(window, kMinimize); }
bool RestorePortWindow(HWND window) { return Show(window, kRestore); }
bool IsPortWindowVisible(HWND window) { return window && IsWindowVisible(window); }
bool IsPortWindowEnabled(HWND window) { return window && IsWindowEnabled(window); }
bool IsPortWindow(HWND window) { return window && IsWindow(window); }

bool EnablePortWindow(HWND window) {
    if (!window) return false;
    // EnableWindow reports the earlier state instead of success, so its answer is dropped.
    EnableWindow(window, true);
    return true;
}

bool DisablePortWindow(HWND window) {
    if (!window) return false;
    EnableWindow(window, false);
    return true;
}

bool FocusPortWindow(HWND window) {
    if (!window) return false;
    SetFocus(window);
    return true;
}

// Windows may refuse the foreground to a process that does not hold it, and the answer is then
// false.
bool BringPortWindowToFront(HWND window) { return window && SetForegroundWindow(window); }
bool UpdatePortWindow(HWND window) { return window && UpdateWindow(window); }

bool SetWindowTopmost(HWND window) {
    // The zero position and size are ignored because of the flags, but the show flag also makes a
    // hidden window visible.
    return window && SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, kTopmostFlags);
}

bool ClearWindowTopmost(HWND window) {
    return window && SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, kTopmostFlags);
}

bool SetPortWindowIcon(HWND window, HICON icon) {
    if (!window || !icon) return false;
    // The window only refers to the icon and does not own it, so the caller must keep it alive
    // while it is in use. The same holds for the font below.
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    return true;
}

bool SetPortWindowFont(HWND window, void* font) {
    if (!window || !font) return false;
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    return true;
}

HINSTANCE GetWindowInstance(HWND window) {
    if (!window) return nullptr;
    return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
}

HWND PortWindowFromPoint(const PortPoint* point) { return point ? WindowFromPoint(ToPoint(*point)) : nullptr; }

bool PortWindowStubQuery() { return false; }

bool GetPortWindowText(HWND window, char* buffer, int32_t length) {
    if (!window || !buffer) return false;
    int32_t read = 0;
    // GetWindowTextA counts the NUL in its limit, hence length + 1; at INT32_MAX that sum would
    // overflow, so the limit stays as it is.
    if (length > 0) read = GetWindowTextA(window, buffer, length == INT32_MAX ? length : length + 1);
    if (read <= 0) {
        // Reached also for a window whose text is empty and for a length of 0 or less, so the
        // buffer needs at least one byte in every case.
        buffer[0] = '\0';
        return false;
    }
    return true;
}

bool SetPortWindowText(HWND window, const char* text) { return window && SetWindowTextA(window, text); }

bool CopyWindowText(HWND from, HWND to) {
    if (!from || !to) return false;
    char text[kCopyWindowTextChars + 1];
    // An empty text counts as nothing read, so a window without text leaves the target's text as
    // it was.
    if (!GetPortWindowText(from, text, kCopyWindowTextChars)) return false;
    return SetWindowTextA(to, text);
}

bool SetPortTimer(HWND window, uintptr_t id, uint32_t milliseconds, TIMERPROC procedure) {
    // Setting an id that the window already uses replaces that timer. With a null procedure the
    // window receives WM_TIMER instead.
    return window && SetTimer(window, id, milliseconds, procedure) != 0;
}

bool KillPortTimer(HWND window, uintptr_t id) { return window && KillTimer(window, id); }
