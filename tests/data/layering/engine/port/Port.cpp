#include "platform/toolbox/ToolboxHandles.h"
#include "tests/engine/port/Fixture.h"  // layering: violation
