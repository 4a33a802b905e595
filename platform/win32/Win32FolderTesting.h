// Test controls of Win32Folder.h: settings and inspection that only tests use.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Folder.h"

// Test control. Null restores the default.
WIN32_EXPORT void Win32SetTempPath(const char* winFolder);
WIN32_EXPORT void Win32SetModuleFileName(const char* winPath);
// Gives a drive letter a fixed drive type (DRIVE_UNKNOWN..DRIVE_RAMDISK), or
// a negative value for the default, and fixes its space figures (all -1: from
// the host file system).
WIN32_EXPORT void Win32SetDriveType(char letter, int32_t type);
WIN32_EXPORT void Win32SetDiskFigures(char letter, int64_t sectorsPerCluster, int64_t bytesPerSector,
                                      int64_t freeClusters, int64_t totalClusters);
