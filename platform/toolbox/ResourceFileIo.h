// Reading and writing whole resource files.
//
// The toolbox library reaches files only through platform/win32. A resource
// file is named by a Windows path (mapped as platform/win32/Win32Path.h
// describes) or, for the port resource file found beside the module, by a
// host path: a ResourceFileLocation says which.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Win32WholeFile.h"

// Largest file the library reads (a resource file's data offsets reach
// 16 MB; the last resource may run past that).
inline constexpr uint64_t kResourceMaxFileBytes = 256u * 1024 * 1024;

struct ResourceFileLocation {
    std::string path;  // the full Windows path, or a host path
    bool hostPath = false;
};

enum class ResourceFileRead {
    Ok,
    NotFound,  // missing, unreadable, or not a regular file
    TooLarge,  // more than kResourceMaxFileBytes
};

// The location of a Windows path, made absolute so that a later change of
// the current folder does not move it. False for a path that cannot be
// mapped (empty, UNC).
bool ResourceLocationOfWinPath(std::string_view winPath, ResourceFileLocation* location);
ResourceFileLocation ResourceLocationOfHostPath(std::string_view hostPath);

// What is at the location.
Win32PathFacts ResourceFileFacts(const ResourceFileLocation& location);
// Reads the whole file (bytes empty on failure).
ResourceFileRead ReadResourceFileBytes(const ResourceFileLocation& location, std::vector<uint8_t>& bytes);
// Replaces the whole file (a failed write leaves the old file whole).
bool WriteResourceFileBytes(const ResourceFileLocation& location, const std::vector<uint8_t>& bytes);
// A key that is equal for two names of the same file (used to find a file
// that is already open).
std::string ResourceFileKey(const ResourceFileLocation& location);
