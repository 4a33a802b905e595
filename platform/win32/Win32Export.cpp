#include "platform/win32/Win32Export.h"

void Win32ResetProcessState() { ResetAllProcessState(); }
