// layering: violation (a folder outside the graph)
#include "engine/port/DynArray.h"
