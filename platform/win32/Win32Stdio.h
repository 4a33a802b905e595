// The C runtime's buffered files on Windows paths.
//
// Provides: Win32Fopen (fopen as the engine's plain text streams call it) and
// Win32MapFilePath, the host path to hand a library that opens the file
// itself (zlib's gz layer).
//
// Paths are Windows paths, mapped to the host as Win32Path.h describes. As
// on Windows, a folder cannot be opened as a file, and a read-only file
// (Win32File.h) refuses every mode that writes. Only regular files open: a
// FIFO or a device is not found for reading (ERROR_FILE_NOT_FOUND) and
// refused for writing (ERROR_ACCESS_DENIED).
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Path.h"

// Opens the file with an fopen mode ("rb", "wb", "ab", "r+b", ...). Null on
// failure, with the last error set: ERROR_INVALID_PARAMETER for a null or
// unmappable path or mode, ERROR_ACCESS_DENIED for a folder or a read-only
// file opened for writing, ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND when
// the host refuses the open.
WIN32_EXPORT std::FILE* Win32Fopen(const char* winPath, const char* mode);
