/*
 * Keeps a list of folders in the port state and accepts a path once Win32PathIsInside places it in
 * one of them; with an empty list every path is refused.
 */
#include "engine/port/WritableRoots.h"

#include "engine/port/PortState.h"
#include "platform/win32/Win32Path.h"

void PortAddWritableRoot(const char* folder) {
    if (folder && folder[0]) GetPortState().io.writableRoots.emplace_back(folder);
}

void PortClearWritableRoots() { GetPortState().io.writableRoots.clear(); }

bool PortIsWritablePath(const char* path) {
    if (!path || !path[0]) return false;
    for (const std::string& root : GetPortState().io.writableRoots) {
        if (Win32PathIsInside(path, root.c_str())) return true;
    }
    return false;
}
