// Conversion between the engine's paths and Windows paths.
//
// Engine paths separate folders with ':'; a leading ':' makes the path
// relative to the current folder (":Runtime:geometries:props:ball.obj"), and
// the name after the last ':' has at most 31 characters. Windows paths use
// '\'. A drive path such as "C:\dir" keeps its colon either way.
//
// Both conversions take the destination's capacity: a result that does not
// fit is not cut (a cut path names another file); the destination becomes
// empty and the result is -2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sources are taken up to 511 characters.
inline constexpr size_t kMacPathWorkBytes = 512;
inline constexpr size_t kMaxMacFileName = 31;

// ":Runtime:textures:skin.tif" -> "Runtime\textures\skin.tif": a leading ':'
// is dropped, a ':' that ends the text is removed, a ':' followed by '\'
// stays, every other ':' becomes '\'; the characters then pass the library's
// conversion for Windows. 0; -1 for a null argument; -2 when it does not fit.
// source and destination may be the same buffer.
int32_t MacPathToWinPath(const char* source, char* destination, size_t capacity);
// "Runtime\textures" -> ":Runtime:textures"; "\Runtime\textures" ->
// "Runtime:textures"; a path with a drive ("C:\x") is copied unchanged.
// Sources are taken up to 510 characters. 0; -1 for a null argument; -2 when
// it does not fit. source and destination may be the same buffer.
int32_t WinPathToMacPath(const char* source, char* destination, size_t capacity);
// 1 when the part after the last ':' (the whole text without one) is shorter
// than 32 characters; a path ending in ':' is valid. 0 otherwise or for null.
int32_t IsValidMacFileName(const char* path);
// A Windows path that names no drive and does not start at a root taken
// in (volume, folderId): that folder's path, '\', then the path; a path with
// a drive or a leading '\' is copied unchanged. (0, 0) is the engine current
// folder. False when the folder has no path or the result does not fit.
bool FolderRelativeWinPath(int16_t volume, int32_t folderId, const char* path, char* out, size_t capacity);
// The engine current folder's Windows path into out. False (out empty when
// there is room) when the engine has no current folder yet, the catalogue
// knows no path for it, or the path does not fit.
bool EngineCurrentFolderPath(char* out, size_t capacity);
// A path that names neither a drive nor starts at a root ('\' or '/'): one
// that is taken in some folder.
bool IsRelativeWinPath(const char* path);
// A Windows path the engine carries, with its terminator.
inline constexpr size_t kJoinedWinPathBytes = 512;
// A ':' path (or a Windows one) as a Windows path taken in (volume,
// folder; (0, 0) is the engine current folder): the one form every file a
// scene names is opened and cached by. False when it does not fit.
bool JoinWindowsPath(const char* path, int16_t volume, int32_t folder, char* out, size_t capacity);
// A path that JoinWindowsPath could not join names a file whose Windows
// path is longer than the engine carries (rather than a folder that has no
// path).
bool JoinedPathTooLong(const char* path, int16_t volume, int32_t folder);
// The host file a Windows path names, found as every file the engine opens
// is found (letter case matched on the host): two paths that open one file
// give one key. The path itself when it cannot be mapped.
std::string HostFileKey(const char* windowsPath);
// HostFileKey's key with ASCII letters lowercased, made without looking at
// the disk (from Win32HostPathAsWritten): two paths give one HostFileKey
// only when they give one FoldedHostFileKey.
std::string FoldedHostFileKey(const char* windowsPath);
