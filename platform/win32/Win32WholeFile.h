// Whole files of the Windows stand-in: for callers that keep a file's image
// in memory and write it back as a whole (resource files).
//
// Provides: facts about a path (kind and size), a whole-file read with a size
// limit, a replacing write, and a key that is equal for two names of one
// file. Each comes for a Windows path, mapped as Win32Path.h describes, and
// for a host path ("AtHostPath"), the latter only for the two files that are
// named on the host: the port resource file beside the module, and the paths
// a command-line tool is given.
//
// Only regular files are read: a folder refuses with ERROR_ACCESS_DENIED, and
// anything else (a FIFO, a device, a socket) is reported as not found
// (ERROR_FILE_NOT_FOUND), since opening it could block for ever.
// Every failure sets the last error (Win32Error.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/Win32Export.h"

enum class Win32PathKind {
    Missing,  // nothing there
    File,     // a regular file
    Folder,
    Other,  // a FIFO, a device, a socket: never opened
};

struct Win32PathFacts {
    Win32PathKind kind = Win32PathKind::Missing;
    uint64_t size = 0;  // bytes of a regular file, else 0
};

// Facts about a path (symbolic links followed). False, with
// ERROR_INVALID_PARAMETER, when the path cannot be mapped.
WIN32_EXPORT bool Win32GetPathFacts(const char* winPath, Win32PathFacts* facts);
WIN32_EXPORT bool Win32GetPathFactsAtHostPath(const std::string& hostPath, Win32PathFacts* facts);

// Reads the whole regular file into bytes. False with ERROR_FILE_NOT_FOUND or
// ERROR_PATH_NOT_FOUND (missing, or not a regular file), ERROR_ACCESS_DENIED
// (a folder, or the host refuses), ERROR_FILE_TOO_LARGE (more than largest
// bytes; nothing is read) or ERROR_READ_FAULT; bytes is then empty.
WIN32_EXPORT bool Win32ReadWholeFile(const char* winPath, uint64_t largest, std::vector<uint8_t>* bytes);
WIN32_EXPORT bool Win32ReadWholeFileAtHostPath(const std::string& hostPath, uint64_t largest,
                                               std::vector<uint8_t>* bytes);

// Makes the file hold exactly size bytes of data: they are written to a new
// file beside it, which then takes the file's name, so a failure leaves the
// old file whole. An existing file keeps its permission bits. Symbolic links
// are resolved first (Win32Path.h): the file a link leads to is replaced, or
// made when it is missing, and the link stays a link. False with
// ERROR_PATH_NOT_FOUND (no such folder), ERROR_ACCESS_DENIED (a folder,
// anything but a regular file, a read-only file, or the host refuses),
// ERROR_CANT_RESOLVE_FILENAME (a loop of links) or ERROR_WRITE_FAULT.
WIN32_EXPORT bool Win32ReplaceWholeFile(const char* winPath, const void* data, size_t size);
WIN32_EXPORT bool Win32ReplaceWholeFileAtHostPath(const std::string& hostPath, const void* data, size_t size);

// A key that is equal for two names of the same file (symbolic links, case
// and "..", resolved on the host). False when the path cannot be mapped.
WIN32_EXPORT bool Win32FileKey(const char* winPath, std::string* key);
WIN32_EXPORT std::string Win32FileKeyAtHostPath(const std::string& hostPath);
