// Window procedures of the port's window classes and the two hook
// procedures handed to the toolbox library.
//
// FIXME: the message handling that bridges Windows messages to the
// library's window manager (activation, sizing, commands and help, dropped
// files, clipboard chain messages, control colours) is not here yet. For
// now the procedures keep the frame's shutdown (WM_DESTROY) and the jump
// back to a stand-alone start (0x401), and pass every other message to the
// default procedures.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

inline constexpr uint32_t kPortMessageQuitToStart = 0x401;
inline constexpr uint32_t kPortMessageNothing = 0x402;

// Procedure of "VizSdkWndClass" (the frame, and the plain client window).
LRESULT PortFrameWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);
// Shared procedure of the child classes.
LRESULT PortChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild);
// Procedures of "VizSubWndClass" and "VizSubMDIWndClass".
LRESULT PortSubWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);
LRESULT PortMdiChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);

// The hooks of the start-up record: the first answers its argument, the
// second does nothing.
intptr_t PortFilterHook(intptr_t value);
void PortNotifyHook();
