// The Windows path of a file in a folder of the toolbox library's catalogue.
#pragma once

#include <cstddef>
#include <cstdint>

// The folder's Windows path (volume, folderId), a '\' when it does not end
// in one, then fileName, into out of capacity bytes. A folder the library
// does not know, a null argument or a path that does not fit give false and
// an empty path (when there is room for one), never a cut path.
bool MakeFolderFilePath(const char* fileName, int16_t volume, int32_t folderId, char* out, size_t capacity);
