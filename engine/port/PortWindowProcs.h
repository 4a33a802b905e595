// Window procedures of the port's window classes and the two hook
// procedures handed to the toolbox library.
//
// The procedures bridge Windows messages to the library's window manager
// (platform/toolbox/ToolboxWindowManager.h): most messages are handed to a
// library operation; the procedures themselves keep the clipboard chain,
// help and shell commands, dropped files, the background brush and the
// application's close and quit paths. Their process-wide values live in
// PortStartupState.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

inline constexpr uint32_t kPortMessageQuitToStart = 0x401;
inline constexpr uint32_t kPortMessageNothing = 0x402;

// WM_COMMAND ids the frame handles itself.
inline constexpr uint32_t kPortCommandAbout = 0x80;
inline constexpr uint32_t kPortCommandDocument = 0x81;
inline constexpr uint32_t kPortCommandHelpContents = 0x84;
inline constexpr uint32_t kPortCommandHelpOnHelp = 0x88;
inline constexpr uint32_t kPortCommandSecondDocument = 0x9C41;
inline constexpr uintptr_t kPortHelpContentsContext = 9550;
// The library's menu command that quits.
inline constexpr uint32_t kPortQuitMenuCommand = 0xFFFF;
// A window whose style has this bit is drawn active with the frame.
inline constexpr uint32_t kPortFloatingStyle = 0x100;
// Longest dropped-file name the library takes (it has 256-byte buffers).
inline constexpr int32_t kPortDroppedNameChars = 255;

// Procedure of "VizSdkWndClass" (the frame, and the plain client window).
LRESULT PortFrameWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);
// Shared procedure of the child classes.
LRESULT PortChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second, int32_t isMdiChild);
// Procedures of "VizSubWndClass" and "VizSubMDIWndClass".
LRESULT PortSubWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);
LRESULT PortMdiChildWindowProc(HWND window, uint32_t message, WPARAM first, LPARAM second);

// Hands the dropped files to the library: ToolboxBeginDrop, then each name
// to ToolboxOpenDroppedFile, then frees the drop. A name longer than
// kPortDroppedNameChars is skipped, never cut (a cut path names another
// file). A null drop only begins a drop; a drop without files reaches
// nothing in the library.
void HandleDroppedFiles(HWND window, HGLOBAL drop, int32_t fromChild);
// 1 when every child of the client window that has no owner agrees to end
// the session (WM_QUERYENDSESSION); 0 at the first refusal.
int32_t QueryCloseChildren();
// 1 when the command id is in the help-document table (its document, when
// not empty, is opened); 0 otherwise.
int32_t OpenHelpDocument(uint32_t commandId, HWND window);
// Looks the library's record of the window up; answers 1.
int32_t AnswerEndSession(HWND window);
// The library's update with the paint nesting counter raised around it.
intptr_t CallWithPaintNesting(WPARAM first, LPARAM second);
// Moves without a size or z-order change.
void MoveWindowNoSize(HWND window, int32_t x, int32_t y);
// Restores the library window's Windows window when it is maximized.
bool RestoreIfMaximized(void* libraryWindow);
// Adds or removes the maximize box, then redraws the frame.
void SetWindowMaximizeBox(void* libraryWindow, bool on);
// Called at WM_INITMENU; does nothing.
void InitMenuHook();

// The hooks of the start-up record: the first answers its argument, the
// second does nothing.
intptr_t PortFilterHook(intptr_t value);
void PortNotifyHook();
