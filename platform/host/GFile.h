// GFile: a Windows path held as a GString.
//
// '\' and '/' both separate. get_name is the part after the last separator
// (after the drive "C:" when there is none); get_directory is the part
// before it, without the separator except at a drive's root ("C:\a" gives
// "C:\"), and empty for a bare name. exists is true for an existing file
// (not a folder); the path goes through the Windows stand-in's mapping like
// every file the engine opens (drive roots, '\', doubled separators, letter
// case of each component).
#pragma once

#include "platform/host/GString.h"

class HOST_EXPORT GFile : public GString {
public:
    GFile();
    GFile(const char* path);       // NOLINT: converts like the host's
    GFile(const GString& path);    // NOLINT
    GFile& operator=(const char* path);

    bool exists() const;
    GString get_name() const;
    GString get_directory() const;
};
