// Reading and writing whole resource files on the host.
//
// This is the one place where the toolbox library turns a file name into a
// host path and touches the file system. Names are plain host paths for now;
// Windows-path mapping will replace ResourceHostPath.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Largest file the library reads (a resource file's data offsets reach
// 16 MB; the last resource may run past that).
inline constexpr uint64_t kResourceMaxFileBytes = 256u * 1024 * 1024;

// The host path of a file name given to the library.
std::string ResourceHostPath(std::string_view name);
// True when the host path names an existing file.
bool HostFileExists(const std::string& hostPath);
// Reads the whole file; false when it cannot be read or is larger than
// kResourceMaxFileBytes.
bool ReadHostFile(const std::string& hostPath, std::vector<uint8_t>& bytes);
// Writes the whole file through a temporary file beside it that replaces the
// old one, so a failed write leaves the old file whole. False on failure.
bool WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& bytes);
// A key that is equal for two names of the same file (used to find a file
// that is already open).
std::string HostFileKey(const std::string& hostPath);
