/*
 * Holds one path in a fixed buffer and changes it by splitting it into parts, replacing some and
 * joining them again. Set and Assign both go through Choose, which picks between a temporary file,
 * a name beside the executable and a plain copy; Set alone records the result in the valid byte.
 * Operations that must not lose the old path save it in a second PathSpec first and end in Restore
 * when a step fails.
 */
#include "engine/port/PathSpec.h"

#include <cstring>
#include <string>

#include "platform/crt/CrtStrings.h"
#include "platform/win32/Win32Folder.h"

namespace {

size_t Length(const char* text) { return text ? std::strlen(text) : 0; }

bool HasSeparator(const char* text) { return std::strpbrk(text, "\\/") != nullptr; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The executable's path, as the operating system gives it to a 259-byte
// buffer.
bool ModulePath(char* out) {
    uint32_t n = GetModuleFileNameA(nullptr, out, kPathSpecBytes - 1);
    // GetModuleFileNameA returns the buffer size, here 259, when it has to cut the path, so that
    // value counts as failure and the longest path accepted has 258 characters.
    return n > 0 && n < kPathSpecBytes - 1;
}

}  // namespace

void PathSpec::Init() {
    valid = 1;
    path[0] = '\0';
}

void PathSpec::Clear() { path[0] = '\0'; }

bool PathSpec::Choose(const char* text) {
    if (!text) return SetTempFile();
    // An empty text has no separator either, so it ends up in SetInModuleFolder, which refuses it
    // and keeps the old path.
    if (!HasSeparator(text)) return SetInModuleFolder(text);
    if (!IsValidLength(text)) {
        Clear();
        return false;
    }
    std::memcpy(path, text, std::strlen(text) + 1);
    return true;
}

void PathSpec::Set(const char* text) { valid = Choose(text) ? 1 : 0; }

bool PathSpec::Assign(const char* text) { return Choose(text); }

void PathSpec::CopyConstruct(const PathSpec* other) {
    valid = 0;
    Clear();
    if (other) valid = SetFromPath(other) ? 1 : 0;
}

bool PathSpec::SetFromPath(const PathSpec* other) {
    if (!other) return false;
    PathParts parts;
    // The parts are local copies, so other may be this object: its path can be emptied before the
    // join. The valid byte of other is not consulted.
    other->Split(&parts);
    return MakeFromParts(parts.drive, parts.folder, parts.name, parts.extension);
}

bool PathSpec::Split(PathParts* parts) const {
    if (!parts) return false;
    *parts = PathParts();
    CrtSplitPath(path, parts->drive, parts->folder, parts->name, parts->extension);
    return true;
}

bool PathSpec::MakeFromParts(const char* drive, const char* folder, const char* name, const char* extension) {
    // The path is emptied before the parts are read, so none of them may point into this object's
    // own path.
    Clear();
    if (Length(drive) + Length(folder) + Length(name) + Length(extension) >= kPathSpecBytes) return false;
    return CrtMakePath(path, sizeof path, drive, folder, name, extension);
}

bool PathSpec::IsValidLength(const char* text) { return text && std::strlen(text) < kPathSpecBytes; }

// Always answers false, so that a caller can put the old path back and report failure in one
// expression, as in "MakeFromParts(...) || Restore(saved)".
bool PathSpec::Restore(const PathSpec& saved) {
    SetFromPath(&saved);
    return false;
}

bool PathSpec::SetInModuleFolder(const char* name) {
    PathSpec saved;
    saved.SetFromPath(this);
    char module[kPathSpecBytes];
    if (!ModulePath(module)) return Restore(saved);
    PathSpec executable;
    std::memcpy(executable.path, module, std::strlen(module) + 1);
    if (!name) return SetFromPath(&executable) || Restore(saved);
    size_t nameLength = std::strlen(name);
    if (nameLength == 0 || nameLength + 1 > kPathSpecBytes) return Restore(saved);
    PathParts parts;
    executable.Split(&parts);
    if (std::strlen(parts.drive) + std::strlen(parts.folder) + nameLength >= kPathSpecBytes) return Restore(saved);
    // The name carries its own extension, hence the null. With the executable at "C:\app\run.exe",
    // "a.ini" gives 2 + 5 + 5 = 12 characters, "C:\app\a.ini".
    return MakeFromParts(parts.drive, parts.folder, name, nullptr) || Restore(saved);
}

bool PathSpec::SetTempFile() {
    PathSpec saved;
    saved.SetFromPath(this);
    char folder[kPathSpecBytes + 1];
    uint32_t n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n > kPathSpecBytes) return Restore(saved);
    char file[MAX_PATH];
    // With 0 as the number, Windows picks a unique name and creates the file, which stays on disk
    // after this call.
    if (GetTempFileNameA(folder, kTempFilePrefix, 0, file) == 0 || !IsValidLength(file)) return Restore(saved);
    std::memcpy(path, file, std::strlen(file) + 1);
    return true;
}

