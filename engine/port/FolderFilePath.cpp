/*
 * Joins a catalogue folder's path and a file name directly in the caller's buffer, emptying it
 * again on failure.
 */
#include "engine/port/FolderFilePath.h"

#include <cstring>

#include "platform/toolbox/ToolboxCatalog.h"

bool MakeFolderFilePath(const char* fileName, int16_t volume, int32_t folderId, char* out, size_t capacity) {
    if (!out || capacity == 0) return false;
    out[0] = '\0';
    if (!fileName || !ToolboxFolderPath(volume, folderId, out, capacity)) {
        out[0] = '\0';
        return false;
    }
    size_t length = std::strlen(out);
    const bool separator = length > 0 && out[length - 1] == '\\';
    const size_t nameLength = std::strlen(fileName);
    // The last 1 is the terminating zero: "C:\A" and "b.txt" need 4 + 1 + 5 + 1 = 11 bytes.
    if (length + (separator ? 0 : 1) + nameLength + 1 > capacity) {
        out[0] = '\0';
        return false;
    }
    if (!separator) out[length++] = '\\';
    std::memcpy(out + length, fileName, nameLength + 1);
    return true;
}
