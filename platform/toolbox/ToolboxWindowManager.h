// The emulated window manager of the toolbox library, as the port's window
// procedures reach it: each call hands over a Windows message or an event of
// the port's windows.
//
// The headless library keeps no windows of its own: every call here is a
// recording fake that records its name and arguments and answers the value
// a test set for that name (ToolboxWindowManagerTesting.h), 0 by default.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Types.h"

intptr_t ToolboxMouseMessage(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxKeyMessage(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxOwnerDrawFrame(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxOwnerDrawChild(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxNonClientMessage(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxMenuSelect(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxEnterIdle(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxWindowGeometryMessage(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxActivateMessage(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxChildCommand(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxChildColor(HWND window, uint32_t message, WPARAM first, LPARAM second);
intptr_t ToolboxMenuCommand(uint32_t command);
intptr_t ToolboxSystemCommand(int32_t fromFrame, HWND window, uint32_t command);
intptr_t ToolboxPaintWindow(HWND window);
intptr_t ToolboxWantsWhiteBackground(HWND window);
intptr_t ToolboxMinMaxInfo(HWND window, LPARAM info);
intptr_t ToolboxInitMenu(WPARAM menu);
intptr_t ToolboxInitChildMenu(HWND window, WPARAM menu);
intptr_t ToolboxActivateApp(int32_t active);
intptr_t ToolboxSetQuitting(int32_t quitting);
intptr_t ToolboxAfterQuitQuery();
intptr_t ToolboxColorsChanged();
intptr_t ToolboxSettingsChanged(LPARAM section);
intptr_t ToolboxClipboardChanged();
intptr_t ToolboxQueryPalette(HWND window);
intptr_t ToolboxPaletteChanged(HWND window, WPARAM changer);
intptr_t ToolboxResizeWindow(void* window, int32_t x, int32_t y, int32_t width, int32_t height);
// The library's update of its windows.
intptr_t ToolboxUpdateWindows(WPARAM first, LPARAM second);
// The library's record of a port window (null when it keeps none).
intptr_t ToolboxFindWindowRecord(HWND window);
// The Windows handle of a library window.
HWND ToolboxWindowHandle(void* window);
intptr_t ToolboxBeginDrop();
// Opens a dropped file: four zero words and a zero flag, the name, and a
// work buffer of 256 bytes.
intptr_t ToolboxOpenDroppedFile(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, const char* name,
                                char* work);
