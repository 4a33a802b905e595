/*
 * Defines a do-nothing callback that never reads its argument.
 */
#include "engine/port/PortHooks.h"

void PortEmptyHook(void*) {}
