// Shell and help calls of the Windows stand-in.
//
// Provides: DragAcceptFiles, DragQueryFileA, DragFinish, ShellExecuteA,
// WinHelpA.
//
// A drop handle is a global block that starts with the dropped-files header
// (DROPFILES: offset of the names, the drop point, two flags) and holds the
// names, each NUL-terminated, the list closed by an empty name. Reading a
// drop never goes past the block. Wide-character drops are not kept by the
// stand-in: they count no files.
//
// ShellExecuteA and WinHelpA start nothing: they record their arguments for
// tests (Win32ShellTesting.h) and answer success (ShellExecuteA: a value
// above 32).
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Types.h"

using HDROP = HGLOBAL;

inline constexpr uint32_t kWin32DropFileCount = 0xFFFFFFFF;  // DragQueryFileA: ask for the count
inline constexpr uint32_t kWin32DropHeaderBytes = 20;
inline constexpr intptr_t kWin32ShellExecuteDone = 42;

inline constexpr uint32_t HELP_CONTEXT = 0x0001;
inline constexpr uint32_t HELP_QUIT = 0x0002;
inline constexpr uint32_t HELP_INDEX = 0x0003;
inline constexpr uint32_t HELP_HELPONHELP = 0x0004;

// Marks whether the window takes dropped files.
WIN32_EXPORT void DragAcceptFiles(HWND window, bool accept);
// With index kWin32DropFileCount: the number of names. Otherwise the length
// of name index (without its NUL) when buffer is null, else the characters
// copied into buffer (at most size - 1, terminated). 0 for a bad drop or
// index.
WIN32_EXPORT uint32_t DragQueryFileA(HDROP drop, uint32_t index, char* buffer, uint32_t size);
// Frees the drop's block.
WIN32_EXPORT void DragFinish(HDROP drop);
// Recorded, not performed: answers kWin32ShellExecuteDone.
WIN32_EXPORT HINSTANCE ShellExecuteA(HWND window, const char* operation, const char* file, const char* parameters,
                                     const char* folder, int32_t show);
// Recorded, not performed: answers true.
WIN32_EXPORT bool WinHelpA(HWND window, const char* helpFile, uint32_t command, uintptr_t data);
