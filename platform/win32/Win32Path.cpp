/*
 * Turns Windows paths into host paths and back. Win32FullPath makes a path absolute against the
 * current folder; HostPathOf then puts the drive's root in front and adds the components one by
 * one, while Win32HostToWinPath goes the other way by choosing a drive. Win32ResolveHostLinks
 * follows symbolic links on host paths, and its results are what Win32PathIsInside and
 * Win32ResolveLinks compare. Drive roots and the current folder live in the current Win32 state,
 * so changing a root changes where the same Windows path leads afterwards.
 */
#include "platform/win32/Win32Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/crt/CrtStrings.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32State.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDriveCount = kWin32DriveCount;
constexpr char kDefaultDrive = 'C';

Win32PathState& Paths() { return Win32CurrentState().paths; }

// Relaxed order is enough for this counter, as no other data is published through it.
std::atomic<uint64_t> g_folderListings{0};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Splits text at separators into components, applying "." and "..".
void AppendComponents(std::vector<std::string>& components, const char* text) {
    const char* p = text;
    while (*p) {
        while (IsSeparator(*p)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p)) ++p;
        std::string component(start, p);
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            // At the root there is nothing to remove, so ".." is dropped: "\a\..\..\b" leaves just
            // "b". Components the caller passed in can be removed too, which is how "..\x" climbs
            // out of the current folder.
            if (!components.empty()) components.pop_back();
            continue;
        }
        components.push_back(std::move(component));
    }
}

// Without components the result is "C:\" with its separator; otherwise there is no trailing one,
// as in "C:\a\b".
std::string JoinWinPath(char drive, const std::vector<std::string>& components) {
    std::string out;
    out += drive;
    out += ":\\";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i) out += '\\';
        out += components[i];
    }
    return out;
}

// An empty stored value means the folder is not known yet, so the first use fills it from the
// process's working folder. Win32HostToWinPath must not call back here, or the first use would
// recurse without end.
const std::string& CurrentFolder() {
    if (Paths().currentFolder.empty()) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        std::string win;
        if (ec || !Win32HostToWinPath(cwd.string(), &win)) win = std::string(1, kDefaultDrive) + ":\\";
        Paths().currentFolder = win;
    }
    return Paths().currentFolder;
}

// Parses a full path made by Win32FullPath back into drive and components.
void SplitFullPath(const std::string& full, char* drive, std::vector<std::string>& components) {
    *drive = full[0];
    components.clear();
    // Skips the letter and the colon. For "C:\" only a separator is left, which gives no
    // components.
    AppendComponents(components, full.c_str() + 2);
}

// Equal but for ASCII case, whatever locale the process has set: the paths
// a refusal is remembered by fold ASCII case alone (FoldedHostFileKey), and
// a name that matched here but folded apart there would be read again.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (CrtFoldAscii(a[i]) != CrtFoldAscii(b[i])) return false;
    }
    return true;
}

// The name of folder's entry that matches component: exact, else ignoring
// ASCII case (smallest in byte order), else the component itself.
std::string MatchComponent(const std::string& folder, const std::string& component) {
    std::error_code ec;
    fs::path exact = fs::path(folder.empty() ? "/" : folder) / component;
    // symlink_status does not follow a link, so a dangling link still counts as an exact match. On
    // an error the listing below gets its try.
    if (fs::symlink_status(exact, ec).type() != fs::file_type::not_found && !ec) return component;
    std::string best;
    g_folderListings.fetch_add(1, std::memory_order_relaxed);
    fs::directory_iterator it(folder.empty() ? "/" : folder, ec);
    if (ec) return component;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // The order of a listing is unspecified, so the smallest name is kept rather than the
        // first: for "ball.obj", "BALL.OBJ" wins over "Ball.obj" because 'A' sorts before 'a'.
        if (EqualNoCase(name, component) && (best.empty() || name < best)) best = name;
    }
    return best.empty() ? component : best;
}

// The host path of a Windows path: its drive's root and its components,
// each matched on the disk (MatchComponent) when matched is set, else as
// written.
bool HostPathOf(const char* path, bool matched, std::string* hostPath) {
    std::string full;
    if (!hostPath || !Win32FullPath(path, &full)) return false;
    char drive;
    std::vector<std::string> components;
    SplitFullPath(full, &drive, components);
    // The index is never -1 here, as Win32FullPath only produces drives from A to Z. The root "/"
    // is stored as "", so adding '/' and a name never doubles the slash: root "/srv" and "C:\a\b"
    // give "/srv/a/b".
    std::string host = Paths().roots[Win32DriveIndex(drive)];
    for (const std::string& component : components) {
        // The lookup needs the host folder matched so far, so components have to be handled from
        // left to right.
        std::string name = matched ? MatchComponent(host, component) : component;
        host += '/';
        host += name;
    }
    *hostPath = host.empty() ? "/" : host;
    return true;
}

