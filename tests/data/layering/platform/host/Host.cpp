#include "base/ProcessState.h"
#include "platform/win32/Win32File.h"
#include "platform/toolbox/ToolboxHandles.h"  // layering: violation
