#include "tools/voriz-import/SceneFileCheck.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;
using Fault = VorizFolderCheck::Fault;

// A folder whose absolute path has length characters, below root, holding
// Voriz.exe; its path.
std::string VorizFolderOfLength(const fs::path& root, size_t length) {
    std::string folder = root.string();
    while (folder.size() < length) {
        const size_t left = length - folder.size() - 1;  // after the separator
        // A part of up to 200 letters, leaving none or at least two characters
        // (a separator and a letter) for the next.
        folder += "/" + std::string(left <= 200 ? left : std::min<size_t>(200, left - 2), 'v');
    }
    EXPECT_EQ(folder.size(), length);
    fs::create_directories(folder);
    std::ofstream(fs::path(folder) / "Voriz.exe");
    return folder;
}

// The check of the Voriz folder at path as user makes it: made in a child
// process that takes user's ids and hands the check back through a pipe.
// Nothing, and a failure, when the child cannot take them or hand it back.
std::optional<VorizFolderCheck> CheckVorizFolderAs(const testing::UserIds& user, const std::string& path) {
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The fields of the check, each ended by a NUL (no path holds one);
        // or, with status 1, why the ids could not be taken.
        std::string report;
        int status = 0;
        if (const char* failed = testing::TakeUserIds(user)) {
            report = std::string(failed) + " failed: " + std::strerror(errno);
            status = 1;
        } else {
            const VorizFolderCheck check = CheckVorizFolder(path);
            for (const std::string& field :
                 {std::to_string(static_cast<int>(check.fault)), check.folder, check.program, check.message})
                report += field + '\0';
        }
        for (size_t sent = 0; sent < report.size();) {
            const ssize_t n = ::write(ends[1], report.data() + sent, report.size() - sent);
            if (n <= 0) ::_exit(2);
            sent += static_cast<size_t>(n);
        }
        ::_exit(status);
    }
    ::close(ends[1]);
    // Waited for first, so that the wait bounds the whole check: the report
    // (the check's few fields) fits in the pipe.
    const std::optional<int> status = child > 0 ? testing::WaitForProgram(child) : std::nullopt;
    std::string report;
    char buffer[4096];
    for (ssize_t n; child > 0 && (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        report.append(buffer, static_cast<size_t>(n));
    }
    ::close(ends[0]);
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
        ADD_FAILURE() << "the check as user " << user.uid << " (group " << user.gid
                      << ") was not made: " << (child < 0 ? std::string("fork: ") + std::strerror(errno) : report);
        return std::nullopt;
    }
    std::vector<std::string> fields;
    for (size_t start = 0, end; (end = report.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(report.substr(start, end - start));
    if (fields.size() != 4) {
        ADD_FAILURE() << "the check as user " << user.uid << " came back in " << fields.size() << " fields";
        return std::nullopt;
    }
    VorizFolderCheck check;
    check.fault = static_cast<Fault>(std::stoi(fields[0]));
    check.folder = fields[1];
    check.program = fields[2];
    check.message = fields[3];
    return check;
}

// The folder a program takes and the form the engine is given it in, or the
// refusal: one table for every way a --voriz-dir can be given or be wrong.
TEST(VorizFolderCheckTest, TakesAVorizFolderInTheEnginesFormOrSaysWhyNot) {
    testing::ScratchFolder scratch;
    const fs::path root = scratch.path();
    const std::string voriz = (root / "Voriz").string();
    fs::create_directories(voriz);
    std::ofstream(root / "Voriz" / "Voriz.exe");
    fs::create_directories(root / "Upper");
    std::ofstream(root / "Upper" / "VORIZ.EXE");
    fs::create_directories(root / "Empty");
    fs::create_directories(root / "Fake" / "Voriz.exe");
    std::ofstream(root / "AFile") << "x";
    fs::create_directory_symlink(root / "Voriz", root / "Link");
    fs::create_directory_symlink(root / "Gone", root / "Dangling");
    fs::create_directories(root / "a\\b" / "Voriz");
    std::ofstream(root / "a\\b" / "Voriz" / "Voriz.exe");
    const std::string longest = VorizFolderOfLength(root / "longest", kLongestVorizFolderPath);
    const std::string tooLong = VorizFolderOfLength(root / "tooLong", kLongestVorizFolderPath + 1);

    struct Case {
        const char* label;
        std::string given;
        Fault fault;
        std::string folder;   // as the engine is given it
        std::string program;  // its file name; empty when refused
        std::string reason;   // after "cannot use the Voriz folder 'FOLDER': "
    };
    std::vector<Case> cases = {
        {"plain", voriz, Fault::None, voriz, "Voriz.exe", ""},
        {"a trailing '/'", voriz + "/", Fault::None, voriz, "Voriz.exe", ""},
        {"'.' parts", (root / "." / "Voriz" / ".").string(), Fault::None, voriz, "Voriz.exe", ""},
        {"a '..' part", (root / "Empty" / ".." / "Voriz").string(), Fault::None, voriz, "Voriz.exe", ""},
        {"the program's name in capitals", (root / "Upper").string(), Fault::None, (root / "Upper").string(),
         "VORIZ.EXE", ""},
        {"a link, given as the link", (root / "Link").string(), Fault::None, (root / "Link").string(), "Voriz.exe", ""},
        {"the longest path", longest, Fault::None, longest, "Voriz.exe", ""},
        {"one character longer", tooLong, Fault::TooLong, tooLong, "",
         "its path has 256 characters, and the engine carries a Voriz folder path of 255 at most: move it to a "
         "shorter path"},
        {"one character longer, given with a trailing '/'", tooLong + "/", Fault::TooLong, tooLong, "",
         "its path has 256 characters, and the engine carries a Voriz folder path of 255 at most: move it to a "
         "shorter path"},
        {"without the program", (root / "Empty").string(), Fault::NoProgram, (root / "Empty").string(), "",
         "it holds no Voriz.exe, so it is not a Voriz folder"},
        {"a folder named like the program", (root / "Fake").string(), Fault::NoProgram, (root / "Fake").string(), "",
         "it holds no Voriz.exe, so it is not a Voriz folder"},
        {"missing", (root / "Nowhere").string(), Fault::Missing, (root / "Nowhere").string(), "", "no such folder"},
        {"a link to nothing", (root / "Dangling").string(), Fault::Missing, (root / "Dangling").string(), "",
         "no such folder"},
        {"below a file", (root / "AFile" / "Voriz").string(), Fault::Missing, (root / "AFile" / "Voriz").string(), "",
         "no such folder"},
        {"a file", (root / "AFile").string(), Fault::NotAFolder, (root / "AFile").string(), "", "it is not a folder"},
        {"a '\\' in its path", (root / "a\\b" / "Voriz").string(), Fault::Unnamable, (root / "a\\b" / "Voriz").string(),
         "", "its path holds a '\\', which the engine's Windows paths take for a folder separator: rename or move it"},
    };
    const auto expectCheck = [](const Case& c, const VorizFolderCheck& check) {
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(check.Ok(), c.fault == Fault::None);
        EXPECT_EQ(check.folder, c.folder);
        EXPECT_EQ(VorizFolderEnginePath(c.given), c.folder) << "the same form, the file system unread";
        if (c.program.empty()) {
            EXPECT_EQ(check.program, "");
            EXPECT_EQ(check.message, "cannot use the Voriz folder '" + c.folder + "': " + c.reason);
        } else {
            EXPECT_EQ(check.program, (fs::path(c.folder) / c.program).string());
            EXPECT_EQ(check.message, "");
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        expectCheck(c, CheckVorizFolder(c.given));
    }

    // Permissions bind users other than root only: a folder that can be
    // listed but not searched names its Voriz.exe without reaching it; one
    // that can be searched but not listed reaches it by that name alone, the
    // one name that can be tried without a listing, and says what has that
    // name when it is no program. As root, these folders (still root's) are
    // checked as an unprivileged user.
    enum class Made { File, Folder, Fifo, LinkToNothing };
    struct Guarded {
        const char* label;
        std::string folder;
        fs::perms mode;
        const char* file;  // the file made in the folder
        Made made;         // as what
        Fault fault;
        const char* program;
        const char* reason;  // of a refusal
    };
    const char* const denied = "Permission denied";
    const Guarded guarded[] = {
        {"listed, not searched (mode 644)", (root / "ListOnly").string(), static_cast<fs::perms>(0644), "Voriz.exe",
         Made::File, Fault::Unreachable, "", denied},
        {"neither listed nor searched (mode 000)", (root / "Closed").string(), fs::perms::none, "Voriz.exe",
         Made::File, Fault::Unreachable, "", denied},
        {"searched, not listed by others (mode 711)", (root / "Search711").string(), static_cast<fs::perms>(0711),
         "Voriz.exe", Made::File, Fault::None, "Voriz.exe", ""},
        {"searched, not listed (mode 311)", (root / "Search311").string(), static_cast<fs::perms>(0311), "Voriz.exe",
         Made::File, Fault::None, "Voriz.exe", ""},
        {"searched, not listed (mode 111)", (root / "Search111").string(), static_cast<fs::perms>(0111), "Voriz.exe",
         Made::File, Fault::None, "Voriz.exe", ""},
        {"searched, not listed, the program's name in capitals (mode 111)", (root / "SearchUpper").string(),
         static_cast<fs::perms>(0111), "VORIZ.EXE", Made::File, Fault::Unreachable, "", denied},
        {"searched, not listed, Voriz.exe a folder (mode 111)", (root / "SearchFolder").string(),
         static_cast<fs::perms>(0111), "Voriz.exe", Made::Folder, Fault::NoProgram, "",
         "it holds no Voriz.exe (Voriz.exe is a folder), so it is not a Voriz folder"},
        {"searched, not listed, Voriz.exe a FIFO (mode 111)", (root / "SearchFifo").string(),
         static_cast<fs::perms>(0111), "Voriz.exe", Made::Fifo, Fault::NoProgram, "",
         "it holds no Voriz.exe (Voriz.exe is a FIFO), so it is not a Voriz folder"},
        {"searched, not listed, Voriz.exe a link to nothing (mode 111)", (root / "SearchDangling").string(),
         static_cast<fs::perms>(0111), "Voriz.exe", Made::LinkToNothing, Fault::NoProgram, "",
         "it holds no Voriz.exe (Voriz.exe is a link to nothing), so it is not a Voriz folder"},
    };
    std::optional<testing::UserIds> unprivileged;
    if (::geteuid() == 0) unprivileged = testing::UnprivilegedUser();
    // The unprivileged user reaches the folders through the scratch folder:
    // else every check below fails for a reason that is not the folder's.
    fs::permissions(root, fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add);
    if (unprivileged) {
        ASSERT_TRUE(testing::UserReaches(*unprivileged, root));
    }
    for (const Guarded& g : guarded) {
        SCOPED_TRACE(g.label);
        fs::create_directories(g.folder);
        const fs::path file = fs::path(g.folder) / g.file;
        switch (g.made) {
            case Made::File: std::ofstream{file}; break;
            case Made::Folder: fs::create_directory(file); break;
            case Made::Fifo: EXPECT_EQ(::mkfifo(file.c_str(), 0644), 0) << std::strerror(errno); break;
            case Made::LinkToNothing: fs::create_symlink("Gone.exe", file); break;
        }
        fs::permissions(g.folder, g.mode);
        const std::optional<VorizFolderCheck> check =
            unprivileged ? CheckVorizFolderAs(*unprivileged, g.folder) : CheckVorizFolder(g.folder);
        if (check) expectCheck({g.label, g.folder, g.fault, g.folder, g.program, g.reason}, *check);
    }
    // So that the scratch folder can be removed.
    std::error_code ignored;
    for (const Guarded& g : guarded) fs::permissions(g.folder, fs::perms::owner_all, ignored);
    EXPECT_EQ(VorizFolderEnginePath(""), "");
    EXPECT_EQ(VorizFolderEnginePath("/"), "/");
}

}  // namespace
}  // namespace vorizimport
