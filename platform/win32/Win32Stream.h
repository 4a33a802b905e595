// Buffered file streams on Windows paths, behind an opaque handle: the
// engine's plain text streams read and write files only through these calls.
//
// A stream is opened with Win32Fopen's rules (Win32Stdio.h: the Windows path
// mapped to the host, folders and read-only files refused for writing) and
// closed with Win32StreamClose, which releases the handle.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32Export.h"

struct Win32StreamRecord;
using Win32Stream = Win32StreamRecord*;

// Win32StreamGetc at the end of the input or after a read error.
inline constexpr int32_t kWin32StreamEnd = -1;

// Seek origins.
inline constexpr int32_t kWin32StreamFromStart = 0;
inline constexpr int32_t kWin32StreamFromCurrent = 1;
inline constexpr int32_t kWin32StreamFromEnd = 2;

// Opens the file with an fopen mode ("rb", "wb", "ab", "r+b", ...). Null on
// failure, with the last error set as Win32Fopen sets it
// (ERROR_NOT_ENOUGH_MEMORY when the handle cannot be made).
WIN32_EXPORT Win32Stream Win32StreamOpen(const char* winPath, const char* mode);
// Closes the file and releases the handle (null is allowed). False when the
// file did not close cleanly (buffered data could not be written).
WIN32_EXPORT bool Win32StreamClose(Win32Stream stream);

// The next byte 0-255, or kWin32StreamEnd at the end of the input or on a
// read error (Win32StreamHasError tells them apart).
WIN32_EXPORT int32_t Win32StreamGetc(Win32Stream stream);
// True once a read or write has failed; cleared by Win32StreamSeek.
WIN32_EXPORT bool Win32StreamHasError(Win32Stream stream);
// Writes size bytes; true when all were written.
WIN32_EXPORT bool Win32StreamWrite(Win32Stream stream, const void* data, size_t size);
// Writes formatted text (printf formats, formatted as in the "C" locale
// whatever the process locale); true when all of it was written.
WIN32_EXPORT bool Win32StreamVPrintf(Win32Stream stream, const char* format, va_list arguments);

// Position in bytes; -1 when it cannot be had.
WIN32_EXPORT int64_t Win32StreamTell(Win32Stream stream);
// Moves to offset from origin and clears the end and error marks; false
// when the seek fails.
WIN32_EXPORT bool Win32StreamSeek(Win32Stream stream, int64_t offset, int32_t origin);
