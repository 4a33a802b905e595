#include "platform/host/HostProgram.h"

#include "base/ProcessState.h"
#include "platform/host/HostTesting.h"
#include "platform/win32/Win32Path.h"

bool HostSetDriveRoot(char letter, const char* hostFolder) { return Win32SetDriveRoot(letter, hostFolder); }

void HostResetStateForTesting() { ResetAllProcessState(); }
