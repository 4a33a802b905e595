// GFile: a Windows path held as a GString.
//
// '\' and '/' both separate. get_name is the part after the last separator
// (after the drive "C:" when there is none); get_directory is the part
// before it, without the separator except at a drive's root ("C:\a" gives
// "C:\"), and empty for a bare name. exists is true for an existing file
// (not a folder); the path goes through the Windows stand-in's mapping like
// every file the engine opens (drive roots, '\', doubled separators, letter
// case of each component).
//
// redirect looks for a file that does not exist where the path says: the
// file name in each folder the host program lists (HostSetSearchFolders),
// in order; the first that exists becomes the path (true). A path that
// exists, an empty one, or one found nowhere stays (false). expand makes a
// path absolute against the current folder (GetCurrentDirectoryA): a path
// from the root ("\a") takes the current drive, a relative one the current
// folder; "." and ".." components are resolved (".." stops at the root) and
// separators become '\'. An empty path, and one that cannot be made
// absolute (a UNC path), stays as it is.
//
// GObjectFilePlacement::s_AskFunction is the host's ask-the-user callback
// for a missing file (null: none installed): given a path, it answers true
// with the new path in it.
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
    bool redirect();
    void expand();
};

class HOST_EXPORT GObjectFilePlacement {
public:
    using AskFunction = bool (*)(GFile& path);
    static AskFunction s_AskFunction;
};
