// Set-up calls for the host program that loads modules.
//
// The host library reaches files through its own Windows stand-in, whose
// drive mapping the host program sets here (see Win32SetDriveRoot).
#pragma once

#include <string>
#include <vector>

#include "platform/host/HostExport.h"

// Maps drive letter to an absolute host folder (null: the default root);
// false for a letter outside A to Z or a folder that is not absolute.
HOST_EXPORT bool HostSetDriveRoot(char letter, const char* hostFolder);

// The Windows folders, in order, where GFile::redirect looks for a file that
// is not where its path says (the host's search path for moved files).
HOST_EXPORT void HostSetSearchFolders(const std::vector<std::string>& folders);

// --- Path mapping for host programs (HostProgram.cpp) ---
// The host path of a Windows path through the host library's mapping (the
// one GFile::exists uses): absolute, '/'-separated, each existing component
// in the letter case found on disk. False when the path cannot be mapped.
HOST_EXPORT bool HostMapPath(const char* winPath, std::string* hostPath);
