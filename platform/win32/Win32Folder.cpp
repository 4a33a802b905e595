/*
 * Answers folder, drive and file name calls from the host file system, with the settings in
 * Folders() taking precedence over what the host reports. Paths cross between Windows and host
 * form through the path mapping, and the std::filesystem calls use error codes, so a host failure
 * becomes a last error or a default. A folder search is a snapshot: FindFirstFileA reads, filters
 * and sorts the whole folder into a registered object, FindNextFileA only steps through it, and
 * FindClose ends it. Temporary names come from a counter kept in the shared state, so successive
 * calls move on to new numbers.
 */
#include "platform/win32/Win32Folder.h"

#include "platform/win32/Win32FolderTesting.h"
#include "platform/win32/Win32State.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crt/CrtStrings.h"
#include "platform/win32/Win32Error.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDriveCount = kWin32DriveCount;
constexpr uint32_t kSectorBytes = 512;
// Serves both as a 16-bit mask and as the length of the number cycle, so a temporary number has at
// most four hexadecimal digits.
constexpr uint32_t kMaxTempNumber = 0xFFFF;
constexpr size_t kTempPrefixChars = 3;

Win32FolderState& Folders() { return Win32CurrentState().folders; }

// The result of one search. The entries are fixed when the search opens, so later changes in the
// folder do not show; next is the index FindNextFileA hands out, and a registered list holds at
// least one entry.
struct Win32FindList : Win32Object {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// A set folder wins. Otherwise the host's folder is translated, and "C:\" stands in when the host
// has none or it has no Windows form.
std::string TempFolder() {
    if (!Folders().tempPath.empty()) return Folders().tempPath;
    std::error_code ec;
    fs::path host = fs::temp_directory_path(ec);
    std::string win;
    if (ec || !Win32HostToWinPath(host.string(), &win)) win = "C:\\";
    return win;
}

// Reads the link that Linux keeps to the running executable; where it cannot be read or mapped, a
// fixed name is returned so that callers still get a full path.
std::string ModuleName() {
    if (!Folders().moduleName.empty()) return Folders().moduleName;
    std::error_code ec;
    fs::path host = fs::read_symlink("/proc/self/exe", ec);
    std::string win;
    if (ec || !Win32HostToWinPath(host.string(), &win)) win = "C:\\host.exe";
    return win;
}

// name against pattern ('*' any run, '?' any one character), other
// characters equal but for ASCII case, whatever the locale: as the path
// mapping matches components.
bool MatchWildcard(const char* pattern, const char* name) {
    // Iterative '*' matching with one back-tracking point.
    const char* star = nullptr;
    // Where in name the retry after the last '*' starts; each mismatch moves it on by one, which
    // lets the star take one more character.
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || CrtFoldAscii(*pattern) == CrtFoldAscii(*name)) {
            ++pattern;
            ++name;
        } else if (star) {
            // Only the latest star needs retrying. With "*ab" against "aab", 'a' matches, 'b'
            // fails on the second 'a', and the retry from there matches "ab".
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // "name.*" and "*.*" also match names without a dot.
    if (pattern[0] == '.' && pattern[1] == '*' && pattern[2] == '\0') return true;
    return *pattern == '\0';
}

// a before b ignoring ASCII case alone, whatever the locale, in the order
// of CrtStricmp; names equal so go in byte order, so that the order is
// stable.
bool LessNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so characters above 127 sort after the ASCII ones even where
        // char is signed.
        const auto ca = static_cast<unsigned char>(CrtFoldAscii(a[i]));
        const auto cb = static_cast<unsigned char>(CrtFoldAscii(b[i]));
        if (ca != cb) return ca < cb;
    }
    // A name that is the beginning of another sorts first. "README" and "readme" differ only in
    // case and fall back to byte order, which puts "README" first.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Drive letter of a root path such as "C:\"; the current folder's for null.
int RootDrive(const char* rootPath) {
    if (!rootPath) {
        char current[MAX_PATH];
        return GetCurrentDirectoryA(sizeof current, current) ? Win32DriveIndex(current[0]) : -1;
    }
    // The tests run left to right and stop at the terminator, so a short string is not read past
    // its end. "C:" and "C:\dir" are no root paths and give -1.
    if (rootPath[0] && rootPath[1] == ':' && (rootPath[2] == '\\' || rootPath[2] == '/') && rootPath[3] == '\0')
        return Win32DriveIndex(rootPath[0]);
    return -1;
}

// Saturates, so that a count too large for 32 bits reads as the maximum and not as a small wrapped
// number.
uint32_t Clamp32(uint64_t value) { return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value); }

}  // namespace

