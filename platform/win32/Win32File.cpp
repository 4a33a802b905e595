/*
 * Carries out the Win32 file calls on host files through POSIX calls. Names are first mapped to
 * host paths, and failures are mostly reported as a Win32 code through SetLastError. Two shared
 * records add what the host lacks: the list of open file objects, searched by device and inode for
 * sharing conflicts, and a map of attributes keyed by canonical path. CreateFileA fills and
 * registers an object, which the handle calls then find again through FindFile. Calls that take a
 * name check attributes and sharing themselves before they touch the file, since the host enforces
 * neither in the Windows way.
 */
#include "platform/win32/Win32File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Path.h"
#include "platform/win32/Win32State.h"

namespace fs = std::filesystem;

namespace {

// The attributes that have no host equivalent.
constexpr uint32_t kKeptAttributes =
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY;

std::vector<Win32FileObject*>& OpenFiles() { return Win32Objects().openFiles; }
std::map<std::string, Win32KeptAttributes>& KeptAttributes() { return Win32CurrentState().fileAttributes; }

}  // namespace

// One open handle's file. Construction enters it in the open list and destruction closes the
// descriptor and takes it out, so its share mode binds others for exactly as long as the object
// lives. Device and inode identify the file, so two names of one file still conflict.
struct Win32FileObject : Win32Object {
    int fd = -1;
    uint32_t access = 0;
    uint32_t share = 0;
    dev_t device = 0;
    ino_t inode = 0;

    Win32FileObject() { OpenFiles().push_back(this); }
    ~Win32FileObject() override {
        if (fd >= 0) ::close(fd);
        auto& open = OpenFiles();
        open.erase(std::remove(open.begin(), open.end(), this), open.end());
    }
};

