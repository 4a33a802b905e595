// Free routines on Windows paths: file and base names, relative paths,
// existence and access, extensions. Every routine that writes into a buffer
// takes its capacity; what does not fit is cut (names) or refused (paths),
// as each routine says.
#pragma once

#include <cstddef>
#include <cstdint>

// Local buffers of the relative-path and base-name routines.
inline constexpr size_t kPathWorkBytes = 1024;

// The text after the last '\' (the whole path without one), cut to fit out;
// nothing for a null path or out.
void GetPathFileName(const char* path, char* out, size_t capacity);
// Copies source to destination, cut to fit; nothing for null arguments.
void CopyPathString(const char* source, char* destination, size_t capacity);
// path relative to base: base is an existing folder, or a file whose folder
// is taken; path must lie below that folder, the match ending at a folder
// boundary ("C:\a\b" does not hold "C:\a\bc\d.txt"). out receives the rest of
// the path ("c\d.txt" for "C:\a\b\c\d.txt" against "C:\a\b"). False when
// base does not exist, path does not lie below it, either is longer than
// 1,023 characters, or the result does not fit out.
bool MakeRelativePath(const char* path, const char* base, char* out, size_t capacity);
// The path exists (file or folder).
bool PathExists(const char* path);
// mode 0 writable, 1 readable, 2 both; false for other modes.
bool PathAccessible(const char* path, int32_t mode);
// Rebuilds path from its drive, folder and name with extension in place of
// its extension ("%s%s%s.%s"), or without one for a null extension. False,
// the path unchanged, when the result does not fit capacity bytes.
bool ComposePath(char* path, size_t capacity, const char* extension);
// out = the text after the last '.', empty without one (cut to fit); nothing
// when either is null.
void SplitExtension(const char* name, char* out, size_t capacity);
// The file name without folder and extension: from after the last '\' to
// the last '.' after it ("C:\dir\name.tar.gz" gives "name.tar"). The path is
// taken up to 1,023 characters; the name is cut to fit out. 0, or -1 for a
// null path or out.
int32_t GetBaseName(const char* path, char* out, size_t capacity);
// GetBaseName of a length-prefixed path.
int32_t GetBaseNameOfLengthPrefixed(const unsigned char* path, char* out, size_t capacity);
