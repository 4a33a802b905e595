// OpenSceneStream: opens a file of the scene text format (scenes, library
// and include files) for the readers and the library writers.
#pragma once

#include <cstdint>

#include "engine/fileio/FileStream.h"

// Opens path (an engine ':' path; relative paths are taken in the engine
// current folder) or, when given, nativePath (a Windows path) instead. Reads
// go through the compressed stream, which reads plain files too; writes
// (appends while SceneFileOptions has 0x400000) are compressed when
// GetCompressOutput says so, replace the file only on a clean close
// (OpenStream.h), and are refused outside the writable folders
// (WritableRoots.h). When a file to read does not open, its compressed twin
// is tried once. On failure, and when report is set, message 38 of list 1031
// is shown with the Windows path; the result is then null. In every case
// the path used (nativePath, else path, cut to 255 characters) becomes the
// path of CurrentResourceFile. The caller closes and deletes the stream.
FileStream* OpenSceneStream(const char* path, uint8_t forWriting, const char* nativePath, uint8_t report);

// The full Windows path that OpenSceneStream opens for path: relative paths
// joined to the engine current folder. False when it does not fit capacity.
bool SceneStreamWindowsPath(const char* path, bool native, char* out, int32_t capacity);
