#include "engine/fileio/Reader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/engine/port/Fixture.h"  // layering: violation
