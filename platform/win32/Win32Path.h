// Windows paths on the host file system.
//
// Provides: MAX_PATH, GetCurrentDirectoryA, SetCurrentDirectoryA, and the
// mapping that every file call of the stand-in goes through.
//
// How a Windows path reaches the host:
//   - It is first made absolute and normalised like Windows does: '/' and '\'
//     both separate; "." and empty components drop out; ".." removes the
//     component before it but never climbs above the drive's root. A path
//     without a drive uses the current folder's drive; a path without a
//     leading separator starts at the current folder. UNC paths ("\\server")
//     are refused.
//   - The drive letter selects a host folder: the root set for that letter
//     with Win32SetDriveRoot, or "/" for a letter without one. Drive letters
//     are case-insensitive (Win32DriveIndex).
//   - Each component is looked up in its host folder: the exact name when it
//     exists, otherwise a name that differs only in ASCII case (files named
//     by scenes written on Windows come in any case; when several match, the
//     smallest in byte order wins, so the choice is stable). A component that
//     matches nothing is kept as written, so new files get the caller's name.
//
// The reverse mapping (host path to Windows path) picks the drive with the
// longest root that holds the host path; otherwise the first letter from C
// on that has no root of its own (so by default "/tmp/x" is "C:\tmp\x").
//
// The current folder starts as the process's working folder in Windows form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crt/CrtStrings.h"
#include "platform/win32/Win32Export.h"

inline constexpr uint32_t MAX_PATH = 260;

// Current folder: length copied (no terminator); when the buffer is too small
// nothing is copied and the size needed (with terminator) is returned.
WIN32_EXPORT uint32_t GetCurrentDirectoryA(uint32_t size, char* buffer);
// Makes an existing folder current; false (ERROR_PATH_NOT_FOUND) otherwise.
WIN32_EXPORT bool SetCurrentDirectoryA(const char* path);

// A drive letter's index: 0 for 'A' or 'a' to 25 for 'Z' or 'z'; -1 for any
// other byte. ASCII letters alone, whatever locale the host process has set
// (under a Turkish one toupper('i') is no 'I'; under many, bytes beyond
// ASCII are letters too), so that every reader of a drive letter, here and
// in the toolbox, takes a path to the same drive.
inline int Win32DriveIndex(char letter) {
    const char lower = CrtFoldAscii(letter);
    return lower >= 'a' && lower <= 'z' ? lower - 'a' : -1;
}

// Maps drive letter to hostFolder (an absolute host path); null or empty
// gives the letter back to the default root "/". False for a letter that is
// not A to Z or a host folder that is not absolute.
WIN32_EXPORT bool Win32SetDriveRoot(char letter, const char* hostFolder);
// The host folder of a drive letter (without a trailing '/', "" for "/").
WIN32_EXPORT std::string Win32DriveRoot(char letter);

// The absolute, normalised Windows form of path: "C:\a\b", "C:\" for a root.
// False for null, empty or UNC paths.
WIN32_EXPORT bool Win32FullPath(const char* path, std::string* full);
// The host path of a Windows path, components matched as described above.
WIN32_EXPORT bool Win32MapPath(const char* path, std::string* hostPath);
// The host path of a Windows path as Win32MapPath makes it, but with its
// components as written: nothing is looked up on the disk. Win32MapPath
// only ever takes a name that differs from a component in ASCII case, so
// two paths map to one host path only when these paths are equal without
// regard to ASCII case (their drive letters may differ: drives without a
// root of their own share "/"). False as for Win32MapPath.
WIN32_EXPORT bool Win32HostPathAsWritten(const char* path, std::string* hostPath);
// How many folder listings the mapping has made in this process: one for
// each path component without an exact match, whether the listing finds a
// name in other letter case, finds none (a file that is not there costs
// one for its last component, and one more for each folder on the way that
// is not there) or is refused (a folder that cannot be read, or is not
// there). For tests of what a lookup costs.
WIN32_EXPORT uint64_t Win32FolderListings();
// The Windows path of an absolute host path.
WIN32_EXPORT bool Win32HostToWinPath(const std::string& hostPath, std::string* winPath);
// True when path lies in folder or is folder itself, compared on the host
// after symbolic links are resolved, at component boundaries ("C:\a\bc" is
// not inside "C:\a\b").
WIN32_EXPORT bool Win32PathIsInside(const char* path, const char* folder);

// The Windows form of an engine resource path, the source's length
// characters: ":Runtime:geometries:ball.obj" -> "Runtime\geometries\ball.obj".
// A leading ':' goes, a ':' that ends the text goes, a ':' followed by '\'
// stays (a drive: "C:\"), every other ':' becomes '\'. out has room for
// length characters; returns the count written (no terminator).
WIN32_EXPORT size_t Win32ResourcePathToWinPath(const char* source, size_t length, char* out);
// The host path a user would type for a path the engine names: a Windows
// path with a drive ("C:\dir\a.obj", "c:/dir/a.obj"), or an engine resource
// path (":Runtime:geometries:a.obj") taken in resourceFolder, the absolute
// host folder that the engine's resource paths start in (its current folder,
// the Voriz folder). Mapped as Win32MapPath maps: drive roots, components
// matched ignoring case, missing ones kept as written. False (hostPath
// untouched) for any other text, and for a resource path when resourceFolder
// is not an absolute host path.
WIN32_EXPORT bool Win32EnginePathToHostPath(const std::string& path, const std::string& resourceFolder,
                                            std::string* hostPath);

// Symbolic links followed before a path is given up as a loop.
inline constexpr int kWin32LinkHops = 40;
// The host path of the file that hostPath names in the end (a relative path
// starts at the process's working folder): every symbolic link on the way
// resolved, the last component's too, also when what a link names does not
// exist yet (a dangling link resolves to the file it would create).
// Components that do not exist are kept as written, "." and ".." applied. False with ERROR_CANT_RESOLVE_FILENAME after
// more than kWin32LinkHops links (a loop), ERROR_ACCESS_DENIED when a folder on the way cannot be looked into or a link
// read, ERROR_INVALID_PARAMETER for an empty path.
WIN32_EXPORT bool Win32ResolveHostLinks(const std::string& hostPath, std::string* resolved);
// The Windows path of the file that path names in the end (links resolved
// as above), on path's own drive when the file lies under its root, else on
// the drive that holds it. False, with the last error set, when the links
// do not resolve or the file has no Windows path that maps back to it.
WIN32_EXPORT bool Win32ResolveLinks(const char* path, std::string* resolvedPath);

// The host path of a file that the caller opens with mode through another
// library: false (last error set as for Win32Fopen, Win32Stdio.h) when the path cannot be
// mapped, names a folder, or names a read-only file and mode writes.
WIN32_EXPORT bool Win32MapFilePath(const char* winPath, const char* mode, std::string* hostPath);
