/*
 * Splits, tests and rewrites Windows paths as text. Both get_name and get_directory cut at the
 * position NameStart finds, so they agree on where the name begins; redirect joins that name to
 * each search folder and uses exists to choose.
 */
#include "platform/host/GFile.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/host/HostState.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Path.h"

namespace {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Length of the drive prefix "X:" (0 when there is none).
size_t DriveLength(std::string_view path) {
    const bool letter = !path.empty() && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return letter && path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// Position just after the last separator, or after the drive.
size_t NameStart(std::string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (IsPathSeparator(path[i - 1])) return i;
    // Without a separator the drive still counts: "C:a" has its name at 2.
    return DriveLength(path);
}

}  // namespace

GFile::GFile() = default;

GFile::GFile(const char* path) : GString(path) {}

GFile::GFile(const GString& path) : GString(path) {}

GFile& GFile::operator=(const char* path) {
    GString::operator=(path);
    return *this;
}

bool GFile::exists() const {
    if (empty()) return false;
    const uint32_t attributes = GetFileAttributesA(str);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

GString GFile::get_name() const {
    const std::string_view path(str);
    return GString(std::string(path.substr(NameStart(path))).c_str());
}

GString GFile::get_directory() const {
    const std::string_view path(str);
    const size_t start = NameStart(path);
    const size_t drive = DriveLength(path);
    size_t end = start;
    // Drop the separators before the name, but not the root's.
    while (end > drive + 1 && IsPathSeparator(path[end - 1])) --end;
    // The copy supplies the terminating null that a shortened view lacks.
    return GString(std::string(path.substr(0, end)).c_str());
}

bool GFile::redirect() {
    if (empty() || exists()) return false;
    const GString name = get_name();
    // A path ending in a separator has no name to look for.
    if (name.empty()) return false;
    for (const std::string& folder : TheHostState().searchFolders) {
        if (folder.empty()) continue;
        std::string candidate = folder;
        if (!IsPathSeparator(candidate.back())) candidate += '\\';
        candidate += name.str;
        // The same test as for the original path, so a folder of that name is passed over.
        if (GFile(candidate.c_str()).exists()) {
            *this = candidate.c_str();
            return true;
        }
    }
    return false;
}

void GFile::expand() {
    std::string full;
    if (!empty() && Win32FullPath(str, &full)) *this = full.c_str();
}

GObjectFilePlacement::AskFunction GObjectFilePlacement::s_AskFunction = nullptr;