// A host path without "." or "..", no trailing '/' except for "/" itself.
std::string NormalHostPath(const std::string& hostPath) {
    // This works on the text alone: ".." removes the component before it even when that one is a
    // symbolic link. A trailing '/' survives lexically_normal, so it is taken off separately.
    std::string normal = fs::path(hostPath).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// A comparison of text, so both paths need the same normal form without a trailing '/'. The
// character after the shared start must be '/', which keeps "/a/bc" out of "/a/b". The root is
// handled apart because it already ends in that '/'.
bool HostPathWithin(const std::string& path, const std::string& folder) {
    if (folder == "/") return !path.empty() && path[0] == '/';
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

// Lets a caller set the last error and return false in one statement.
bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

// Puts the components of a host path on a stack, the first one on top.
void PushComponents(std::vector<std::string>& pending, const std::string& text) {
    // Walks from the end to the start, so "/a//b" pushes "b" and then "a", and "a" is popped
    // first. The empty piece between the two slashes is skipped.
    size_t end = text.size();
    while (end > 0) {
        const size_t slash = text.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        if (end > start) pending.emplace_back(text, start, end - start);
        if (slash == std::string::npos) break;
        end = slash;
    }
}

bool ReadLinkText(const std::string& link, std::string* text) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    // readlink cuts a long text without saying so, so a completely filled buffer counts as a
    // failure. It writes no NUL either, hence the explicit length below.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
    text->assign(buffer, static_cast<size_t>(n));
    return true;
}

// The Windows path of host file real on drive index, when real lies under
// the drive's root (links in the root resolved) and the path maps back to it.
bool WinPathOnDrive(const std::string& real, int index, std::string* winPath) {
    const std::string& root = Paths().roots[index];
    std::string realRoot;
    // real has its links resolved, so the root must be resolved as well before the two can be
    // compared.
    if (!Win32ResolveHostLinks(root.empty() ? "/" : root, &realRoot) || !HostPathWithin(real, realRoot)) return false;
    std::vector<std::string> components;
    AppendComponents(components, real.c_str() + (realRoot == "/" ? 0 : realRoot.size()));
    const std::string win = JoinWinPath(static_cast<char>('A' + index), components);
    std::string back, realBack;
    // The round trip catches host names that Windows form cannot express. A host file named "a\b"
    // would be split into "a" and "b" and map to another file, so it is refused, and winPath stays
    // untouched.
    if (!Win32MapPath(win.c_str(), &back) || !Win32ResolveHostLinks(back, &realBack) || realBack != real) return false;
    *winPath = win;
    return true;
}

}  // namespace

bool Win32SetDriveRoot(char letter, const char* hostFolder) {
    int index = Win32DriveIndex(letter);
    if (index < 0) return false;
    if (!hostFolder || !hostFolder[0]) {
        Paths().roots[index].clear();
        // An unset letter and a letter set to "/" both store an empty root; only this flag tells
        // them apart. Win32HostToWinPath depends on it when it looks for a drive.
        Paths().rootSet[index] = false;
        return true;
    }
    if (hostFolder[0] != '/') return false;
    std::string root = NormalHostPath(hostFolder);
    Paths().roots[index] = root == "/" ? "" : root;
    Paths().rootSet[index] = true;
    return true;
}

std::string Win32DriveRoot(char letter) {
    int index = Win32DriveIndex(letter);
    return index < 0 ? std::string() : Paths().roots[index];
}

