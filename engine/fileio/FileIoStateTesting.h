// Test controls of the file reader and writer state (FileIoState.h).
#pragma once

#include "engine/fileio/FileIoState.h"

// Sets the compressed-output flag of the record in use.
inline void SetCompressOutput(uint8_t compress) { GetFileIoState().compressOutput = compress; }

// Scoped fresh state: installs a new record, restores the previous one.
using FileIoStateScope = ScopedState<FileIoState>;
