#include "engine/port/DynArray.h"
