// Data files of the toolbox emulation library: open a file named by a file
// specification for reading, read from it (a read may end after a carriage
// return) and close it. The file is reached through the one path mapping
// (ToolboxFileSpecPath, then platform/win32).
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxCatalog.h"

inline constexpr int16_t kToolboxEndOfFile = -39;
inline constexpr int16_t kToolboxTooManyDataFiles = -42;
// Data files open at once (references 1 to this number).
inline constexpr int32_t kToolboxMaxOpenDataFiles = 64;

// Opens the file of spec for reading: 0 and its reference in *reference, or
// kToolboxFileNotFound (missing, or a folder), kToolboxFolderNotFound,
// kToolboxParamError (null argument) or kToolboxTooManyDataFiles.
int16_t ToolboxOpenDataFile(const ToolboxFileSpec* spec, int16_t* reference);
// Reads up to *count bytes at the file position into buffer; *count gets the
// number read. With endAtReturn the read ends after the first carriage
// return (which is read). kToolboxEndOfFile when fewer bytes than asked were
// read because the file ended, kToolboxBadFileReference for a reference that
// is not open, kToolboxParamError for a null or negative count.
int16_t ToolboxReadDataFile(int16_t reference, void* buffer, int32_t* count, bool endAtReturn);
// Closes the file: 0, or kToolboxBadFileReference.
int16_t ToolboxCloseDataFile(int16_t reference);
// How many data files are open (tests check that a reader closed its file).
int32_t ToolboxOpenDataFileCount();
