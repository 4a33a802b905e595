#include "engine/port/DynArray.h"
#include "tests/engine/math/MathSupport.h"  // layering: violation
