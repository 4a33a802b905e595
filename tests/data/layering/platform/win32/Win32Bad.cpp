#include "platform/crt/SplitPath.h"
#include "engine/port/DynArray.h"  // layering: violation
