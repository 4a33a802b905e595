/*
 * Presents Windows drives and folders as volume numbers and folder ids. A volume is the negative
 * drive number (-1 for A, -3 for C), and an id is a position in a table that grows as folders are
 * met. Most calls turn volume, id and name into a full path through ResolveName and FolderPathOf,
 * ask the disk about it, and turn the folder found back into an id with IdOfFolder. The folder
 * table, default folder, cached listings, Finder information and mode flags all live in the
 * catalog part of the current toolbox state.
 */
#include "platform/toolbox/ToolboxCatalog.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxFileTypes.h"
#include "platform/toolbox/ToolboxResourceState.h"
#include "platform/toolbox/ToolboxResources.h"
#include "platform/toolbox/ToolboxState.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Folder.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32WholeFile.h"

namespace {

// Ids from the table start here, which keeps 0 free to mean the default folder.
constexpr int32_t kFirstFolderId = 16;
constexpr int kDriveCount = 26;
// A stored name begins with a one-byte count, so it cannot be longer.
constexpr size_t kMaxLeafName = 255;

ToolboxCatalogState& Catalog() { return ToolboxCurrentState().catalog; }

int16_t VolumeOfDrive(char letter) { return static_cast<int16_t>(-(Win32DriveIndex(letter) + 1)); }

// Reverses VolumeOfDrive: -3 gives 'A' + 2, which is C. Anything outside -1..-26 gives the null
// character, including 0, so a caller must replace 0 by the default volume first.
char DriveOfVolume(int16_t volume) {
    return volume <= -1 && volume >= -kDriveCount ? static_cast<char>('A' + (-volume - 1)) : '\0';
}

bool IsRoot(const std::string& full) { return full.size() == 3; }  // "X:\"

bool IsFolder(const std::string& full) {
    uint32_t attributes = GetFileAttributesA(full.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A cut at index 2 is the backslash after the drive, which has to stay: C:\a gives C:\, while
// C:\a\b gives C:\a. A root is its own parent.
std::string ParentOf(const std::string& full) {
    size_t cut = full.find_last_of('\\');
    return cut <= 2 ? full.substr(0, 3) : full.substr(0, cut);
}

std::string LeafOf(const std::string& full) { return full.substr(full.find_last_of('\\') + 1); }

// The folder must not be empty. A root already ends in a backslash and gets no second one.
std::string Join(const std::string& folder, const std::string& name) {
    return folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

// The id of an existing folder given by its full Windows path.
int32_t IdOfFolder(const std::string& full) {
    // The roots of all drives share one fixed id and never enter the table; the volume tells them
    // apart.
    if (IsRoot(full)) return kToolboxRootFolderId;
    int16_t volume = VolumeOfDrive(full[0]);
    std::string hostKey;
    // Folders are compared by host path, so two spellings that map to the same host path share one
    // id. Without a mapping the given path serves as the key.
    if (!Win32MapPath(full.c_str(), &hostKey)) hostKey = full;
    for (size_t i = 0; i < Catalog().folders.size(); ++i) {
        const ToolboxKnownFolder& known = Catalog().folders[i];
        // The id is the position plus 16, so the third entry is 18. Removing or reordering entries
        // would make ids already handed out point at other folders.
        if (known.volume == volume && known.hostKey == hostKey) return kFirstFolderId + static_cast<int32_t>(i);
    }
    // Keep the spelling found on the disk: the host path holds one matched
    // name per component after the drive's root.
    std::string spelled = full.substr(0, 2);
    std::string root = Win32DriveRoot(full[0]);
    if (hostKey.compare(0, root.size(), root) == 0 && hostKey.size() > root.size()) {
        // The text so far is only the drive and colon, so a remainder of /Data/Maps completes it
        // to C:\Data\Maps.
        for (char c : hostKey.substr(root.size())) spelled += c == '/' ? '\\' : c;
    } else {
        spelled = full;
    }
    Catalog().folders.push_back({volume, spelled, hostKey});
    return kFirstFolderId + static_cast<int32_t>(Catalog().folders.size() - 1);
}

void EnsureDefault() {
    if (Catalog().haveDefault) return;
    char module[MAX_PATH];
    std::string full;
    std::string folder = "C:\\";
    if (GetModuleFileNameA(nullptr, module, sizeof module) > 0 && Win32FullPath(module, &full)) folder = ParentOf(full);
    Catalog().haveDefault = true;
    Catalog().defaultVolume = VolumeOfDrive(folder[0]);
    Catalog().defaultFolder = IdOfFolder(folder);
    // Stays on the program's drive even after ToolboxGetFolderInfo moves the default elsewhere.
    Catalog().applicationVolume = Catalog().defaultVolume;
}

// Full Windows path of the folder (volume, id); the folder must exist.
int16_t FolderPathOf(int16_t volume, int32_t folderId, std::string* path) {
    EnsureDefault();
    if (volume == 0) volume = Catalog().defaultVolume;
    char drive = DriveOfVolume(volume);
    if (!drive) return kToolboxNoSuchVolume;
    // Id 0 means the default folder only on the default volume. On another volume it means that
    // drive's root, because the default id belongs to a folder of a different drive.
    if (folderId == 0) folderId = volume == Catalog().defaultVolume ? Catalog().defaultFolder : kToolboxRootFolderId;
    if (folderId == kToolboxRootFolderId) {
        *path = std::string(1, drive) + ":\\";
    } else {
        size_t position = static_cast<size_t>(folderId - kFirstFolderId);
        // An id is good only with the volume it was made for: an id given out for a folder on C is
        // refused when asked for with the volume of D.
        if (folderId < kFirstFolderId || position >= Catalog().folders.size() ||
            Catalog().folders[position].volume != volume)
            return kToolboxFolderNotFound;
        *path = Catalog().folders[position].winPath;
    }
    // Checked on every call, since the folder may have been removed or renamed after its id was
    // handed out.
    return IsFolder(*path) ? 0 : kToolboxFolderNotFound;
}

// The text is not null-terminated; its length is the first byte. A null name counts as an empty
// one.
std::string NameText(const unsigned char* name) {
    return name ? std::string(reinterpret_cast<const char*>(name + 1), name[0]) : std::string();
}

// Full Windows path of name taken in (volume, folderId).
int16_t ResolveName(int16_t volume, int32_t folderId, const unsigned char* name, std::string* full) {
    std::string text = NameText(name);
    bool hasDrive = text.size() >= 2 && Win32DriveIndex(text[0]) >= 0 && text[1] == ':';
    const bool fromRoot = text.size() > 2 && (text[2] == '\\' || text[2] == '/');
    // A complete path makes volume and folderId irrelevant, so it returns before they are checked
    // and works even when they are invalid.
    if (hasDrive && fromRoot) return Win32FullPath(text.c_str(), full) ? 0 : kToolboxBadName;
    std::string base;
    // The result is not returned at once, because a name with a drive letter can still be resolved
    // from that drive's root when this folder is unusable.
    int16_t result = FolderPathOf(volume, folderId, &base);
    if (hasDrive) {
        // "C:name" is taken in the current folder of drive C: the folder it
        // is given in when that is on the drive, else the drive's root;
        // never the process's working folder.
        const bool sameDrive = result == 0 && Win32DriveIndex(base[0]) == Win32DriveIndex(text[0]);
        // C:Maps given in C:\Game becomes C:\Game\Maps; given in D:\Game it becomes C:\Maps.
        const std::string joined = sameDrive ? Join(base, text.substr(2)) : text.substr(0, 2) + "\\" + text.substr(2);
        return Win32FullPath(joined.c_str(), full) ? 0 : kToolboxBadName;
    }
    if (result != 0) return result;
    // No name means the folder itself.
    if (text.empty()) {
        *full = base;
        return 0;
    }
    // A leading slash keeps only the drive of the folder: \Maps given in C:\Game becomes C:\Maps.
    std::string joined = (text[0] == '\\' || text[0] == '/') ? base.substr(0, 2) + text : Join(base, text);
    return Win32FullPath(joined.c_str(), full) ? 0 : kToolboxBadName;
}

// Writes the count byte and then the text, cut to fit: a 32-byte buffer takes at most 31
// characters. No terminator is added, and a null or zero-sized buffer is left alone.
void StoreName(const std::string& text, unsigned char* buffer, int32_t bytes) {
    if (!buffer || bytes < 1) return;
    size_t n = std::min({text.size(), kMaxLeafName, static_cast<size_t>(bytes - 1)});
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, text.data(), n);
}

// Reads a folder once and then answers from the cache, so that positions stay put between calls
// even if the disk changes. The reference points into the cache, and a later refresh of the same
// folder replaces what it shows. A folder that cannot be read is cached as an empty list.
const std::vector<ToolboxCatalogEntry>& Listing(const std::string& folder, bool refresh) {
    auto it = Catalog().listings.find(folder);
    if (it != Catalog().listings.end() && !refresh) return it->second;
    std::vector<ToolboxCatalogEntry> entries;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(Join(folder, "*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            entries.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return Catalog().listings[folder] = std::move(entries);
}

// Fails instead of cutting the text, and leaves the buffer untouched then. The capacity includes
// the terminator, so 10 characters need 11 bytes.
bool CopyOut(const std::string& text, char* out, size_t capacity) {
    if (!out || text.size() >= capacity) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

}  // namespace

// Changes only the bits set in each mask: a word of 0x0F with mask 0x03 and value 0x01 becomes
// 0x0D.
int16_t ToolboxSetModeFlags(uint32_t mask1, uint32_t value1, uint32_t mask2, uint32_t value2) {
    Catalog().mode[0] = (Catalog().mode[0] & ~mask1) | (value1 & mask1);
    Catalog().mode[1] = (Catalog().mode[1] & ~mask2) | (value2 & mask2);
    return 0;
}

uint32_t ToolboxModeFlags(int32_t word) { return word == 0 || word == 1 ? Catalog().mode[word] : 0; }

// Makes the named folder the new default, besides writing its volume and id back into the record.
// If the name does not lead to an existing folder, the earlier default and the record stay as they
// were.
int16_t ToolboxGetFolderInfo(CatalogRecord* record, int32_t) {
    if (!record) return kToolboxParamError;
    EnsureDefault();  // before a new default, so that the first use cannot replace it
    std::string full;
    int16_t result = ResolveName(record->volume, record->folderId, record->name, &full);
    if (result != 0) return result;
    if (!IsFolder(full)) return kToolboxFolderNotFound;
    Catalog().defaultVolume = VolumeOfDrive(full[0]);
    Catalog().defaultFolder = IdOfFolder(full);
    record->volume = Catalog().defaultVolume;
    record->folderId = Catalog().defaultFolder;
    return 0;
}

// Finds a folder as ToolboxGetFolderInfo does but leaves the default alone.
int16_t ToolboxResolvePath(CatalogRecord* record, int32_t) {
    if (!record) return kToolboxParamError;
    EnsureDefault();
    // Without a name the answer is the default folder, whatever volume and id the record came
    // with.
    if (!record->name || record->name[0] == 0) {
        record->volume = Catalog().defaultVolume;
        record->folderId = Catalog().defaultFolder;
        return 0;
    }
    std::string full;
    int16_t result = ResolveName(record->volume, record->folderId, record->name, &full);
    if (result != 0) return result;
    if (!IsFolder(full)) return kToolboxFolderNotFound;
    record->volume = VolumeOfDrive(full[0]);
    record->folderId = IdOfFolder(full);
    return 0;
}

// Serves a walk through a folder with index 1, 2, 3 and so on. Index 1 reads the folder anew and
// later ones use that listing, so entries are neither skipped nor repeated when files change in
// between. The walk ends with kToolboxFileNotFound once the index passes the last entry.
int16_t ToolboxGetCatalogEntry(CatalogRecord* record, int32_t) {
    if (!record) return kToolboxParamError;
    if (record->index < 1) return kToolboxParamError;
    std::string folder;
    int16_t result = FolderPathOf(record->volume, record->folderId, &folder);
    if (result != 0) return result;
    const std::vector<ToolboxCatalogEntry>& entries = Listing(folder, record->index == 1);
    if (static_cast<size_t>(record->index) > entries.size()) return kToolboxFileNotFound;
    const ToolboxCatalogEntry entry = entries[static_cast<size_t>(record->index - 1)];
    StoreName(entry.name, record->name, record->nameBytes);
    record->parentFolderId = IdOfFolder(folder);
    if (entry.folder) {
        record->attributes = kCatalogFolderAttribute;
        record->fileType = 0;
        // Overwrites the id that selected the folder being walked, so the caller has to set it
        // again before asking for the next index. The walked folder's id is in parentFolderId.
        record->folderId = IdOfFolder(Join(folder, entry.name));
    } else {
        record->attributes = 0;
        record->fileType = ToolboxFileTypeOfName(entry.name.c_str());
    }
    return 0;
}

// Replaces volume and id by the folder the name leads to: the folder itself when it names one,
// else the folder holding the file. The name field is not changed.
int16_t ToolboxResolveSpec(CatalogRecord* spec, int32_t) {
    if (!spec) return kToolboxParamError;
    std::string full;
    int16_t result = ResolveName(spec->volume, spec->folderId, spec->name, &full);
    if (result != 0) return result;
    uint32_t attributes = GetFileAttributesA(full.c_str());
    // Tells a missing file in an existing folder apart from a path whose folder is missing too.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return IsFolder(ParentOf(full)) ? kToolboxFileNotFound : kToolboxFolderNotFound;
    std::string folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? full : ParentOf(full);
    spec->volume = VolumeOfDrive(folder[0]);
    spec->folderId = IdOfFolder(folder);
    return 0;
}

// Fills the spec even when the file does not exist yet. The kToolboxFileNotFound returned then
// still comes with a usable spec, unlike the other errors, which leave it untouched.
int16_t ToolboxMakeFileSpec(int16_t volume, int32_t folderId, const unsigned char* name, ToolboxFileSpec* spec) {
    if (!spec) return kToolboxParamError;
    if (!name || name[0] == 0) return kToolboxBadName;
    std::string full;
    int16_t result = ResolveName(volume, folderId, name, &full);
    if (result != 0) return result;
    // A root has neither a parent nor a last component to store.
    if (IsRoot(full)) return kToolboxBadName;
    std::string parent = ParentOf(full);
    std::string leaf = LeafOf(full);
    if (leaf.size() > kMaxLeafName) return kToolboxBadName;
    if (!IsFolder(parent)) return kToolboxFolderNotFound;
    spec->volume = VolumeOfDrive(parent[0]);
    spec->parentId = IdOfFolder(parent);
    std::memset(spec->name, 0, sizeof spec->name);
    StoreName(leaf, spec->name, kCatalogNameBytes);
    return GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES ? kToolboxFileNotFound : 0;
}

int16_t ToolboxDeleteFileSpec(const ToolboxFileSpec* spec) {
    char path[MAX_PATH];
    // An empty name or a path too long for the buffer also ends here and is reported as
    // kToolboxFolderNotFound.
    if (!spec || !ToolboxFileSpecPath(spec, path, sizeof path))
        return spec ? kToolboxFolderNotFound : kToolboxParamError;
    uint32_t attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return kToolboxFileNotFound;
    // Tested beforehand because DeleteFileA refuses a folder with an access error, which would
    // come out as kToolboxFileLocked below.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kToolboxFileBusy;
    if (DeleteFileA(path)) return 0;
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return kToolboxFileNotFound;
        case ERROR_ACCESS_DENIED: return kToolboxFileLocked;
        case ERROR_SHARING_VIOLATION: return kToolboxFileBusy;
        default: return kToolboxIoError;
    }
}

int16_t ToolboxGetFileLocation(FileLocationRecord* record) {
    if (!record) return kToolboxParamError;
    ToolboxResourceFileRecord* file = ToolboxFindOpenFile(record->fileReference);
    // The names on disk, under the drive that holds the file.
    std::string host, full;
    if (!file) return kToolboxBadFileReference;
    // The open file keeps either a host path or a Windows path. Both are brought to the host form
    // first, then back to a Windows path from which the folder and name are taken.
    if (file->location.hostPath)
        host = file->location.path;
    else if (!Win32MapPath(file->location.path.c_str(), &host))
        return kToolboxBadFileReference;
    if (!Win32HostToWinPath(host, &full) || IsRoot(full)) return kToolboxBadFileReference;
    std::string parent = ParentOf(full);
    record->volume = VolumeOfDrive(parent[0]);
    record->parentFolderId = IdOfFolder(parent);
    StoreName(LeafOf(full), record->name, record->nameBytes);
    return 0;
}

bool ToolboxFolderPath(int16_t volume, int32_t folderId, char* out, size_t capacity) {
    std::string path;
    return FolderPathOf(volume, folderId, &path) == 0 && CopyOut(path, out, capacity);
}

// Only the folder has to exist; the file itself is not looked for, so the path can be used for a
// file that is yet to be made.
bool ToolboxFileSpecPath(const ToolboxFileSpec* spec, char* out, size_t capacity) {
    std::string folder;
    if (!spec || spec->name[0] == 0 || FolderPathOf(spec->volume, spec->parentId, &folder) != 0) return false;
    return CopyOut(Join(folder, NameText(spec->name)), out, capacity);
}

bool ToolboxFolderKey(int16_t volume, int32_t folderId, std::string* key) {
    std::string folder;
    if (!key || FolderPathOf(volume, folderId, &folder) != 0) return false;
    return Win32FileKey(folder.c_str(), key);
}

// --- Finder information ----------------------------------------------------

namespace {

// The key of an existing file (not a folder) named in (volume, default folder).
int16_t FinderKey(const unsigned char* name, int16_t volume, std::string* full, std::string* key) {
    if (!name || name[0] == 0) return kToolboxBadName;
    // Id 0 selects the default folder on the default volume and the root on any other.
    int16_t result = ResolveName(volume, 0, name, full);
    if (result != 0) return result;
    const uint32_t attributes = GetFileAttributesA(full->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return kToolboxFileNotFound;
    return Win32FileKey(full->c_str(), key) ? 0 : kToolboxBadName;
}

}  // namespace

int16_t ToolboxGetFinderInfo(const unsigned char* name, int16_t volume, FinderInfoRecord* info) {
    if (!info) return kToolboxParamError;
    std::string full, key;
    int16_t result = FinderKey(name, volume, &full, &key);
    if (result != 0) return result;
    // Information set earlier for this file wins. Otherwise the type is derived from the file name
    // and the creator is 0.
    auto it = Catalog().finderInfo.find(key);
    if (it != Catalog().finderInfo.end()) {
        info->fileType = it->second.first;
        info->creator = it->second.second;
    } else {
        info->fileType = ToolboxFileTypeOfName(full.c_str());
        info->creator = 0;
    }
    return 0;
}

int16_t ToolboxSetFinderInfo(const unsigned char* name, int16_t volume, const FinderInfoRecord* info) {
    if (!info) return kToolboxParamError;
    std::string full, key;
    int16_t result = FinderKey(name, volume, &full, &key);
    if (result != 0) return result;
    // Kept in the toolbox state only; nothing is written to the file. Setting it again replaces
    // the earlier pair.
    Catalog().finderInfo[key] = {info->fileType, info->creator};
    return 0;
}

// --- The two path calls of the host's universe start ------------------------

int32_t ToolboxResolveFolderPath(const char* winPath, int16_t* volume) {
    // Cleared first, so every failure below gives id 0 and volume 0.
    if (volume) *volume = 0;
    if (!winPath || !winPath[0]) return 0;
    // StoreName would cut a longer path, and the shortened one could name a different folder.
    if (std::strlen(winPath) > kMaxLeafName) return 0;
    unsigned char name[kCatalogNameBytes] = {};
    StoreName(winPath, name, kCatalogNameBytes);
    CatalogRecord record;
    record.name = name;
    if (ToolboxResolvePath(&record, 0) != 0) return 0;
    if (volume) *volume = record.volume;
    return record.folderId;
}

int16_t ToolboxApplicationVolume() {
    // This may be the first catalog call, before the volume has been set.
    EnsureDefault();
    return Catalog().applicationVolume;
}
