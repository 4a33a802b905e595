// Files of the Windows stand-in.
//
// Provides: CreateFileA, ReadFile, WriteFile, SetFilePointer, GetFileSize,
// SetEndOfFile, FlushFileBuffers, DeleteFileA, CopyFileA, MoveFileExA,
// GetFileAttributesA,
// SetFileAttributesA, and Win32Access (the C runtime's _access, which stands
// on the same files). File handles close through CloseHandle.
//
// Paths are Windows paths, mapped to the host as Win32Path.h describes. The
// calls behave as the engine relies on:
//   - Sharing is enforced between the handles of this process: an open that
//     the share mode of an open handle does not allow (or whose own share mode
//     does not allow that handle's access) fails with ERROR_SHARING_VIOLATION;
//     so does deleting a file that is open without FILE_SHARE_DELETE.
//   - Attributes: folder and read-only come from the host file (read-only =
//     the owner may not write); archive, hidden, system and temporary have no
//     host equivalent and are kept by the stand-in for the life of the process,
//     tied to the host file (a file replaced on the host loses them). A new or
//     overwritten file is archived. A read-only file refuses writing opens,
//     overwriting and deletion with ERROR_ACCESS_DENIED, as on Windows, even
//     for a process that the host would let write.
//   - Handles carry no security descriptor and inheritance means nothing here.
// Every failure sets the last error (Win32Error.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Handle.h"

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;

inline constexpr uint32_t FILE_SHARE_READ = 0x1;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x2;
inline constexpr uint32_t FILE_SHARE_DELETE = 0x4;

inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;

inline constexpr uint32_t FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr uint32_t FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr uint32_t FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr uint32_t FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr uint32_t INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;
inline constexpr uint32_t INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr uint32_t INVALID_FILE_SIZE = 0xFFFFFFFFu;

struct SECURITY_ATTRIBUTES {
    uint32_t nLength = sizeof(SECURITY_ATTRIBUTES);
    void* lpSecurityDescriptor = nullptr;
    int32_t bInheritHandle = 0;
};

// Opens or creates a file. creation: CREATE_NEW fails on an existing file
// (ERROR_FILE_EXISTS); CREATE_ALWAYS empties an existing file; OPEN_EXISTING
// and TRUNCATE_EXISTING need one (ERROR_FILE_NOT_FOUND); OPEN_ALWAYS opens or
// creates. CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS when the
// file was there. Other values: ERROR_INVALID_PARAMETER. Folders cannot be
// opened (ERROR_ACCESS_DENIED). Only regular files open: anything else (a
// FIFO, a device) is not found for reading and refused (ERROR_ACCESS_DENIED)
// for writing. The attribute bits of flags apply to a new
// file. template is ignored. INVALID_HANDLE_VALUE on failure.
WIN32_EXPORT HANDLE CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode,
                                SECURITY_ATTRIBUTES* security, uint32_t creation, uint32_t flagsAndAttributes,
                                HANDLE templateFile);
// Reads up to count bytes at the file position (fewer at the end of the
// file); the handle needs GENERIC_READ. done (may be null) gets the count.
WIN32_EXPORT bool ReadFile(HANDLE file, void* buffer, uint32_t count, uint32_t* done, void* overlapped);
// Writes count bytes at the file position; the handle needs GENERIC_WRITE.
WIN32_EXPORT bool WriteFile(HANDLE file, const void* buffer, uint32_t count, uint32_t* done, void* overlapped);
// Moves the file position: method FILE_BEGIN, FILE_CURRENT or FILE_END.
// With high null the distance is a signed 32-bit value; otherwise high holds
// the upper 32 bits in and the new position's upper bits out. Returns the low
// 32 bits of the new position (last error 0), or INVALID_SET_FILE_POINTER
// (ERROR_NEGATIVE_SEEK, ERROR_INVALID_PARAMETER, ERROR_INVALID_HANDLE).
WIN32_EXPORT uint32_t SetFilePointer(HANDLE file, int32_t distance, int32_t* high, uint32_t method);
// Size of the file: low 32 bits, upper ones in high (may be null).
WIN32_EXPORT uint32_t GetFileSize(HANDLE file, uint32_t* high);
// The file ends at the file position; the handle needs GENERIC_WRITE.
WIN32_EXPORT bool SetEndOfFile(HANDLE file);
// Writes the file's data through to the disk; the handle needs GENERIC_WRITE.
WIN32_EXPORT bool FlushFileBuffers(HANDLE file);
WIN32_EXPORT bool DeleteFileA(const char* fileName);
// Copies the bytes and attributes of a file. A destination that exists fails
// with failIfExists (ERROR_FILE_EXISTS) and is overwritten otherwise (not when
// read-only). Copying a file onto itself fails.
WIN32_EXPORT bool CopyFileA(const char* existingFileName, const char* newFileName, bool failIfExists);

inline constexpr uint32_t MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr uint32_t MOVEFILE_WRITE_THROUGH = 0x8;

// Gives a regular file a new name in one step. A file already under the new
// name is replaced with MOVEFILE_REPLACE_EXISTING (ERROR_ALREADY_EXISTS
// without it), unless it is read-only or a folder (ERROR_ACCESS_DENIED).
// MOVEFILE_WRITE_THROUGH puts the file's data on the disk before the file
// takes the name (its folder is then synced as well, as far as it can be). Names resolve as Win32Path.h describes, so a file that
// exists under the new name in another letter case is replaced under its own
// name. The kept attributes go with the file. Other flags are ignored; a move
// to another host file system fails with ERROR_NOT_SAME_DEVICE.
WIN32_EXPORT bool MoveFileExA(const char* existingFileName, const char* newFileName, uint32_t flags);
WIN32_EXPORT uint32_t GetFileAttributesA(const char* fileName);
// Sets read-only, archive, hidden, system and temporary (NORMAL alone clears
// them); the folder bit is ignored.
WIN32_EXPORT bool SetFileAttributesA(const char* fileName, uint32_t attributes);

// _access: mode 0 exists, 2 writable, 4 readable, 6 both; 0 or -1.
WIN32_EXPORT int Win32Access(const char* path, int mode);

// For the stand-in's own areas: the attributes of a host path, or
// INVALID_FILE_ATTRIBUTES when it does not exist.
WIN32_EXPORT uint32_t Win32HostFileAttributes(const std::string& hostPath);
// MoveFileExA for host paths.
WIN32_EXPORT bool Win32MoveHostFile(const std::string& fromHost, const std::string& toHost, uint32_t flags);
