// Folders, drives, the temporary folder and the module's file name in the
// Windows stand-in.
//
// Provides: GetTempPathA, GetTempFileNameA, GetModuleFileNameA,
// CreateDirectoryA, GetDriveTypeA, GetDiskFreeSpaceA, FindFirstFileA,
// FindNextFileA, FindClose.
//
// Defaults: the temporary folder is the host's (TMPDIR or /tmp) in Windows
// form; the module file name is the running executable's host path in
// Windows form. Tests and the embedding program set both. A drive whose root
// folder exists is a fixed disk; its space comes from the host file system in
// 512-byte sectors, one sector per cluster where the counts fit 32 bits.
// Folder listings do not report "." and ".." and come sorted by name,
// ignoring ASCII case.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Path.h"

inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_REMOVABLE = 2;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_REMOTE = 4;
inline constexpr uint32_t DRIVE_CDROM = 5;
inline constexpr uint32_t DRIVE_RAMDISK = 6;

struct WIN32_FIND_DATAA {
    uint32_t dwFileAttributes = 0;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    char cFileName[MAX_PATH] = {};
};

// The temporary folder with a trailing '\': its length, or, when it does not
// fit in size bytes with the terminator, the size needed (nothing copied).
WIN32_EXPORT uint32_t GetTempPathA(uint32_t size, char* buffer);
// With unique 0: creates a new empty file "<folder>\<prefix><hex>.TMP" (at
// most three prefix characters, an upper-case hexadecimal number 1..FFFF not
// yet taken) and returns the number. With unique != 0 only the name is made.
// result must hold MAX_PATH bytes; 0 on failure (ERROR_BUFFER_OVERFLOW when
// the name is too long, or the file error).
WIN32_EXPORT uint32_t GetTempFileNameA(const char* pathName, const char* prefix, uint32_t unique, char* result);
// The module's file name (module is ignored: the executable). A name that
// does not fit is cut to size - 1 characters and terminated; the result is
// then size with ERROR_INSUFFICIENT_BUFFER, else the length.
WIN32_EXPORT uint32_t GetModuleFileNameA(void* module, char* buffer, uint32_t size);
// ERROR_ALREADY_EXISTS when there is one; ERROR_PATH_NOT_FOUND without parent.
WIN32_EXPORT bool CreateDirectoryA(const char* pathName, SECURITY_ATTRIBUTES* security);
// rootPath "X:\" (null: the current folder's drive).
WIN32_EXPORT uint32_t GetDriveTypeA(const char* rootPath);
WIN32_EXPORT bool GetDiskFreeSpaceA(const char* rootPath, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                                    uint32_t* freeClusters, uint32_t* totalClusters);
// pattern: a folder and a last component with '*' and '?' wildcards, matched
// ignoring ASCII case ("*.*" matches every name). INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND without
// the folder.
WIN32_EXPORT HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// False with ERROR_NO_MORE_FILES after the last entry.
WIN32_EXPORT bool FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data);
WIN32_EXPORT bool FindClose(HANDLE find);
