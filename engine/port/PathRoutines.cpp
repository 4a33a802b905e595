/*
 * Takes Windows path strings apart, joins them again and asks the system whether a path exists or
 * allows reading or writing. The routines share no state and work on the caller's buffers or local
 * ones. Names that are too long are cut, while MakeRelativePath and ComposePath refuse and return
 * false. MakeRelativePath also queries the disk, because it must know whether base is a folder or
 * a file.
 */
#include "engine/port/PathRoutines.h"

#include <cstring>

#include "base/FixedField.h"
#include "engine/port/PortStrings.h"
#include "platform/crt/SplitPath.h"
#include "platform/win32/Win32File.h"

namespace {

constexpr int kAccessWrite = 2;
constexpr int kAccessRead = 4;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

const char* AfterLastSeparator(const char* path) {
    const char* start = path;
    for (const char* p = path; *p; ++p) {
        if (IsSeparator(*p)) start = p + 1;
    }
    return start;
}

}  // namespace

void GetPathFileName(const char* path, char* out, size_t capacity) {
    if (!path || !out) return;
    const char* name = std::strrchr(path, '\\');
    name = name ? name + 1 : path;
    CopyToField(out, capacity, name);
}

void CopyPathString(const char* source, char* destination, size_t capacity) {
    if (!source || !destination) return;
    CopyToField(destination, capacity, source);
}

bool MakeRelativePath(const char* path, const char* base, char* out, size_t capacity) {
    if (!path || !base || !out) return false;
    size_t pathLength = std::strlen(path);
    size_t baseLength = std::strlen(base);
    if (pathLength >= kPathWorkBytes || baseLength >= kPathWorkBytes) return false;
    char folder[kPathWorkBytes];
    std::memcpy(folder, base, baseLength + 1);

    uint32_t attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A base that is a file is cut at its last backslash: "C:\a\x.txt" becomes "C:\a", and
    // baseLength drops from 10 to 4.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        char* cut = std::strrchr(folder, '\\');
        if (!cut) return false;
        *cut = '\0';
        baseLength = static_cast<size_t>(cut - folder);
    }
    if (baseLength == 0) return false;

    size_t common = 0;
    while (common < baseLength && path[common] == folder[common]) ++common;
    // The comparison is byte for byte, so a difference in letter case counts as outside the
    // folder. A path equal to the base is refused too, which guarantees that path[baseLength]
    // below is a real character.
    if (common < baseLength || pathLength <= baseLength) return false;
    // The base must end at a folder boundary of the path.
    if (!IsSeparator(folder[baseLength - 1]) && !IsSeparator(path[baseLength])) return false;

    // Finds the separator that ends the folder. For base "C:\a\b" it is path[6] itself; for
    // "C:\a\b\" baseLength is 7 and the loop steps back once.
    size_t at = baseLength;
    while (!IsSeparator(path[at])) {
        if (at == 0) return false;
        --at;
    }
    const char* rest = path + at + 1;
    size_t restLength = std::strlen(rest);
    if (restLength == 0 || restLength >= capacity) return false;
    std::memcpy(out, rest, restLength + 1);
    return true;
}

bool PathExists(const char* path) { return path && Win32Access(path, 0) == 0; }

bool PathAccessible(const char* path, int32_t mode) {
    // Indexed by mode, so the range check must precede the lookup.
    static constexpr int kModes[] = {kAccessWrite, kAccessRead, kAccessWrite | kAccessRead};
    if (!path || mode < 0 || mode > 2) return false;
    return Win32Access(path, kModes[mode]) == 0;
}

bool ComposePath(char* path, size_t capacity, const char* extension) {
    if (!path) return false;
    char drive[kCrtMaxDrive], folder[kCrtMaxDir], name[kCrtMaxFname];
    CrtSplitPath(path, drive, folder, name, nullptr);
    // The length is settled before path is written, so a refusal leaves it as it was. "C:\a\b.txt"
    // with "bak" gives 2 + 3 + 1 + 4 = 10 characters and needs a capacity of 11. The dot is added
    // here, so extension comes without one.
    size_t total = std::strlen(drive) + std::strlen(folder) + std::strlen(name) +
                   (extension ? 1 + std::strlen(extension) : 0);
    if (total >= capacity) return false;
    char composed[kCrtMaxDrive + kCrtMaxDir + kCrtMaxFname + kCrtMaxExt + 1];
    if (total >= sizeof composed) return false;
    std::strcpy(composed, drive);
    std::strcat(composed, folder);
    std::strcat(composed, name);
    if (extension) {
        std::strcat(composed, ".");
        std::strcat(composed, extension);
    }
    std::memcpy(path, composed, total + 1);
    return true;
}

void SplitExtension(const char* name, char* out, size_t capacity) {
    if (!name || !out) return;
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot ? dot + 1 : name + std::strlen(name);
    CopyToField(out, capacity, extension);
}

int32_t GetBaseName(const char* path, char* out, size_t capacity) {
    if (!path || !out) return -1;
    char work[kPathWorkBytes];
    size_t length = strnlen(path, kPathWorkBytes - 1);
    std::memcpy(work, path, length);
    work[length] = '\0';
    const char* start = AfterLastSeparator(work);
    // Searching from the name on keeps a dot in a folder from counting: "C:\a.b\c" gives "c".
    const char* dot = std::strrchr(start, '.');
    const char* end = dot ? dot : start + std::strlen(start);
    CopyToField(out, capacity, start, static_cast<size_t>(end - start));
    return 0;
}

int32_t GetBaseNameOfLengthPrefixed(const unsigned char* path, char* out, size_t capacity) {
    if (!path) return -1;
    // A length byte reaches 255 at most, so 256 bytes hold the text and its zero.
    char text[256];
    LengthPrefixedToCString(text, path);
    return GetBaseName(text, out, capacity);
}
