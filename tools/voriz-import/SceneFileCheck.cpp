#include "tools/voriz-import/SceneFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace vorizimport {

namespace {

namespace fs = std::filesystem;

// What a file that is not a regular one is, for "it is not a regular file
// (...)".
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "of an unknown kind";
}

}  // namespace

std::string EngineCannotNameReason(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    const std::string full = ec ? path : absolute.string();
    if (full.find('\\') == std::string::npos) return {};
    return std::string("its path ") + (full == path ? "" : full + " ") +
           "holds a '\\', which the engine's Windows paths take for a folder separator: rename or move it";
}

std::string VorizFolderTooLongReason(const std::string& path) {
    if (path.size() <= kLongestVorizFolderPath) return {};
    return "the engine would be given a path of " + std::to_string(path.size()) +
           " characters for it and carries a Voriz folder path of " + std::to_string(kLongestVorizFolderPath) +
           " at most: move it to a shorter path";
}

SceneFileCheck CheckSceneFile(const std::string& path) {
    SceneFileCheck check;
    struct stat status = {};
    if (::stat(path.c_str(), &status) != 0) {
        const int error = errno;
        const bool missing = error == ENOENT || error == ENOTDIR;
        check.fault = missing ? SceneFileCheck::Fault::Missing : SceneFileCheck::Fault::Unreachable;
        check.reason = missing ? "no such file" : std::error_code(error, std::generic_category()).message();
        return check;
    }
    if (S_ISDIR(status.st_mode)) {
        check.fault = SceneFileCheck::Fault::NotRegular;
        check.reason = "it is a directory";
        return check;
    }
    if (!S_ISREG(status.st_mode)) {
        check.fault = SceneFileCheck::Fault::NotRegular;
        check.reason = std::string("it is not a regular file (") + KindOf(status.st_mode) + ")";
        return check;
    }
    check.reason = EngineCannotNameReason(path);
    if (!check.reason.empty()) check.fault = SceneFileCheck::Fault::Unnamable;
    return check;
}

}  // namespace vorizimport
