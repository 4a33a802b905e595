// Window utilities of the port layer: coordinate conversion between a
// window's client area, its outer rectangle and the screen; moving, sizing
// and centring windows; their state, texts and timers.
//
// Coordinate systems: screen; client (origin at the top-left corner of the
// window's client area); window (origin at the top-left corner of its outer
// rectangle). Point operations change the point in place; rectangle
// operations convert both corners and then normalise (left <= right,
// top <= bottom).
//
// Every operation answers false (or null) and calls nothing when a window
// or pointer argument is null.
#pragma once

#include <cstdint>

#include "engine/port/PortRect.h"
#include "platform/win32/Win32Window.h"

bool ClientPointToScreen(HWND window, PortPoint* point);
bool ClientRectToScreen(HWND window, PortRect* rect);
bool ScreenPointToClient(HWND window, PortPoint* point);
bool ScreenRectToClient(HWND window, PortRect* rect);
bool WindowPointToScreen(HWND window, PortPoint* point);
bool WindowRectToScreen(HWND window, PortRect* rect);
bool ScreenPointToWindow(HWND window, PortPoint* point);
bool ScreenRectToWindow(HWND window, PortRect* rect);
bool WindowPointToClient(HWND window, PortPoint* point);
bool ClientPointToWindow(HWND window, PortPoint* point);
bool ClientRectToWindow(HWND window, PortRect* rect);

// whole: the outer rectangle in the window's client coordinates; otherwise
// the client rectangle.
bool GetWindowBounds(HWND window, bool whole, PortRect* rect);
// Moves the outer top-left corner to the point, keeping the size; repaints.
bool MoveWindowTo(HWND window, const PortPoint* point);
// Moves the outer rectangle to rect; repaints.
bool SetWindowRect(HWND window, const PortRect* rect);
// Keeps the outer top-left corner and gives the client area width x height:
// the outer size adds the frame of the window's style, extended style and
// menu (AdjustWindowRectEx). Repaints.
bool SetWindowClientSize(HWND window, int32_t width, int32_t height);
// Keeps the size and centres the window over other (null: the screen), each
// halving truncated; coordinates wrap at 32 bits.
bool CenterWindow(HWND window, HWND other);
// The frame around the client area, in screen coordinates: client.left -
// outer.left, client.top - outer.top, outer.right - client.right,
// outer.bottom - client.bottom.
bool GetWindowFrameInsets(HWND window, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// With the primary mouse button down, starts the caption drag
// (DefWindowProcA WM_NCLBUTTONDOWN, HTCAPTION, the point, else the cursor,
// packed x low and y high in 16 bits each); then rect, when given,
// receives the client rectangle in screen coordinates. True for any window.
bool BeginWindowDrag(HWND window, const PortPoint* point, PortRect* rect);
bool ValidateClientArea(HWND window);
bool ValidatePortRect(HWND window, const PortRect* rect);
// Invalidates rect with erasing.
bool InvalidatePortRect(HWND window, const PortRect* rect);

// ShowWindow with 5, 0, 3, 6 and 9.
bool ShowPortWindow(HWND window);
bool HidePortWindow(HWND window);
bool MaximizePortWindow(HWND window);
bool MinimizePortWindow(HWND window);
bool RestorePortWindow(HWND window);
bool IsPortWindowVisible(HWND window);
bool IsPortWindowEnabled(HWND window);
bool IsPortWindow(HWND window);
bool EnablePortWindow(HWND window);
bool DisablePortWindow(HWND window);
bool FocusPortWindow(HWND window);
bool BringPortWindowToFront(HWND window);
bool UpdatePortWindow(HWND window);
// SetWindowPos behind HWND_TOPMOST or HWND_NOTOPMOST, no size, no move, show.
bool SetWindowTopmost(HWND window);
bool ClearWindowTopmost(HWND window);
// WM_SETICON with the big icon, then the small one; false for a null icon.
bool SetPortWindowIcon(HWND window, HICON icon);
// WM_SETFONT with redraw; false for a null font.
bool SetPortWindowFont(HWND window, void* font);
HINSTANCE GetWindowInstance(HWND window);
// The window at a screen point; null for a null point.
HWND PortWindowFromPoint(const PortPoint* point);
// Always false.
bool PortWindowStubQuery();

// Reads at most the smaller of the text's length and length characters and
// a NUL (the buffer holds length + 1 bytes). When nothing was read the
// buffer becomes empty and the answer is false.
bool GetPortWindowText(HWND window, char* buffer, int32_t length);
// The platform accepted the text.
bool SetPortWindowText(HWND window, const char* text);
// Copies at most 255 characters of from's text to to; false when nothing
// was read.
inline constexpr int32_t kCopyWindowTextChars = 255;
bool CopyWindowText(HWND from, HWND to);

// The platform gave a timer id.
bool SetPortTimer(HWND window, uintptr_t id, uint32_t milliseconds, TIMERPROC procedure);
bool KillPortTimer(HWND window, uintptr_t id);
