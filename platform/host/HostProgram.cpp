#include "platform/host/HostProgram.h"

#include "base/ProcessState.h"
#include "platform/host/HostState.h"
#include "platform/host/HostTesting.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32Window.h"

bool HostSetDriveRoot(char letter, const char* hostFolder) { return Win32SetDriveRoot(letter, hostFolder); }

// Replaces the whole list; an empty one leaves no folders to search.
void HostSetSearchFolders(const std::vector<std::string>& folders) { TheHostState().searchFolders = folders; }

bool HostMapPath(const char* winPath, std::string* hostPath) { return Win32MapPath(winPath, hostPath); }

void HostResetStateForTesting() { ResetAllProcessState(); }

bool HostIsWindowForTesting(HWND window) { return IsWindow(window); }

size_t HostGlobalSizeForTesting(HGLOBAL block) { return GlobalSize(block); }
