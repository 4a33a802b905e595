#include "engine/scene/MapFileLookup.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "engine/port/IndexedString.h"
#include "engine/port/MacPath.h"
#include "engine/port/PathRoutines.h"

namespace {

constexpr size_t kShortestMapPath = 2;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view TrimSeparators(std::string_view text, bool leading, bool trailing) {
    while (leading && !text.empty() && IsSeparator(text.front())) text.remove_prefix(1);
    while (trailing && !text.empty() && IsSeparator(text.back())) text.remove_suffix(1);
    return text;
}

// Lower case (ASCII only, whatever the locale) with '\' for '/'.
std::string ComparisonForm(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '/') c = '\\';
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// A full Windows path: a drive letter, ':' and a separator.
bool IsFullWindowsPath(std::string_view path) {
    return path.size() > kShortestMapPath && path[1] == ':' && IsSeparator(path[2]);
}

// folder, then each non-empty part, with exactly one '\' between them into
// out; false (out untouched) when the result does not fit.
bool JoinPath(std::string_view folder, std::initializer_list<std::string_view> parts, char (&out)[kDualPathBytes]) {
    std::string joined(TrimSeparators(folder, false, true));
    for (std::string_view part : parts) {
        part = TrimSeparators(part, true, true);
        if (part.empty()) continue;
        joined += '\\';
        joined += part;
    }
    if (joined.size() >= sizeof out) return false;
    std::memcpy(out, joined.c_str(), joined.size() + 1);
    return true;
}

}  // namespace

MapFileLookup LookUpMapFile(const char* name, std::string_view vorizFolder, char (&path)[kDualPathBytes]) {
    // A copy: name may be path itself, which the candidates overwrite.
    const std::string stored(name ? name : "", name ? strnlen(name, kDualPathBytes - 1) : 0);
    std::memcpy(path, stored.c_str(), stored.size() + 1);
    if (stored.size() <= kShortestMapPath || IsFullWindowsPath(stored)) return MapFileLookup::AsNamed;
    if (vorizFolder.empty()) return MapFileLookup::Missing;

    const std::string storedForm = ComparisonForm(stored);
    // The places in the order they are tried: each map folder's, then the
    // Voriz folder's own. Places that come out the same (the list's entries
    // left empty, or a name that holds the map folder) are asked about
    // once: the disk gives the same answer again.
    std::string tried[std::size(kMapFolderEntries) + 1];
    size_t count = 0;
    auto exists = [&](const std::string& place) {
        if (std::find(tried, tried + count, place) != tried + count) return false;
        tried[count++] = place;
        return PathExists(place.c_str());
    };
    char joined[kDualPathBytes];
    for (const int16_t entryNumber : kMapFolderEntries) {
        char candidate[kIndexedStringBytes] = {};
        GetIndexedString(candidate, kMapFolderList, entryNumber);
        const std::string_view sub = TrimSeparators(candidate[0] ? candidate : kDefaultMapFolder, true, true);
        const bool named = storedForm.find(ComparisonForm(sub)) != std::string::npos;
        if (!JoinPath(vorizFolder, {named ? std::string_view() : sub, stored}, joined)) continue;
        if (exists(joined)) {
            std::memcpy(path, joined, sizeof joined);
            return MapFileLookup::Found;
        }
    }
    const bool anyMapFolder = count > 0;
    if (JoinPath(vorizFolder, {stored}, joined) && exists(joined)) {
        std::memcpy(path, joined, sizeof joined);
        return MapFileLookup::Found;
    }
    // Named by the first map folder's path, the first place tried.
    if (anyMapFolder) std::memcpy(path, tried[0].c_str(), tried[0].size() + 1);
    return MapFileLookup::Missing;
}

bool EngineMapFile(const char* name, char (&path)[kDualPathBytes]) {
    path[0] = '\0';
    if (!name || !*name) return false;
    char folder[kDualPathBytes];
    // An engine without a current folder looks in none: the name stays,
    // and then cannot be joined below.
    if (!EngineCurrentFolderPath(folder, sizeof folder)) folder[0] = '\0';
    char resolved[kDualPathBytes];
    LookUpMapFile(name, folder, resolved);
    if (!IsRelativeWinPath(resolved)) {
        std::memcpy(path, resolved, sizeof path);
        return true;
    }
    return FolderRelativeWinPath(0, 0, resolved, path, sizeof path);
}
