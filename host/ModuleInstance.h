// The module's instance handle, kept by the module entry. Every string,
// dialog and class registration of the module is looked up with it; the
// class registrations hold the variable's address and read it when needed,
// so they do not depend on the order of the entry and static construction.
#pragma once

#include "platform/win32/Win32Module.h"

// The one handle of the loaded module (a process has the module once).
extern HINSTANCE gVorizModuleInstance;

HINSTANCE VorizModuleInstance();
