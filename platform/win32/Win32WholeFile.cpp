/*
 * Reads and replaces whole files, and reports path facts and comparison keys. Calls taking a
 * Windows path map it to a host path and then share their helper with the host-path variants.
 * Reading measures the file, opens it and measures it again through the descriptor. Replacing
 * writes a temporary file beside the target and moves it over the target at the end, so the old
 * content stays in place while the new is being written.
 */
#include "platform/win32/Win32WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32File.h"
#include "platform/win32/Win32Path.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr size_t kProbeBytes = 4096;

// Returns false so that callers can set the error and leave in one statement.
bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

Win32PathKind KindOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return Win32PathKind::File;
    if (S_ISDIR(st.st_mode)) return Win32PathKind::Folder;
    // FIFOs, devices and sockets end up here. Callers pass the result of stat or fstat on an open
    // file, so a symbolic link counts as what it leads to.
    return Win32PathKind::Other;
}

bool MapOrFail(const char* winPath, std::string* host) {
    if (winPath && Win32MapPath(winPath, host)) return true;
    return Fail(ERROR_INVALID_PARAMETER);
}

// The folder of a host path ("/" for a file at the root).
std::string FolderOf(const std::string& host) {
    // "/a/b.txt" gives "/a", "/b.txt" gives "/", and "b.txt" gives ".".
    const size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : host.substr(0, slash);
}

