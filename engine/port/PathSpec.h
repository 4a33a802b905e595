// PathSpec: a Windows path of at most 259 characters (260 bytes with the
// terminating zero) and a valid byte.
//
// Every operation that composes a path splits the path into drive, folder,
// name and extension with the runtime's path splitter and joins the parts
// with its path maker (platform/crt/SplitPath.h), after checking that the
// parts stay below 260 characters: a composed path never exceeds the limit.
// A composition that would be too long leaves the path empty and the result
// false, except in the five operations that keep the old path
// (SetInModuleFolder, SetTempFile, SetFileName, AppendFolder,
// ToParentFolder): they copy the path first and put it back when they fail.
#pragma once

#include <cstdint>

#include "platform/crt/SplitPath.h"

inline constexpr int32_t kPathSpecBytes = 260;  // 259 characters and a zero
inline constexpr char kTempFilePrefix[] = "PB";

// Parts of a path, as the splitter gives them: "C:", "\dir\", "name", ".ext".
struct PathParts {
    char drive[kCrtMaxDrive] = {};
    char folder[kCrtMaxDir] = {};
    char name[kCrtMaxFname] = {};
    char extension[kCrtMaxExt] = {};
};

class PathSpec {
public:
    PathSpec() { Init(); }

    // Valid byte 1, empty path.
    void Init();
    // Empty path; the valid byte is unchanged.
    void Clear();
    // null: a new temporary file (SetTempFile); a text without '\' or '/':
    // that name in the host executable's folder (SetInModuleFolder); any
    // other text: copied unchanged, when it is shorter than 260 characters.
    // The valid byte becomes the result; a failure leaves the path empty
    // (a text too long to hold) or as the failing operation leaves it.
    void Set(const char* text);
    // The same choices; returns the result and leaves the valid byte alone.
    bool Assign(const char* text);
    // Valid byte 0 and empty path; then, with other, other's path rebuilt
    // from its parts, and the valid byte 1 when that succeeds.
    void CopyConstruct(const PathSpec* other);
    // This path = other's path rebuilt from its parts; false for null.
    bool SetFromPath(const PathSpec* other);
    // Clears parts and fills it from the path; false for null.
    bool Split(PathParts* parts) const;
    // Empties the path, then joins the parts (each may be null) when they
    // total fewer than 260 characters.
    bool MakeFromParts(const char* drive, const char* folder, const char* name, const char* extension);
    // text is not null and shorter than 260 characters.
    static bool IsValidLength(const char* text);
    // The host executable's full path (name null), or name (1 to 259
    // characters) in the executable's folder.
    bool SetInModuleFolder(const char* name);
    // A new, empty file with the prefix "PB" in the temporary folder.
    bool SetTempFile();
    // Keeps drive and folder; name (with its extension) replaces the file
    // name and extension.
    bool SetFileName(const char* name);
    // Appends a folder name to the folder part, keeping the file name.
    bool AppendFolder(const char* name);
    // Removes the last folder of the folder part, keeping the file name:
    // "\a\b\" becomes "\a\", and "\a\" becomes "\". Fails below 2 characters.
    bool ToParentFolder();
    // Name and extension into out (capacity bytes with the terminator).
    bool GetFileName(char* out, int32_t capacity) const;
    // Paths equal ignoring ASCII case; false for null or an invalid other.
    bool EqualsNoCase(const PathSpec* other) const;
    // As EqualsNoCase, for a reference.
    bool MatchesNoCase(const PathSpec& other) const;

    const char* Path() const { return path; }

    uint8_t valid = 1;
    char path[kPathSpecBytes] = {};

private:
    bool Choose(const char* text);
    bool Restore(const PathSpec& saved);
};
