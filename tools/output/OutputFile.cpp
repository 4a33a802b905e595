/*
 * Everything works by name relative to an open descriptor of the target's folder, so the temporary
 * file, the rename and the removal all meet in the same folder. Create opens folder and file,
 * Write appends, Commit closes and renames, and Discard undoes whatever stage was reached. The
 * first failure stays in reason_ and makes later Write and Commit calls return false, so a caller
 * can write several times and test Commit alone.
 */
#include "tools/output/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "tools/output/EndingSignals.h"

namespace vorizoutput {
namespace {

// Names tried in turn while one is taken, before giving up.
constexpr int kNameTries = 100;

}  // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)) {
    targetName_ = target_.filename().string();
    static_assert(sizeof name_ <= EndingSignals::kPartNameBytes);
}

OutputFile::~OutputFile() { Discard(); }

std::filesystem::path OutputFile::Folder() const {
    const std::filesystem::path folder = target_.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// An error of 0 would read as a success text, so it is reported as EIO.
bool OutputFile::Fail(int error) { return Fail(std::strerror(error != 0 ? error : EIO)); }

bool OutputFile::Fail(const char* reason) {
    // The first reason is kept because it is the cause; later failures may only follow from it.
    if (reason_.empty()) reason_ = reason;
    return false;
}

bool OutputFile::Create(bool removedOnSignal) {
    // After Commit folder_ is -1 again, so committed_ is what refuses a second Create.
    if (folder_ >= 0 || committed_) return Fail(EINVAL);
    if (targetName_.empty() || targetName_ == "." || targetName_ == "..") return Fail(EISDIR);
    folder_ = open(Folder().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Fail(errno);
    struct stat there = {};
    // With flags 0 a symbolic link is followed and judged by what it points to. A target that is
    // not there passes.
    if (fstatat(folder_, targetName_.c_str(), &there, 0) == 0 && !S_ISREG(there.st_mode)) {
        targetRefused_ = true;
        return S_ISDIR(there.st_mode) ? Fail(EISDIR) : Fail("not a regular file");
    }
    // Held while the file is made and named to the handlers: a signal then
    // finds it named or not yet made.
    std::optional<HeldSignals> held;
    if (removedOnSignal) held.emplace();
    const long process = static_cast<long>(getpid());
    for (int n = 0; n < kNameTries; ++n) {
        std::snprintf(name_, sizeof name_, ".voriz-part-%ld-%d", process, n);
        // O_EXCL turns a taken name into EEXIST: process 4242 tries .voriz-part-4242-0, then
        // .voriz-part-4242-1. Any other error ends the search at once.
        file_ = openat(folder_, name_, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file_ >= 0) break;
        if (errno != EEXIST) break;
    }
    if (file_ < 0) {
        const int error = errno;
        // The name tried last may be another run's file. Emptying it makes Created() false, so
        // Discard does not unlink that file.
        name_[0] = '\0';
        return Fail(error);
    }
    if (removedOnSignal) {
        EndingSignals::SetPartFile(folder_, name_);
        registered_ = true;
    }
    return true;
}

bool OutputFile::Write(const void* bytes, size_t size) {
    if (!reason_.empty()) return false;
    if (file_ < 0) return Fail(EBADF);
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t written = write(file_, at, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return Fail(errno);
        }
        if (written == 0) return Fail(EIO);
        // A write may take fewer bytes than asked: if 4 of 10 are taken, the next call starts 4
        // bytes on with 6 left.
        at += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

void OutputFile::CloseFile() {
    if (file_ < 0) return;
    if (close(file_) != 0 && errno != EINTR) Fail(errno);
    file_ = -1;
}

bool OutputFile::Commit() {
    if (!reason_.empty()) return false;
    if (!Created()) return Fail(EBADF);
    // Some write errors show only at close, so the file is closed and the reason tested before the
    // rename can replace the target.
    CloseFile();
    if (!reason_.empty()) return false;
    if (renameat(folder_, name_, folder_, targetName_.c_str()) != 0) return Fail(errno);
    committed_ = true;
    if (registered_) EndingSignals::ClearPartFile(folder_, name_);
    registered_ = false;
    name_[0] = '\0';
    close(folder_);
    folder_ = -1;
    return true;
}

void OutputFile::Discard() {
    if (file_ >= 0) {
        close(file_);
        file_ = -1;
    }
    // The unlink needs both name_ and folder_, so it comes before they are reset. The handlers
    // forget the file only after it is gone, so a signal in between still finds it named.
    if (Created()) unlinkat(folder_, name_, 0);
    if (registered_) EndingSignals::ClearPartFile(folder_, name_);
    registered_ = false;
    name_[0] = '\0';
    if (folder_ >= 0) close(folder_);
    folder_ = -1;
}

}  // namespace vorizoutput
