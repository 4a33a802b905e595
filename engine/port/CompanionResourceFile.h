// The companion resource file of a data file: the same name with the
// extension ".rsr" in place of the data file's ("C:\data\figure.old.obj" has
// "C:\data\figure.old.rsr"; a name without an extension gets ".rsr"
// appended). The geometry cache keeps resource copies of geometry there.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char kCompanionExtension[] = ".rsr";

// Writes the companion path of dataPath into out (capacity bytes with the
// terminating zero): the extension of the file name (the last '.' after the
// last '\\', '/' or ':') replaced, or ".rsr" appended. False, with out empty,
// when it does not fit.
bool CompanionResourcePath(const char* dataPath, char* out, size_t capacity);

// Opens (and makes current) the companion of a length-prefixed data-file
// path; the path is unchanged afterwards. -1 when it cannot be opened, when
// its name would exceed 255 characters, or when it lies outside the writable
// folders (WritableRoots.h): the library may write an opened resource file.
// On failure the current resource file is the one that was current before.
int16_t OpenCompanionResourceFile(const unsigned char* path);