bool Win32FullPath(const char* path, std::string* full) {
    if (!path || !path[0] || !full) return false;
    char drive;
    std::vector<std::string> components;
    const char* rest = path;
    if (Win32DriveIndex(path[0]) >= 0 && path[1] == ':') {
        // Going through the index makes the letter upper case: 'c' gives 2, which gives 'C'.
        drive = static_cast<char>('A' + Win32DriveIndex(path[0]));
        rest = path + 2;
        if (!IsSeparator(*rest)) {
            // "C:name": relative to the current folder when it is on that drive.
            char currentDrive;
            std::vector<std::string> current;
            SplitFullPath(CurrentFolder(), &currentDrive, current);
            // Only one current folder is kept, not one for each drive. With "C:\x" current, "C:a"
            // becomes "C:\x\a"; with "D:\x" current, components stays empty and it becomes "C:\a".
            if (currentDrive == drive) components = std::move(current);
        }
    } else if (IsSeparator(path[0]) && IsSeparator(path[1])) {
        return false;  // UNC
    } else {
        SplitFullPath(CurrentFolder(), &drive, components);
        // A path such as "\a" keeps the current drive but starts at its root.
        if (IsSeparator(path[0])) components.clear();
    }
    // Added on top of the starting folder, so with "C:\a\b" current, "..\c" gives "C:\a\c".
    AppendComponents(components, rest);
    *full = JoinWinPath(drive, components);
    return true;
}

bool Win32MapPath(const char* path, std::string* hostPath) { return HostPathOf(path, true, hostPath); }

bool Win32HostPathAsWritten(const char* path, std::string* hostPath) { return HostPathOf(path, false, hostPath); }

uint64_t Win32FolderListings() { return g_folderListings.load(std::memory_order_relaxed); }

// Works on the text and the drive table alone; the host path need not exist.
bool Win32HostToWinPath(const std::string& hostPath, std::string* winPath) {
    if (!winPath || hostPath.empty() || hostPath[0] != '/') return false;
    std::string host = NormalHostPath(hostPath);
    int bestDrive = -1;
    size_t bestLength = 0;
    for (int i = 0; i < kDriveCount; ++i) {
        if (!Paths().rootSet[i]) continue;
        const std::string root = Paths().roots[i].empty() ? "/" : Paths().roots[i];
        // With C at "/srv" and D at "/srv/x", the path "/srv/x/f" becomes "D:\f". When two roots
        // are equal, the earlier letter stays, since only a longer root replaces it.
        if (HostPathWithin(host, root) && (bestDrive < 0 || root.size() > bestLength)) {
            bestDrive = i;
            bestLength = root.size();
        }
    }
    std::string rest = host;
    if (bestDrive >= 0) {
        // Cuts by the stored root, which is "" for "/", so in that case nothing is removed.
        rest = host.substr(Paths().roots[bestDrive].size());
    } else {
        for (int k = 0; k < kDriveCount && bestDrive < 0; ++k) {
            // Tries C up to the last letter and then wraps round to A and B. A letter without a
            // root stands for "/", so the whole host path is kept as the rest.
            int i = (kDefaultDrive - 'A' + k) % kDriveCount;
            if (!Paths().rootSet[i]) bestDrive = i;
        }
        if (bestDrive < 0) return false;
    }
    std::vector<std::string> components;
    AppendComponents(components, rest.c_str());
    *winPath = JoinWinPath(static_cast<char>('A' + bestDrive), components);
    return true;
}

size_t Win32ResourcePathToWinPath(const char* source, size_t length, char* out) {
    size_t n = 0;
    for (size_t i = length > 0 && source[0] == ':' ? 1 : 0; i < length; ++i) {
        char c = source[i];
        if (c == ':') {
            // Must come before the next test, which reads the character after this one.
            if (i + 1 == length) break;          // a final ':' goes
            if (source[i + 1] != '\\') c = '\\';  // "C:\" keeps its colon
        }
        // At most one character is written for each one read, so n never passes length.
        out[n++] = c;
    }
    return n;
}

bool Win32EnginePathToHostPath(const std::string& path, const std::string& resourceFolder, std::string* hostPath) {
    if (!hostPath) return false;
    std::string windows;
    if (path.size() >= 3 && Win32DriveIndex(path[0]) >= 0 && path[1] == ':' && IsSeparator(path[2])) {
        // A drive without a separator, such as "C:a", is refused here, because its meaning would
        // depend on the current folder.
        windows = path;
    } else if (path.size() >= 2 && path[0] == ':' && path[1] != ':' && !IsSeparator(path[1])) {
        if (!Win32HostToWinPath(resourceFolder, &windows)) return false;
        std::string relative(path.size(), '\0');
        // The buffer starts at the source's length, the most that can be written, and is then cut
        // to the count returned. With no drive roots set, ":Runtime:a.obj" in "/home/x" ends up as
        // "C:\home\x\Runtime\a.obj".
        relative.resize(Win32ResourcePathToWinPath(path.data(), path.size(), relative.data()));
        windows += '\\';
        windows += relative;
    } else {
        return false;
    }
    return Win32MapPath(windows.c_str(), hostPath);
}

