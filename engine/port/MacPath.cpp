/*
 * Converts path text between the ':' form and the Windows '\' form, and completes relative Windows
 * paths from a folder's path. JoinWindowsPath chains the two steps: MacPathToWinPath first, then
 * FolderRelativeWinPath, which gets the folder from EngineCurrentFolderPath or straight from the
 * toolbox catalogue. Results go into caller buffers with a capacity, and a result that does not
 * fit is refused rather than shortened. The key functions turn a finished Windows path into a
 * string by which files can be compared.
 */
#include "engine/port/MacPath.h"

#include <cstring>
#include <string>

#include "engine/port/FileSpec.h"
#include "platform/crt/CrtStrings.h"
#include "platform/toolbox/ToolboxCatalog.h"
#include "platform/toolbox/ToolboxText.h"
#include "platform/win32/Win32Path.h"

namespace {

// A relative source gains a leading ':', so 510 characters grow to 511 at most and stay inside the
// 512-byte work buffer.
constexpr size_t kWinToMacSourceChars = 510;

// Copies text (length n) into destination of capacity bytes, or empties it.
int32_t Deliver(const char* text, size_t n, char* destination, size_t capacity) {
    // The terminator needs a byte too, so n must stay below capacity: a capacity of 8 takes at
    // most 7 characters.
    if (n >= capacity) {
        if (capacity > 0) destination[0] = '\0';
        return -2;
    }
    std::memmove(destination, text, n);
    destination[n] = '\0';
    return 0;
}

}  // namespace

int32_t MacPathToWinPath(const char* source, char* destination, size_t capacity) {
    if (!source || !destination) return -1;
    char work[kMacPathWorkBytes];
    size_t length = strnlen(source, kMacPathWorkBytes - 1);
    // Working on a local copy lets destination be the same buffer as source.
    std::memcpy(work, source, length);
    work[length] = '\0';

    char out[kMacPathWorkBytes];
    const size_t n = Win32ResourcePathToWinPath(work, length, out);
    int16_t converted = ToolboxConvertText(out, out, static_cast<int32_t>(n), kConvertTextForWindows);
    if (converted < 0) converted = 0;
    return Deliver(out, static_cast<size_t>(converted), destination, capacity);
}

int32_t WinPathToMacPath(const char* source, char* destination, size_t capacity) {
    if (!source || !destination) return -1;
    if (source[0] != '\0' && source[1] == ':') {
        size_t n = std::strlen(source);
        // In place the text is already where it belongs; Deliver is called only to empty the
        // buffer when the capacity is too small.
        if (source == destination) return n < capacity ? 0 : Deliver(source, n, destination, capacity);
        return Deliver(source, n, destination, capacity);
    }
    char work[kMacPathWorkBytes];
    size_t n = 0;
    size_t length = strnlen(source, kWinToMacSourceChars);
    if (source[0] == '\\') {
        // length is at least 1 here because the backslash was counted, so length - 1 cannot wrap.
        std::memcpy(work, source + 1, length - 1);
        n = length - 1;
    } else {
        work[0] = ':';
        std::memcpy(work + 1, source, length);
        n = length + 1;
    }
    for (size_t i = 1; i < n; ++i) {
        if (work[i] == '\\') work[i] = ':';
    }
    return Deliver(work, n, destination, capacity);
}

int32_t IsValidMacFileName(const char* path) {
    if (!path) return 0;
    const char* colon = std::strrchr(path, ':');
    const char* name = colon ? colon + 1 : path;
    return std::strlen(name) <= kMaxMacFileName ? 1 : 0;
}

bool FolderRelativeWinPath(int16_t volume, int32_t folderId, const char* path, char* out, size_t capacity) {
    if (!path || !out || capacity == 0) return false;
    out[0] = '\0';
    const size_t tail = std::strlen(path);
    const bool absolute = path[0] == '\\' || (tail >= 2 && path[1] == ':');
    if (absolute) {
        if (tail + 1 > capacity) return false;
        std::memcpy(out, path, tail + 1);
        return true;
    }
    const bool known = volume == 0 && folderId == 0 ? EngineCurrentFolderPath(out, capacity)
                                                    : ToolboxFolderPath(volume, folderId, out, capacity);
    if (!known) {
        out[0] = '\0';
        return false;
    }
    size_t length = std::strlen(out);
    const bool needsSeparator = length > 0 && out[length - 1] != '\\';
    // Folder "C:\Game" (7) and path "a.tif" (5) need 7 + 1 + 5 + 1 = 14 bytes, separator and
    // terminator included.
    if (length + (needsSeparator ? 1 : 0) + tail + 1 > capacity) {
        out[0] = '\0';
        return false;
    }
    if (needsSeparator) out[length++] = '\\';
    std::memcpy(out + length, path, tail + 1);
    return true;
}

bool EngineCurrentFolderPath(char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    int16_t volume = 0;
    int32_t folderId = 0;
    GetEngineCurrentFolder(&volume, &folderId);
    // (0, 0) would be the catalogue's default folder, the working folder:
    // never the engine's.
    if ((volume == 0 && folderId == 0) || !ToolboxFolderPath(volume, folderId, out, capacity)) {
        out[0] = '\0';
        return false;
    }
    return true;
}

bool IsRelativeWinPath(const char* path) {
    if (!path) return false;
    const bool drive = ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':';
    return !drive && path[0] != '\\' && path[0] != '/';
}

bool JoinWindowsPath(const char* path, int16_t volume, int32_t folder, char* out, size_t capacity) {
    char windows[kJoinedWinPathBytes];
    return MacPathToWinPath(path, windows, sizeof windows) == 0 &&
           FolderRelativeWinPath(volume, folder, windows, out, capacity);
}

// Repeats the join with a buffer of 32,768 bytes: success there means the folder has a path and
// only the length stood in the way. A path that fits gives true as well, so the answer means
// something only after JoinWindowsPath has failed.
bool JoinedPathTooLong(const char* path, int16_t volume, int32_t folder) {
    constexpr size_t kAnyHostPath = 32768;
    char windows[kJoinedWinPathBytes];
    if (MacPathToWinPath(path, windows, sizeof windows) != 0) return true;
    std::string joined(kAnyHostPath, '\0');
    return FolderRelativeWinPath(volume, folder, windows, joined.data(), joined.size());
}

std::string HostFileKey(const char* windowsPath) {
    std::string host;
    // On failure the path as given replaces whatever the mapping left in host; a null path gives
    // an empty key.
    if (!windowsPath || !Win32MapPath(windowsPath, &host)) host = windowsPath ? windowsPath : "";
    return host;
}

std::string FoldedHostFileKey(const char* windowsPath) {
    // The mapping matches a component only to a name that differs from it in
    // ASCII case: the path it maps to folds as the path as written.
    std::string key;
    if (!windowsPath || !Win32HostPathAsWritten(windowsPath, &key)) key = windowsPath ? windowsPath : "";
    for (char& c : key) c = CrtFoldAscii(c);
    return key;
}
