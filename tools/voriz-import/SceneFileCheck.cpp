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

std::string VorizFolderEnginePath(const std::string& path) {
    if (path.empty()) return {};
    std::error_code ec;
    fs::path folder = fs::absolute(path, ec).lexically_normal();
    if (ec) return {};
    // "Voriz/" and "Voriz/." end in a separator; the root keeps its own.
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder.string();
}

VorizFolderCheck CheckVorizFolder(const std::string& path) {
    VorizFolderCheck check;
    check.folder = VorizFolderEnginePath(path);
    const std::string shown = check.folder.empty() ? path : check.folder;
    auto refuse = [&](VorizFolderCheck::Fault fault, const std::string& reason) {
        check.fault = fault;
        check.message = "cannot use the Voriz folder '" + shown + "': " + reason;
        return check;
    };
    if (check.folder.empty())
        return refuse(VorizFolderCheck::Fault::Unreachable, "its absolute path cannot be found");
    struct stat status = {};
    if (::stat(check.folder.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return refuse(VorizFolderCheck::Fault::Missing, "no such folder");
        return refuse(VorizFolderCheck::Fault::Unreachable, std::error_code(error, std::generic_category()).message());
    }
    if (!S_ISDIR(status.st_mode)) return refuse(VorizFolderCheck::Fault::NotAFolder, "it is not a folder");
    // The module finds the Voriz folder as the folder of Voriz.exe, so a
    // folder without it is no Voriz folder to either program. The file itself
    // is looked at, not the kind the listing gives: a folder that can be
    // listed but not searched names a Voriz.exe that nobody can reach.
    std::error_code ec;
    int unreachable = 0;
    for (fs::directory_iterator entry(check.folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::string name = entry->path().filename().string();
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (name != "voriz.exe") continue;
        struct stat program = {};
        if (::stat(entry->path().c_str(), &program) != 0) {
            // A link to nothing is no program; a file out of reach is.
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR) unreachable = error;
            continue;
        }
        if (S_ISREG(program.st_mode)) {
            check.program = entry->path().string();
            break;
        }
    }
    if (ec) {
        // A folder that can be searched but not listed (mode 711 to others)
        // still leads to its Voriz.exe by its path, and to the files below
        // it by theirs. Without a listing no other letter case can be found,
        // so the name is tried as it is spelt; when nothing has that name,
        // the listing's reason is the one to give. What has it and is no
        // program makes the folder no Voriz folder, as in a listing, and
        // what it is is said.
        const fs::path program = fs::path(check.folder) / "Voriz.exe";
        const std::string noProgram = "it holds no Voriz.exe (Voriz.exe is ";
        const std::string notAVorizFolder = "), so it is not a Voriz folder";
        struct stat found = {};
        if (::stat(program.c_str(), &found) != 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR)
                return refuse(VorizFolderCheck::Fault::Unreachable,
                              std::error_code(error, std::generic_category()).message());
            if (::lstat(program.c_str(), &found) == 0 && S_ISLNK(found.st_mode))
                return refuse(VorizFolderCheck::Fault::NoProgram, noProgram + "a link to nothing" + notAVorizFolder);
            return refuse(VorizFolderCheck::Fault::Unreachable, ec.message());
        }
        if (!S_ISREG(found.st_mode))
            return refuse(VorizFolderCheck::Fault::NoProgram,
                          noProgram + (S_ISDIR(found.st_mode) ? "a folder" : KindOf(found.st_mode)) + notAVorizFolder);
        check.program = program.string();
    }
    if (check.program.empty() && unreachable != 0)
        return refuse(VorizFolderCheck::Fault::Unreachable,
                      std::error_code(unreachable, std::generic_category()).message());
    if (check.program.empty())
        return refuse(VorizFolderCheck::Fault::NoProgram, "it holds no Voriz.exe, so it is not a Voriz folder");
    if (const std::string reason = EngineCannotNameReason(check.folder); !reason.empty()) {
        check.program.clear();
        return refuse(VorizFolderCheck::Fault::Unnamable, reason);
    }
    if (check.folder.size() > kLongestVorizFolderPath) {
        check.program.clear();
        return refuse(VorizFolderCheck::Fault::TooLong,
                      "its path has " + std::to_string(check.folder.size()) +
                          " characters, and the engine carries a Voriz folder path of " +
                          std::to_string(kLongestVorizFolderPath) + " at most: move it to a shorter path");
    }
    return check;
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
    if (!check.reason.empty()) {
        check.fault = SceneFileCheck::Fault::Unnamable;
        return check;
    }
    // The engine would fail on a longer path without saying why.
    std::error_code ec;
    const std::string whole = fs::absolute(path, ec).lexically_normal().string();
    if (!ec && whole.size() > kLongestScenePath) {
        check.fault = SceneFileCheck::Fault::TooLong;
        check.reason = "its path has " + std::to_string(whole.size()) +
                       " characters, and the engine carries a scene path of " + std::to_string(kLongestScenePath) +
                       " at most: move it to a shorter path";
    }
    return check;
}

}  // namespace vorizimport
