// Test controls of the host library.
#pragma once

#include "platform/host/HostExport.h"

// Starts the host library's state afresh: no user interface, an empty
// profile, input scale 1, movie frame 0, default drive roots. Registered
// classes and loaded modules stay.
HOST_EXPORT void HostResetStateForTesting();
