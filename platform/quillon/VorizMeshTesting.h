// Test controls of Voriz::VorizMesh.
#pragma once

#include "platform/host/HostExport.h"

// The next key operation of any vertex track fails (answers 0).
HOST_EXPORT void QuillonFailNextKey();
// Starts the sibling module's state afresh.
HOST_EXPORT void QuillonResetStateForTesting();