bool Win32PathIsInside(const char* path, const char* folder) {
    std::string hostPath, hostFolder;
    // False also covers a path that cannot be mapped or resolved, so it does not prove that path
    // lies outside folder. Paths that do not exist are still compared, with their missing
    // components as written.
    if (!Win32MapPath(path, &hostPath) || !Win32MapPath(folder, &hostFolder)) return false;
    std::string realPath, realFolder;
    if (!Win32ResolveHostLinks(hostPath, &realPath) || !Win32ResolveHostLinks(hostFolder, &realFolder)) return false;
    return HostPathWithin(realPath, realFolder);
}

bool Win32ResolveHostLinks(const std::string& hostPath, std::string* resolved) {
    if (!resolved || hostPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> pending;  // components still to walk, the next on top
    PushComponents(pending, hostPath);
    if (hostPath[0] != '/') {
        std::error_code ec;
        const fs::path working = fs::current_path(ec);
        if (ec) return Fail(ERROR_PATH_NOT_FOUND);
        // Pushed after the relative path and so on top of it: the working folder is walked first.
        PushComponents(pending, working.string());
    }
    std::string done;  // resolved so far; "" is the root
    int hops = 0;
    // At the start of each round done holds no unresolved link, because a component is looked at
    // before the walk goes past it.
    while (!pending.empty()) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        if (component == ".") continue;
        if (component == "..") {
            // "/a/b" becomes "/a". At the root rfind finds nothing and min turns that into 0, so
            // done stays empty; erase would throw on npos. As links before it are already
            // resolved, ".." leaves the link's target, not the folder holding the link.
            done.erase(std::min(done.size(), done.rfind('/')));
            continue;
        }
        const size_t kept = done.size();
        done += '/';
        done += component;
        struct stat st;
        if (::lstat(done.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // not there (yet): kept as written
            return Fail(ERROR_ACCESS_DENIED);
        }
        if (!S_ISLNK(st.st_mode)) continue;
        // Counts links over the whole path, not for each component: 40 are followed and the next
        // one fails. A link that names itself ends here.
        if (++hops > kWin32LinkHops) return Fail(ERROR_CANT_RESOLVE_FILENAME);
        std::string target;
        if (!ReadLinkText(done, &target)) return Fail(ERROR_ACCESS_DENIED);
        // The link's text walks on from its folder, or from the root.
        done.resize(target[0] == '/' ? 0 : kept);
        // The target goes on top of what is left to walk. For "/a/l/f" with l linking to "../x",
        // done is cut back to "/a", then "..", "x" and "f" follow, giving "/x/f".
        PushComponents(pending, target);
    }
    *resolved = done.empty() ? "/" : done;
    return true;
}

bool Win32ResolveLinks(const char* path, std::string* resolvedPath) {
    std::string full, host, real;
    if (!resolvedPath || !Win32FullPath(path, &full) || !Win32MapPath(full.c_str(), &host))
        return Fail(ERROR_INVALID_PARAMETER);
    if (!Win32ResolveHostLinks(host, &real)) return false;
    // The path's own drive comes first, so the result keeps the caller's letter where it can. If a
    // link leads out of that drive's root, the drive chosen by Win32HostToWinPath is tried under
    // the same round trip check.
    if (WinPathOnDrive(real, Win32DriveIndex(full[0]), resolvedPath)) return true;
    std::string other;
    if (Win32HostToWinPath(real, &other) && WinPathOnDrive(real, Win32DriveIndex(other[0]), resolvedPath)) return true;
    return Fail(ERROR_CANT_RESOLVE_FILENAME);
}

uint32_t GetCurrentDirectoryA(uint32_t size, char* buffer) {
    const std::string& current = CurrentFolder();
    uint32_t length = static_cast<uint32_t>(current.size());
    // "C:\tmp" has 6 characters and needs a size of 7. A smaller size or a null buffer returns 7,
    // success returns 6, so a result below size means the text was copied.
    if (!buffer || size <= length) return length + 1;
    std::memcpy(buffer, current.c_str(), length + 1);
    return length;
}

bool SetCurrentDirectoryA(const char* path) {
    std::string full, host;
    if (!Win32FullPath(path, &full) || !Win32MapPath(full.c_str(), &host)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::error_code ec;
    // Follows links, so a link to a folder is accepted; a missing path or a plain file is not.
    if (!fs::is_directory(host, ec)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // Stores the Windows form in the caller's letter case, not the host path, so relative paths
    // are mapped afresh through the drive root on each use.
    Paths().currentFolder = full;
    return true;
}