namespace {

Win32FileObject* FindFile(HANDLE handle) {
    // The cast also turns a handle of another kind of object into null, so callers need only
    // return: the error is already set.
    auto* file = dynamic_cast<Win32FileObject*>(Win32FindObject(handle));
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

std::string AttributeKey(const std::string& hostPath) {
    std::error_code ec;
    // Resolves links and dots so that different spellings of a path share one entry. The weak form
    // also accepts a path whose last part no longer exists, which the move needs after its rename.
    fs::path canonical = fs::weakly_canonical(hostPath, ec);
    return ec ? hostPath : canonical.string();
}

bool ParentExists(const std::string& hostPath) {
    std::error_code ec;
    return fs::is_directory(fs::path(hostPath).parent_path(), ec);
}

// The error for a path that does not exist.
uint32_t MissingError(const std::string& hostPath) {
    // Only a missing parent folder gives ERROR_PATH_NOT_FOUND; a missing name inside an existing
    // folder gives ERROR_FILE_NOT_FOUND.
    return ParentExists(hostPath) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Joins two sources: read-only comes from the owner's write bit, the rest from the kept entry, or
// ARCHIVE when there is none. With kept bits of 0, mode 0444 gives READONLY alone and mode 0644
// gives NORMAL, which stands for no other attribute.
uint32_t AttributesOf(const std::string& hostPath, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    uint32_t bits = FILE_ATTRIBUTE_ARCHIVE;
    auto& kept = KeptAttributes();
    auto it = kept.find(AttributeKey(hostPath));
    if (it != kept.end()) {
        // A path alone does not prove that the entry belongs to this file, as host programs can
        // replace it; device and inode must match too.
        if (it->second.device == st.st_dev && it->second.inode == st.st_ino)
            bits = it->second.bits;
        else
            kept.erase(it);  // the host file was replaced
    }
    if (!(st.st_mode & S_IWUSR)) bits |= FILE_ATTRIBUTE_READONLY;
    return bits ? bits : FILE_ATTRIBUTE_NORMAL;
}

void KeepAttributes(const std::string& hostPath, uint32_t bits) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return;
    // The mask drops READONLY, which lives in the file mode, and NORMAL, which is stored as 0. The
    // file must already be in place under this path, because its device and inode are recorded
    // with the bits.
    KeptAttributes()[AttributeKey(hostPath)] = {st.st_dev, st.st_ino, bits & kKeptAttributes};
}

void SetReadOnly(const std::string& hostPath, bool readOnly) {
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only removes write permission for everyone, but clearing it gives it back to
    // the owner alone: 0664 becomes 0444 and then 0644.
    mode = readOnly ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    ::chmod(hostPath.c_str(), mode);
}

// True when an open handle of the same file keeps a new open of access and
// share out (or the new share mode keeps that handle's access out).
bool SharingConflict(const struct stat& st, uint32_t access, uint32_t share, bool deleting) {
    for (const Win32FileObject* other : OpenFiles()) {
        if (other->device != st.st_dev || other->inode != st.st_ino) continue;
        // Deleting or renaming needs FILE_SHARE_DELETE from every open handle of the file; access
        // and share are ignored here.
        if (deleting) {
            if (!(other->share & FILE_SHARE_DELETE)) return true;
            continue;
        }
        // Sharing is checked both ways: the new access against the older handle's share mode, then
        // the older access against the new share mode. A reader that shares reading blocks a new
        // writer at the second test, and blocks a new reader with share 0 at the third.
        if ((access & GENERIC_READ) && !(other->share & FILE_SHARE_READ)) return true;
        if ((access & GENERIC_WRITE) && !(other->share & FILE_SHARE_WRITE)) return true;
        if ((other->access & GENERIC_READ) && !(share & FILE_SHARE_READ)) return true;
        if ((other->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE)) return true;
    }
    return false;
}

bool MapOrFail(const char* path, std::string* host) {
    if (Win32MapPath(path, host)) return true;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
}

bool Fail(uint32_t error) {
    SetLastError(error);
    return false;
}

}  // namespace

HANDLE CreateFileA(const char* fileName, uint32_t desiredAccess, uint32_t shareMode, SECURITY_ATTRIBUTES*,
                   uint32_t creation, uint32_t flagsAndAttributes, HANDLE) {
    std::string host;
    if (!MapOrFail(fileName, &host)) return INVALID_HANDLE_VALUE;
    if (creation < CREATE_NEW || creation > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // This first look serves to choose the Win32 error; the open below can still find something
    // different under the name.
    bool exists = ::stat(host.c_str(), &st) == 0;
    bool truncating = creation == CREATE_ALWAYS || creation == TRUNCATE_EXISTING;
    uint32_t error = ERROR_SUCCESS;
    // The order of the tests decides which error wins: CREATE_NEW on an existing read-only file
    // reports ERROR_FILE_EXISTS, not ERROR_ACCESS_DENIED. Truncating counts as writing for the
    // read-only and sharing tests even when only GENERIC_READ was asked for.
    if (exists) {
        if (S_ISDIR(st.st_mode))
            error = ERROR_ACCESS_DENIED;
        else if (!S_ISREG(st.st_mode))  // a FIFO or a device could block the open
            error = (desiredAccess & GENERIC_WRITE) || truncating ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        else if (creation == CREATE_NEW)
            error = ERROR_FILE_EXISTS;
        else if ((AttributesOf(host, st) & FILE_ATTRIBUTE_READONLY) && ((desiredAccess & GENERIC_WRITE) || truncating))
            error = ERROR_ACCESS_DENIED;
        else if (creation == TRUNCATE_EXISTING && !(desiredAccess & GENERIC_WRITE))
            error = ERROR_ACCESS_DENIED;
        else if (SharingConflict(st, desiredAccess | (truncating ? GENERIC_WRITE : 0), shareMode, false))
            error = ERROR_SHARING_VIOLATION;
    } else if (creation == OPEN_EXISTING || creation == TRUNCATE_EXISTING || !ParentExists(host)) {
        error = MissingError(host);
    }
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }

    // Truncation needs a writable descriptor whatever access was asked for, so the descriptor may
    // allow more than the handle does. ReadFile and WriteFile therefore test the object's access
    // field.
    int flags = O_CLOEXEC | (((desiredAccess & GENERIC_WRITE) || truncating) ? O_RDWR : O_RDONLY);
    // O_EXCL makes the host refuse a file that appeared after the check above; that EEXIST becomes
    // ERROR_FILE_EXISTS below.
    if (creation == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    if (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) flags |= O_CREAT;
    if (truncating) flags |= O_TRUNC;
    // Non-blocking until it is known to be a regular file: something else
    // may have taken the name since.
    int fd = ::open(host.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : errno == ENOENT ? MissingError(host) : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller's attributes apply only to a new or recreated file; opening an existing one
    // otherwise leaves its entry alone.
    if (!exists || creation == CREATE_ALWAYS)
        KeepAttributes(host, (flagsAndAttributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE);

    auto* file = new Win32FileObject;
    file->fd = fd;
    file->access = desiredAccess;
    file->share = shareMode;
    // Taken from the descriptor, not from the first stat, which holds nothing for a file that was
    // just created.
    file->device = opened.st_dev;
    file->inode = opened.st_ino;
    HANDLE handle = Win32RegisterObject(file);
    // Set last so that no earlier step overwrites it. ERROR_ALREADY_EXISTS accompanies a valid
    // handle here: it tells the caller that the file was there before.
    SetLastError(exists && (creation == CREATE_ALWAYS || creation == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                  : ERROR_SUCCESS);
    return handle;
}

bool ReadFile(HANDLE handle, void* buffer, uint32_t count, uint32_t* done, void*) {
    if (done) *done = 0;
    Win32FileObject* file = FindFile(handle);
    if (!file) return false;
    if (!(file->access & GENERIC_READ)) return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && count) return Fail(ERROR_INVALID_PARAMETER);
    uint32_t total = 0;
    while (total < count) {
        ssize_t n = ::read(file->fd, static_cast<char*>(buffer) + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail(ERROR_READ_FAULT);
        // The end of the file is no failure: asking for 100 bytes with 40 left answers true with
        // 40 in done, and the next read answers true with 0.
        if (n == 0) break;
        total += static_cast<uint32_t>(n);
    }
    if (done) *done = total;
    return true;
}

bool WriteFile(HANDLE handle, const void* buffer, uint32_t count, uint32_t* done, void*) {
    if (done) *done = 0;
    Win32FileObject* file = FindFile(handle);
    if (!file) return false;
    if (!(file->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
    if (!buffer && count) return Fail(ERROR_INVALID_PARAMETER);
    uint32_t total = 0;
    while (total < count) {
        ssize_t n = ::write(file->fd, static_cast<const char*>(buffer) + total, count - total);
        if (n < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure too, or the loop might never end. The bytes
        // written so far are still reported.
        if (n <= 0) {
            if (done) *done = total;
            return Fail(ERROR_WRITE_FAULT);
        }
        total += static_cast<uint32_t>(n);
    }
    if (done) *done = total;
    return true;
}

uint32_t SetFilePointer(HANDLE handle, int32_t distance, int32_t* high, uint32_t method) {
    Win32FileObject* file = FindFile(handle);
    if (!file) return INVALID_SET_FILE_POINTER;
    // With high given, distance is the unsigned lower half of a 64-bit move; without it, distance
    // is signed. So -1 moves back one byte when high is null, but forward 4294967295 bytes when
    // *high is 0.
    int64_t move = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                               static_cast<uint32_t>(distance))
                        : distance;
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(file->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = ::fstat(file->fd, &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // A base of -1 means that the position or size could not be read. As base is otherwise not
    // negative, only a positive move can overflow the sum.
    if (base < 0 || (move > 0 && base > INT64_MAX - move)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = base + move;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(file->fd, target, SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = static_cast<int32_t>(static_cast<uint64_t>(target) >> 32);
    // A valid position can have the same lower half as INVALID_SET_FILE_POINTER, so callers tell
    // the two apart by the last error, which must be cleared on success.
    SetLastError(ERROR_SUCCESS);
    return static_cast<uint32_t>(target);
}

uint32_t GetFileSize(HANDLE handle, uint32_t* high) {
    Win32FileObject* file = FindFile(handle);
    struct stat st;
    if (!file || ::fstat(file->fd, &st) != 0) return INVALID_FILE_SIZE;
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // The size is split in two: 5368709120 bytes give 1 in high and 1073741824 as the answer. The
    // last error is cleared for the same reason as in SetFilePointer.
    if (high) *high = static_cast<uint32_t>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<uint32_t>(size);
}

bool SetEndOfFile(HANDLE handle) {
    Win32FileObject* file = FindFile(handle);
    if (!file) return false;
    if (!(file->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
    // The file ends at the handle's current position, so callers seek first. At position 100, a
    // 40-byte file grows to 100 bytes, the new ones reading as zero.
    off_t position = ::lseek(file->fd, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->fd, position) != 0) return Fail(ERROR_WRITE_FAULT);
    return true;
}

bool FlushFileBuffers(HANDLE handle) {
    Win32FileObject* file = FindFile(handle);
    if (!file) return false;
    if (!(file->access & GENERIC_WRITE)) return Fail(ERROR_ACCESS_DENIED);
    if (::fsync(file->fd) != 0) return Fail(ERROR_WRITE_FAULT);
    return true;
}

bool DeleteFileA(const char* fileName) {
    std::string host;
    if (!MapOrFail(fileName, &host)) return false;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
    // The host's unlink asks for write permission on the folder, not on the file, so a read-only
    // file has to be refused here.
    if (S_ISDIR(st.st_mode) || (AttributesOf(host, st) & FILE_ATTRIBUTE_READONLY)) return Fail(ERROR_ACCESS_DENIED);
    if (SharingConflict(st, 0, 0, true)) return Fail(ERROR_SHARING_VIOLATION);
    // Computed before the unlink: once a link is gone, its path no longer resolves to the same
    // key.
    std::string key = AttributeKey(host);
    if (::unlink(host.c_str()) != 0) return Fail(ERROR_ACCESS_DENIED);
    KeptAttributes().erase(key);
    return true;
}

bool CopyFileA(const char* existingFileName, const char* newFileName, bool failIfExists) {
    std::string source, target;
    if (!MapOrFail(existingFileName, &source) || !MapOrFail(newFileName, &target)) return false;
    struct stat from;
    if (::stat(source.c_str(), &from) != 0) return Fail(MissingError(source));
    if (S_ISDIR(from.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    // The copy acts as a reader that shares only reading, so a handle open for writing on the
    // source blocks it.
    if (SharingConflict(from, GENERIC_READ, FILE_SHARE_READ, false)) return Fail(ERROR_SHARING_VIOLATION);
    struct stat to;
    if (::stat(target.c_str(), &to) == 0) {
        if (failIfExists) return Fail(ERROR_FILE_EXISTS);
        // Opening the target truncates it, which would empty the source if both names mean one
        // file.
        if (to.st_dev == from.st_dev && to.st_ino == from.st_ino) return Fail(ERROR_SHARING_VIOLATION);
        if (S_ISDIR(to.st_mode) || (AttributesOf(target, to) & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        // Share 0 makes any handle with read or write access to the target a conflict.
        if (SharingConflict(to, GENERIC_WRITE, 0, false)) return Fail(ERROR_SHARING_VIOLATION);
    } else if (!ParentExists(target)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    uint32_t attributes = AttributesOf(source, from);

    int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return Fail(ERROR_ACCESS_DENIED);
    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        // A write may take only part of the buffer, so the rest is offered again until all n bytes
        // are out.
        for (ssize_t written = 0; ok && written < n;) {
            ssize_t w = ::write(out, buffer + written, static_cast<size_t>(n - written));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0)
                ok = false;
            else
                written += w;
        }
        if (!ok) break;
    }
    ::close(in);
    ::close(out);
    if (!ok) return Fail(ERROR_WRITE_FAULT);
    KeepAttributes(target, attributes);
    // Needed besides KeepAttributes, which drops the read-only bit. It comes after the copying, as
    // it changes the mode of the finished file.
    SetReadOnly(target, attributes & FILE_ATTRIBUTE_READONLY);
    return true;
}

namespace {

// Writes the data of the file, or the entries of the folder, to the disk.
bool SyncHostPath(const std::string& hostPath, bool folder) {
    const int fd = ::open(hostPath.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    ::close(fd);
    return result == 0;
}

}  // namespace

// Moves by a host rename, so the target name changes over in one step. Both the source and a file
// being replaced must be shared for deletion by all their open handles.
bool Win32MoveHostFile(const std::string& fromHost, const std::string& toHost, uint32_t flags) {
    struct stat from;
    if (::stat(fromHost.c_str(), &from) != 0) return Fail(MissingError(fromHost));
    if (!S_ISREG(from.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    if (SharingConflict(from, 0, 0, true)) return Fail(ERROR_SHARING_VIOLATION);
    struct stat to;
    if (::stat(toHost.c_str(), &to) == 0) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) return Fail(ERROR_ALREADY_EXISTS);
        // A rename would replace a read-only file without complaint, so this test has to refuse
        // it.
        if (S_ISDIR(to.st_mode) || (AttributesOf(toHost, to) & FILE_ATTRIBUTE_READONLY))
            return Fail(ERROR_ACCESS_DENIED);
        if (SharingConflict(to, 0, 0, true)) return Fail(ERROR_SHARING_VIOLATION);
        // The new file takes the permissions of the one it replaces.
        if (::chmod(fromHost.c_str(), to.st_mode & 07777) != 0) return Fail(ERROR_ACCESS_DENIED);
    } else if (!ParentExists(toHost)) {
        return Fail(ERROR_PATH_NOT_FOUND);
    }
    const bool writeThrough = (flags & MOVEFILE_WRITE_THROUGH) != 0;
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // pointing at unwritten contents.
    if (writeThrough && !SyncHostPath(fromHost, false)) return Fail(ERROR_WRITE_FAULT);
    // Read while the old name still exists; the entry is then dropped under the old key and stored
    // under the new one.
    const uint32_t attributes = AttributesOf(fromHost, from);
    if (::rename(fromHost.c_str(), toHost.c_str()) != 0)
        return Fail(errno == EXDEV ? ERROR_NOT_SAME_DEVICE : ERROR_ACCESS_DENIED);
    KeptAttributes().erase(AttributeKey(fromHost));
    KeepAttributes(toHost, attributes);
    // The file is in place: a folder that cannot be synced does not undo that.
    if (writeThrough) SyncHostPath(fs::path(toHost).parent_path().string(), true);
    SetLastError(ERROR_SUCCESS);
    return true;
}

bool MoveFileExA(const char* existingFileName, const char* newFileName, uint32_t flags) {
    std::string from, to;
    if (!existingFileName || !newFileName) return Fail(ERROR_INVALID_PARAMETER);
    if (!MapOrFail(existingFileName, &from) || !MapOrFail(newFileName, &to)) return false;
    return Win32MoveHostFile(from, to, flags);
}

uint32_t Win32HostFileAttributes(const std::string& hostPath) {
    struct stat st;
    // Leaves the last error alone; GetFileAttributesA sets it for its own callers.
    if (::stat(hostPath.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    return AttributesOf(hostPath, st);
}

uint32_t GetFileAttributesA(const char* fileName) {
    std::string host;
    if (!MapOrFail(fileName, &host)) return INVALID_FILE_ATTRIBUTES;
    uint32_t attributes = Win32HostFileAttributes(host);
    if (attributes == INVALID_FILE_ATTRIBUTES) SetLastError(MissingError(host));
    return attributes;
}

bool SetFileAttributesA(const char* fileName, uint32_t attributes) {
    std::string host;
    if (!MapOrFail(fileName, &host)) return false;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return Fail(MissingError(host));
    if (S_ISDIR(st.st_mode)) return true;  // folders keep no attributes here
    // The attributes are stored in two places: read-only in the file mode, the others in the map.
    // FILE_ATTRIBUTE_NORMAL alone thus restores the owner's write permission and stores 0.
    SetReadOnly(host, attributes & FILE_ATTRIBUTE_READONLY);
    KeepAttributes(host, attributes);
    return true;
}

int Win32Access(const char* path, int mode) {
    std::string host;
    if (!path || !Win32MapPath(path, &host)) return -1;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return -1;
    // Bit 2 of mode asks for writing and bit 4 for reading; 0 tests only that the path exists. The
    // attribute is tested apart from the host's access call, which lets a privileged user write to
    // a read-only file.
    if (mode & 2) {
        if (!S_ISDIR(st.st_mode) && (AttributesOf(host, st) & FILE_ATTRIBUTE_READONLY)) return -1;
        if (::access(host.c_str(), W_OK) != 0) return -1;
    }
    if ((mode & 4) && ::access(host.c_str(), R_OK) != 0) return -1;
    return 0;
}
