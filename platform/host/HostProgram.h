// Set-up calls for the host program that loads modules.
//
// The host library reaches files through its own Windows stand-in, whose
// drive mapping the host program sets here (see Win32SetDriveRoot).
#pragma once

#include "platform/host/HostExport.h"

// Maps drive letter to an absolute host folder (null: the default root);
// false for a letter outside A to Z or a folder that is not absolute.
HOST_EXPORT bool HostSetDriveRoot(char letter, const char* hostFolder);
