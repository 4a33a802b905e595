// Test controls of Voriz::VorizMesh.
#pragma once

#include <string>

#include "platform/host/HostExport.h"

// The next key operation of any vertex track fails (answers 0).
HOST_EXPORT void QuillonFailNextKey();
// Starts (true) or stops recording the operations of every vertex track;
// either way the record is emptied.
HOST_EXPORT void QuillonRecordTrackCalls(bool record);
// The operations recorded, in order, parted by blanks: "prepare", "first F"
// and "key F" (refused ones too).
HOST_EXPORT std::string QuillonTrackCalls();
// Starts the sibling module's state afresh.
HOST_EXPORT void QuillonResetStateForTesting();
