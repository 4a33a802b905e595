#include "engine/port/PortState.h"
#include "engine/math/Vec3.h"  // layering: violation
