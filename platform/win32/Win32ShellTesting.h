// Test controls of Win32Shell.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Shell.h"

// A recorded ShellExecuteA or WinHelpA call.
struct Win32ShellCall {
    std::string function;  // "ShellExecuteA" or "WinHelpA"
    HWND window = nullptr;
    std::string operation;  // ShellExecuteA
    std::string file;       // the document, or the help file
    int32_t show = 0;       // ShellExecuteA
    uint32_t command = 0;   // WinHelpA
    uintptr_t data = 0;     // WinHelpA
};
// The recorded calls, oldest first; the list is emptied.
WIN32_EXPORT std::vector<Win32ShellCall> Win32TakeShellCalls();
WIN32_EXPORT bool Win32AcceptsDroppedFiles(HWND window);
// A drop block holding names as a stand-alone start or the shell makes it.
WIN32_EXPORT HDROP Win32MakeDrop(const std::vector<std::string>& names);