uint32_t GetTempPathA(uint32_t size, char* buffer) {
    std::string folder = TempFolder();
    if (folder.back() != '\\') folder += '\\';
    uint32_t length = static_cast<uint32_t>(folder.size());
    // The terminator needs a byte too. For "C:\" (length 3) a size of 3 returns 4 and copies
    // nothing, while a size of 4 copies and returns 3; a result not below size therefore means
    // that the buffer was too small.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, folder.c_str(), length + 1);
    return length;
}

uint32_t GetTempFileNameA(const char* pathName, const char* prefix, uint32_t unique, char* result) {
    if (!pathName || !result) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = pathName;
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    // strnlen stops after three characters, so a longer prefix is cut without looking for its end.
    if (prefix) base.append(prefix, strnlen(prefix, kTempPrefixChars));
    auto compose = [&](uint32_t number, std::string* name) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X.TMP", number);
        *name = base + hex;
        // Strictly below MAX_PATH, which leaves room for the terminator in the caller's buffer.
        return name->size() < MAX_PATH;
    };
    std::string name;
    if (unique != 0) {
        // Only the low 16 bits count: 0x12345 gives a name ending in "2345.TMP" and returns
        // 0x2345. No file is created or looked for on this path.
        unique &= kMaxTempNumber;
        if (!compose(unique, &name)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::memcpy(result, name.c_str(), name.size() + 1);
        return unique;
    }
    // Zero means not started yet. Starting from the process id makes processes that share a folder
    // likely to try different numbers first.
    if (Folders().nextTempNumber == 0) Folders().nextTempNumber = static_cast<uint32_t>(::getpid()) & kMaxTempNumber;
    for (uint32_t tries = 0; tries < kMaxTempNumber; ++tries) {
        // Zero would read as failure, so the cycle skips it: 5 is followed by 6, and 0xFFFF %
        // 0xFFFF + 1 wraps to 1. The loop tries each number once.
        uint32_t number = Folders().nextTempNumber % kMaxTempNumber + 1;  // 1..FFFF
        Folders().nextTempNumber = number;
        if (!compose(number, &name)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        // The creation itself is the test for a free name. A separate check beforehand would leave
        // a gap in which another program could take the name.
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            std::memcpy(result, name.c_str(), name.size() + 1);
            return number;
        }
        // Only a taken name is worth another number. Other errors end the search at once and keep
        // the last error that CreateFileA set.
        if (GetLastError() != ERROR_FILE_EXISTS) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

uint32_t GetModuleFileNameA(void*, char* buffer, uint32_t size) {
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string name = ModuleName();
    // A name exactly as long as the buffer does not fit either: the 11 characters of "C:\host.exe"
    // with size 11 are cut to 10 and return 11.
    if (name.size() >= size) {
        std::memcpy(buffer, name.c_str(), size - 1);
        buffer[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<uint32_t>(name.size());
}

bool CreateDirectoryA(const char* pathName, SECURITY_ATTRIBUTES*) {
    std::string host;
    if (!Win32MapPath(pathName, &host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as an
    // existing name.
    if (fs::exists(fs::symlink_status(host, ec))) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return false;
    }
    // One level is made per call, so the parent must already be a folder. A folder that appears
    // after the check above makes create_directory return false and ends here as well.
    if (!fs::is_directory(fs::path(host).parent_path(), ec) || !fs::create_directory(host, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

uint32_t GetDriveTypeA(const char* rootPath) {
    int drive = RootDrive(rootPath);
    if (drive < 0) return DRIVE_NO_ROOT_DIR;
    // Any value from zero up is a setting, DRIVE_UNKNOWN included; a negative one means asking the
    // host.
    if (Folders().driveType[drive] >= 0) return static_cast<uint32_t>(Folders().driveType[drive]);
    std::error_code ec;
    std::string root = Win32DriveRoot(static_cast<char>('A' + drive));
    return fs::is_directory(root.empty() ? "/" : root, ec) ? DRIVE_FIXED : DRIVE_NO_ROOT_DIR;
}

bool GetDiskFreeSpaceA(const char* rootPath, uint32_t* sectorsPerCluster, uint32_t* bytesPerSector,
                       uint32_t* freeClusters, uint32_t* totalClusters) {
    int drive = RootDrive(rootPath);
    if (drive < 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Works on a copy, so figures taken from the host are not stored and the next call measures
    // again.
    Win32DiskFigures figures = Folders().disks[drive];
    if (!figures.set) {
        std::string root = Win32DriveRoot(static_cast<char>('A' + drive));
        struct statvfs vfs;
        if (::statvfs(root.empty() ? "/" : root.c_str(), &vfs) != 0) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return false;
        }
        // statvfs counts blocks in units of f_frsize; f_bsize is used only when that is zero.
        uint64_t blockBytes = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        uint64_t totalSectors = vfs.f_blocks * blockBytes / kSectorBytes;
        uint64_t freeSectors = vfs.f_bavail * blockBytes / kSectorBytes;
        // Grow the cluster until the counts fit 32 bits.
        uint64_t cluster = 1;
        while (totalSectors / cluster > UINT32_MAX && cluster < (1u << 16)) cluster *= 2;
        // A 4 TiB disk has 2^33 sectors. Two sectors per cluster still leave 2^32, one too many,
        // so the cluster becomes 4 and the total 2^31. Growth stops at 65536 sectors, after which
        // the counts are clamped.
        figures = {true, static_cast<uint32_t>(cluster), kSectorBytes, Clamp32(freeSectors / cluster),
                   Clamp32(totalSectors / cluster)};
    }
    if (sectorsPerCluster) *sectorsPerCluster = figures.sectorsPerCluster;
    if (bytesPerSector) *bytesPerSector = figures.bytesPerSector;
    if (freeClusters) *freeClusters = figures.freeClusters;
    if (totalClusters) *totalClusters = figures.totalClusters;
    return true;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    std::string full;
    if (!data || !Win32FullPath(pattern, &full)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    size_t cut = full.find_last_of('\\');
    // Keeps the trailing '\', so "C:\*.txt" searches "C:\". Only the last component is matched as
    // a wildcard.
    std::string folder = full.substr(0, cut + 1);
    std::string wildcard = full.substr(cut + 1);
    std::string host;
    std::error_code ec;
    if (wildcard.empty() || !Win32MapPath(folder.c_str(), &host) || !fs::is_directory(host, ec)) {
        SetLastError(wildcard.empty() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    fs::directory_iterator it(host, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Names that would not fit cFileName with the terminator are left out of the listing.
        if (name.size() < MAX_PATH && MatchWildcard(wildcard.c_str(), name.c_str())) names.push_back(name);
    }
    std::sort(names.begin(), names.end(), LessNoCase);

    auto* find = new Win32FindList;
    for (const std::string& name : names) {
        // A host root of "/" is dropped first, which gives "/name" and not "//name".
        std::string entryHost = (host == "/" ? "" : host) + "/" + name;
        uint32_t attributes = Win32HostFileAttributes(entryHost);
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;  // a dangling link
        WIN32_FIND_DATAA entry;
        entry.dwFileAttributes = attributes;
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // The file may vanish or become unreadable after the listing; it then stays in the
            // result with size 0.
            uint64_t size = fs::file_size(entryHost, ec);
            if (ec) size = 0;
            entry.nFileSizeHigh = static_cast<uint32_t>(size >> 32);
            entry.nFileSizeLow = static_cast<uint32_t>(size);
        }
        std::memcpy(entry.cFileName, name.c_str(), name.size() + 1);
        find->entries.push_back(entry);
    }
    if (find->entries.empty()) {
        // The list is not registered yet, so it must be freed here.
        delete find;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = find->entries[0];
    // Entry 0 has just been handed out, so FindNextFileA goes on from entry 1.
    find->next = 1;
    return Win32RegisterObject(find);
}

bool FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
    // The cast gives null for a handle of another kind, such as a file, as well as for an unknown
    // one.
    auto* find = dynamic_cast<Win32FindList*>(Win32FindObject(handle));
    if (!find || !data) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return false;
    }
    *data = find->entries[find->next++];
    return true;
}

bool FindClose(HANDLE handle) {
    // Checks the kind first, so that a file handle passed by mistake is refused and stays open.
    if (!dynamic_cast<Win32FindList*>(Win32FindObject(handle))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    return CloseHandle(handle);
}

void Win32SetTempPath(const char* winFolder) { Folders().tempPath = winFolder ? winFolder : ""; }

void Win32SetModuleFileName(const char* winPath) { Folders().moduleName = winPath ? winPath : ""; }

void Win32SetDriveType(char letter, int32_t type) {
    int drive = Win32DriveIndex(letter);
    if (drive >= 0) Folders().driveType[drive] = type;
}

// The 64-bit parameters leave room for -1 as "not set" beside the full range of 32-bit counts. All
// four must be negative to go back to the host's figures.
void Win32SetDiskFigures(char letter, int64_t sectorsPerCluster, int64_t bytesPerSector, int64_t freeClusters,
                         int64_t totalClusters) {
    int drive = Win32DriveIndex(letter);
    if (drive < 0) return;
    if (sectorsPerCluster < 0 && bytesPerSector < 0 && freeClusters < 0 && totalClusters < 0) {
        Folders().disks[drive] = Win32DiskFigures();
        return;
    }
    Folders().disks[drive] = {true, static_cast<uint32_t>(sectorsPerCluster), static_cast<uint32_t>(bytesPerSector),
                             static_cast<uint32_t>(freeClusters), static_cast<uint32_t>(totalClusters)};
}
