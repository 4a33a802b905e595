// layering: violation (tests of a folder outside the graph)
#include "engine/port/DynArray.h"
