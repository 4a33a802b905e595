#include "engine/math/Vec3.h"
#include "engine/port/PortMemoryTesting.h"
#include "tests/engine/port/Fixture.h"
#include "engine/fileio/Reader.h"  // layering: violation
