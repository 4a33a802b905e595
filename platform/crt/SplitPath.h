// The C runtime's path splitter and maker as the engine knew them
// (_splitpath and _makepath of the Microsoft runtime), with the runtime's
// part sizes. Both are bounded: a part is cut to its buffer, and the maker
// refuses a result that does not fit instead of writing past it.
//
// Splitting "C:\dir\sub\name.tar.gz":
//   drive "C:", folder "\dir\sub\", name "name.tar", extension ".gz".
// The folder keeps its trailing separator; the extension keeps its dot and
// starts at the last '.' of the final component. '\' and '/' both separate.
#pragma once

#include <cstddef>

// Buffer sizes of the parts, terminating zero included.
inline constexpr size_t kCrtMaxPath = 260;
inline constexpr size_t kCrtMaxDrive = 3;
inline constexpr size_t kCrtMaxDir = 256;
inline constexpr size_t kCrtMaxFname = 256;
inline constexpr size_t kCrtMaxExt = 256;

// Splits path into its parts. Any output may be null (that part is not
// wanted); the others must hold the sizes above. A part longer than its
// buffer is cut to fit. A null path gives empty parts.
void CrtSplitPath(const char* path, char* drive, char* dir, char* fname, char* ext);

// Joins the parts into path (capacity bytes): the drive's first character
// and ':', the folder with a separator added when it lacks one, the name,
// and the extension with a '.' added when it lacks one. Null or empty parts
// are left out. Returns false, with path empty, when the result would not
// fit in capacity bytes.
bool CrtMakePath(char* path, size_t capacity, const char* drive, const char* dir, const char* fname,
                 const char* ext);