bool PathSpec::SetFileName(const char* name) {
    PathSpec saved;
    saved.SetFromPath(this);
    if (!name) return Restore(saved);
    PathParts parts;
    Split(&parts);
    if (std::strlen(parts.drive) + std::strlen(parts.folder) + std::strlen(name) >= kPathSpecBytes)
        return Restore(saved);
    return MakeFromParts(parts.drive, parts.folder, name, nullptr) || Restore(saved);
}

bool PathSpec::AppendFolder(const char* name) {
    PathSpec saved;
    saved.SetFromPath(this);
    if (!name) return Restore(saved);
    size_t nameLength = std::strlen(name);
    if (nameLength == 0 || nameLength + 1 > kPathSpecBytes) return Restore(saved);
    if (std::strlen(path) + nameLength >= kPathSpecBytes) return Restore(saved);
    PathParts parts;
    Split(&parts);
    std::string folder = std::string(parts.folder) + name;
    return MakeFromParts(parts.drive, folder.c_str(), parts.name, parts.extension) || Restore(saved);
}

bool PathSpec::ToParentFolder() {
    PathSpec saved;
    saved.SetFromPath(this);
    PathParts parts;
    Split(&parts);
    size_t n = std::strlen(parts.folder);
    if (n < 2) return Restore(saved);
    // Keep everything up to the second separator from the end.
    size_t keep = 0;
    // Starts before the final separator. For "\a\b\" n is 5, the separator at index 2 is found and
    // keep is 3, leaving "\a\". Without an earlier separator, as in "a\", keep stays 0 and the
    // folder part becomes empty.
    for (size_t i = n - 1; i-- > 0;) {
        if (IsSeparator(parts.folder[i])) {
            keep = i + 1;
            break;
        }
    }
    parts.folder[keep] = '\0';
    return MakeFromParts(parts.drive, parts.folder, parts.name, parts.extension) || Restore(saved);
}

bool PathSpec::GetFileName(char* out, int32_t capacity) const {
    if (!out || capacity <= 0) return false;
    PathParts parts;
    Split(&parts);
    size_t nameLength = std::strlen(parts.name);
    size_t extensionLength = std::strlen(parts.extension);
    // Checked before the first copy, so out is untouched when the name does not fit.
    if (nameLength + extensionLength >= static_cast<size_t>(capacity)) return false;
    std::memcpy(out, parts.name, nameLength);
    std::memcpy(out + nameLength, parts.extension, extensionLength + 1);
    return true;
}

bool PathSpec::EqualsNoCase(const PathSpec* other) const { return other && MatchesNoCase(*other); }

bool PathSpec::MatchesNoCase(const PathSpec& other) const {
    // Only the valid byte of other counts; this object's own is not looked at.
    return other.valid != 0 && CrtStricmp(path, other.path) == 0;
}
