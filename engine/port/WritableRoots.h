// The places where the engine may create or delete files of its own accord
// (removing a stale compressed twin, opening a companion resource file that
// it may write). Paths come from scene files, which are outside input, so a
// file is touched only when it lies inside one of these folders: the Voriz
// folder, which the host adds, or a folder a caller names. None at start.
//
// The folders live in the port state (PortIoState::writableRoots).
#pragma once

// Adds a folder (a Windows path); null or empty is ignored.
void PortAddWritableRoot(const char* folder);
void PortClearWritableRoots();
// True when path lies inside one of the folders (compared on the file
// system, links resolved, a dangling one by where it leads, at folder
// boundaries). False for links that never end.
bool PortIsWritablePath(const char* path);
