// Test controls of Win32Window.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Window.h"

// Test control and inspection.
struct Win32WindowFacts {
    std::string className;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    RECT rect;  // screen (top level) or parent client coordinates (child)
    HWND parent = nullptr;
    HMENU menu = nullptr;
    HINSTANCE instance = nullptr;
    void* parameter = nullptr;        // the creation parameter
    CLIENTCREATESTRUCT clientCreate;  // copied for "mdiclient" windows
    bool visible = false;
    bool iconic = false;
    int32_t lastShowCommand = -1;  // -1: never shown
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    WPARAM font = 0;
    bool fontRedraw = false;
    RECT update;  // the update rectangle (client coordinates)
    bool updateErase = false;
    uint32_t updateCalls = 0;
    HWND lastInsertAfter = nullptr;  // what the last SetWindowPos was given
    uint32_t lastPositionFlags = 0;
};

// Sizes above largest are refused; a negative value accepts every size.
WIN32_EXPORT void Win32SetMessageQueueLimit(int32_t largest);
// The size the queue was last given (0: never).
WIN32_EXPORT int32_t Win32MessageQueueSize();
// The next count class registrations fail.
WIN32_EXPORT void Win32FailClassRegistrations(uint32_t count);
// After the next succeeding creations, count window creations fail.
WIN32_EXPORT void Win32FailWindowCreations(uint32_t count, uint32_t succeeding = 0);
// The registered class of that name (ignoring ASCII case), or null.
WIN32_EXPORT const WNDCLASSA* Win32FindWindowClass(const char* name);
WIN32_EXPORT int32_t Win32WindowClassCount();
WIN32_EXPORT bool Win32GetWindowFacts(HWND window, Win32WindowFacts* facts);
// Live windows, the desktop not counted.
WIN32_EXPORT int32_t Win32WindowCount();
// The posted messages, oldest first; the list is emptied.
WIN32_EXPORT std::vector<Win32PostedMessage> Win32TakePostedMessages();
// A message that reached a default procedure.
struct Win32DefaultCall {
    const char* procedure = "";  // "DefWindowProcA", "DefFrameProcA" or "DefMDIChildProcA"
    HWND window = nullptr;
    uint32_t message = 0;
    WPARAM first = 0;
    LPARAM second = 0;
};
// The messages the default procedures received, oldest first; the list is
// emptied.
WIN32_EXPORT std::vector<Win32DefaultCall> Win32TakeDefaultCalls();
// Gives the window an owner (GetWindow GW_OWNER).
WIN32_EXPORT void Win32SetWindowOwner(HWND window, HWND owner);
// The period and procedure of a kept timer; false when there is none.
WIN32_EXPORT bool Win32FindTimer(HWND window, uintptr_t id, uint32_t* milliseconds, TIMERPROC* procedure);
// Fires a kept timer once: its procedure, or else WM_TIMER sent to its
// window. False when there is no such timer.
WIN32_EXPORT bool Win32FireTimer(HWND window, uintptr_t id);
