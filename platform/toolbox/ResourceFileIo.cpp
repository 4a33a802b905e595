/*
 * Passes each file operation on to one of two sets of Win32 functions, chosen by the location's
 * hostPath flag: one takes Windows paths, the other host paths. Locations are made by the first
 * two functions and then handed to the rest, which keep no state.
 */
#include "platform/toolbox/ResourceFileIo.h"

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Path.h"

bool ResourceLocationOfWinPath(std::string_view winPath, ResourceFileLocation* location) {
    const std::string text(winPath);
    std::string full;
    // location is written only after the path has been mapped, so it is unchanged on failure.
    if (!location || text.empty() || !Win32FullPath(text.c_str(), &full)) return false;
    location->path = std::move(full);
    location->hostPath = false;
    return true;
}

ResourceFileLocation ResourceLocationOfHostPath(std::string_view hostPath) {
    return ResourceFileLocation{std::string(hostPath), true};
}

Win32PathFacts ResourceFileFacts(const ResourceFileLocation& location) {
    Win32PathFacts facts;
    const bool known = location.hostPath ? Win32GetPathFactsAtHostPath(location.path, &facts)
                                         : Win32GetPathFacts(location.path.c_str(), &facts);
    // Default facts replace whatever a failed query may have left behind.
    return known ? facts : Win32PathFacts();
}

ResourceFileRead ReadResourceFileBytes(const ResourceFileLocation& location, std::vector<uint8_t>& bytes) {
    const bool read = location.hostPath
                          ? Win32ReadWholeFileAtHostPath(location.path, kResourceMaxFileBytes, &bytes)
                          : Win32ReadWholeFile(location.path.c_str(), kResourceMaxFileBytes, &bytes);
    if (read) return ResourceFileRead::Ok;
    // The error code belongs to the read just made, so no other call may come between. Every other
    // error counts as NotFound.
    return GetLastError() == ERROR_FILE_TOO_LARGE ? ResourceFileRead::TooLarge : ResourceFileRead::NotFound;
}

bool WriteResourceFileBytes(const ResourceFileLocation& location, const std::vector<uint8_t>& bytes) {
    return location.hostPath ? Win32ReplaceWholeFileAtHostPath(location.path, bytes.data(), bytes.size())
                             : Win32ReplaceWholeFile(location.path.c_str(), bytes.data(), bytes.size());
}

std::string ResourceFileKey(const ResourceFileLocation& location) {
    if (location.hostPath) return Win32FileKeyAtHostPath(location.path);
    std::string key;
    // Without a key from the file system, the path itself serves as the key.
    return Win32FileKey(location.path.c_str(), &key) ? key : location.path;
}