// The error for a path that names nothing.
uint32_t MissingError(const std::string& host) {
    struct stat st;
    // An existing folder means that just the file is missing; otherwise the path itself is at
    // fault.
    return ::stat(FolderOf(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND
                                                                            : ERROR_PATH_NOT_FOUND;
}

// Reads to the end of the file: expected bytes first, then whatever the
// file has grown by since it was measured.
bool ReadAll(int fd, uint64_t expected, uint64_t largest, std::vector<uint8_t>* bytes) {
    bytes->resize(static_cast<size_t>(expected));
    size_t have = 0;
    uint8_t probe[kProbeBytes];
    for (;;) {
        // While the measured size is not filled, data goes straight into the vector. After that
        // the probe buffer looks for growth: with 10 bytes expected and 15 present, the first read
        // may take 10, the probe adds 5, and the next probe finds the end.
        const bool inside = have < bytes->size();
        const ssize_t n = inside ? ::read(fd, bytes->data() + have, bytes->size() - have)
                                 : ::read(fd, probe, sizeof probe);
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(ERROR_READ_FAULT);
        if (n == 0) break;
        if (!inside) {
            // Checked before the insert, so growth cannot carry the result past largest.
            if (bytes->size() + static_cast<size_t>(n) > largest) return Fail(ERROR_FILE_TOO_LARGE);
            bytes->insert(bytes->end(), probe, probe + n);
        }
        have += static_cast<size_t>(n);
    }
    bytes->resize(have);  // the file shrank
    return true;
}

bool ReadHost(const std::string& host, uint64_t largest, std::vector<uint8_t>* bytes) {
    if (!bytes) return Fail(ERROR_INVALID_PARAMETER);
    bytes->clear();
    struct stat st;
    // Checking the path first gives distinct errors for folders, special files and oversized files
    // without opening them.
    if (::stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
    const Win32PathKind kind = KindOf(st);
    if (kind == Win32PathKind::Folder) return Fail(ERROR_ACCESS_DENIED);
    if (kind != Win32PathKind::File) return Fail(ERROR_FILE_NOT_FOUND);
    if (static_cast<uint64_t>(st.st_size) > largest) return Fail(ERROR_FILE_TOO_LARGE);
    // Non-blocking, so that a FIFO put in its place since cannot hold the open.
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // The file may have vanished since the stat above, which counts as missing and not as refused
    // access.
    if (fd < 0) return Fail(errno == ENOENT ? MissingError(host) : ERROR_ACCESS_DENIED);
    struct stat opened;
    // The path may name another file by now, so type and size are taken again from the descriptor
    // that will be read.
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    if (!ok) {
        SetLastError(ERROR_FILE_NOT_FOUND);
    } else if (static_cast<uint64_t>(opened.st_size) > largest) {
        ok = Fail(ERROR_FILE_TOO_LARGE);
    } else {
        ok = ReadAll(fd, static_cast<uint64_t>(opened.st_size), largest, bytes);
    }
    ::close(fd);
    if (!ok) {
        // A failed read may have left partial data; the caller gets an empty vector instead.
        bytes->clear();
        bytes->shrink_to_fit();
        return false;
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* at = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, at, size);
        if (n < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure, since repeating it might never end. A short write just
        // advances and loops for the rest.
        if (n <= 0) return false;
        at += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Creates a new file beside host for the replacing write; -1 on failure.
int CreateTemporary(const std::string& host, std::string* temporary) {
    // Process, thread and attempt numbers keep concurrent writers apart: "/d/save.dat" may become
    // "/d/save.dat.writing-1234-567-0".
    const size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        *temporary = host + ".writing-" + std::to_string(::getpid()) + "-" + std::to_string(thread % 100000u) +
                     "-" + std::to_string(attempt);
        // O_EXCL makes the open fail when the name is taken, so an existing file is not
        // overwritten.
        const int fd = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        // A taken name leads to the next attempt number; other errors end the search at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool ReplaceHost(const std::string& named, const void* data, size_t size) {
    if (!data && size > 0) return Fail(ERROR_INVALID_PARAMETER);
    // Through a symbolic link the file it leads to is replaced, and the link
    // stays: the new file is made beside that one and takes its name.
    std::string host;
    if (!Win32ResolveHostLinks(named, &host)) return false;
    struct stat st;
    const bool exists = ::stat(host.c_str(), &st) == 0;
    if (exists) {
        if (KindOf(st) != Win32PathKind::File) return Fail(ERROR_ACCESS_DENIED);
        // The stand-in's read-only bit holds even where the host would let
        // this process write.
        if (Win32HostFileAttributes(host) & FILE_ATTRIBUTE_READONLY) return Fail(ERROR_ACCESS_DENIED);
    } else {
        struct stat folder;
        // Without this check a missing folder would surface as ERROR_ACCESS_DENIED when the
        // temporary file cannot be created.
        if (::stat(FolderOf(host).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
            return Fail(ERROR_PATH_NOT_FOUND);
    }
    std::string temporary;
    const int fd = CreateTemporary(host, &temporary);
    if (fd < 0) return Fail(ERROR_ACCESS_DENIED);
    bool ok = WriteAll(fd, data, size);
    // The new file takes over the old one's permissions before it takes its name. The mask drops
    // the file type: mode 0100644 becomes 0644. A file that did not exist keeps the mode it was
    // created with.
    if (ok && exists) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
    // close stands first so that it runs even after a failure. It can also report a write error
    // that was held back until then.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = Win32MoveHostFile(temporary, host, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
        ::unlink(temporary.c_str());
        // Replaces whatever error the move may have set, so failures from writing onward look
        // alike to the caller.
        return Fail(ERROR_WRITE_FAULT);
    }
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool FactsOf(const std::string& host, Win32PathFacts* facts) {
    if (!facts) return Fail(ERROR_INVALID_PARAMETER);
    *facts = Win32PathFacts();
    struct stat st;
    // A path that cannot be examined is no failure: the call succeeds and the facts keep their
    // defaults.
    if (::stat(host.c_str(), &st) != 0) return true;
    facts->kind = KindOf(st);
    if (facts->kind == Win32PathKind::File) facts->size = static_cast<uint64_t>(st.st_size);
    return true;
}

}  // namespace

bool Win32GetPathFacts(const char* winPath, Win32PathFacts* facts) {
    std::string host;
    return MapOrFail(winPath, &host) && FactsOf(host, facts);
}

bool Win32GetPathFactsAtHostPath(const std::string& hostPath, Win32PathFacts* facts) {
    // The host-path variants skip the mapping, so they refuse an empty path themselves.
    if (hostPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
    return FactsOf(hostPath, facts);
}

bool Win32ReadWholeFile(const char* winPath, uint64_t largest, std::vector<uint8_t>* bytes) {
    // Cleared here as well, because a failed mapping returns before ReadHost could do it.
    if (bytes) bytes->clear();
    std::string host;
    return MapOrFail(winPath, &host) && ReadHost(host, largest, bytes);
}

bool Win32ReadWholeFileAtHostPath(const std::string& hostPath, uint64_t largest, std::vector<uint8_t>* bytes) {
    if (bytes) bytes->clear();
    if (hostPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
    return ReadHost(hostPath, largest, bytes);
}

bool Win32ReplaceWholeFile(const char* winPath, const void* data, size_t size) {
    std::string host;
    return MapOrFail(winPath, &host) && ReplaceHost(host, data, size);
}

bool Win32ReplaceWholeFileAtHostPath(const std::string& hostPath, const void* data, size_t size) {
    if (hostPath.empty()) return Fail(ERROR_INVALID_PARAMETER);
    return ReplaceHost(hostPath, data, size);
}

bool Win32FileKey(const char* winPath, std::string* key) {
    std::string host;
    if (!key || !MapOrFail(winPath, &host)) return false;
    *key = Win32FileKeyAtHostPath(host);
    return true;
}

std::string Win32FileKeyAtHostPath(const std::string& hostPath) {
    std::error_code ec;
    // Resolves links in the part of the path that exists and tidies the rest, so different
    // spellings share a key and a file not yet created has one too. Without links,
    // "/a/./b/../c.txt" becomes "/a/c.txt" when /a/b exists.
    const fs::path canonical = fs::weakly_canonical(fs::path(hostPath), ec);
    // The fallback tidies the text alone and follows no links.
    if (ec) return fs::path(hostPath).lexically_normal().string();
    return canonical.string();
}
