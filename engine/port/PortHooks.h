// Entry points the port layer hands to the plug-in host and to the 3D
// file-format suite for the slots of their callback tables that have nothing
// to do.
#pragma once

// Takes one argument and does nothing.
void PortEmptyHook(void* argument);
