// Running programs from tests (no shell: arguments go to execv as they are),
// scratch folders, the sample copied into one, and reading OBJ files back.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "tests/tools/output/ChildProcessTestSupport.h"

namespace vorizimport::testing {

// The ending signals at their defaults and no signal blocked in a started
// program, and the bounded wait for it.
using vorizoutput::testing::kEndingSignals;
using vorizoutput::testing::ScopedEndingSignals;
using vorizoutput::testing::TakeSignalsAsFromAShell;
using vorizoutput::testing::WaitForProgram;

struct ProgramRun {
    int status = -1;  // exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh, empty folder of its own under the test temporary folder
// (TEST_TMPDIR, else TMPDIR, else /tmp), removed with the object. Its name
// is short ("voriz-" and six characters), so that a long temporary folder
// leaves the tests room for the paths they build; every user may search
// it, as a program a test runs as another user must.
class ScratchFolder {
public:
    ScratchFolder() {
        // Thrown, so that the test ends before it writes anywhere else.
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "voriz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
        path_ = pattern;
        using std::filesystem::perms;
        std::error_code ignored;
        std::filesystem::permissions(
            path_, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec,
            ignored);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Success when folder's path has at most most characters, as a test that
// builds paths of set lengths below it needs; else a failure that names
// the folder and its length, so that a test started in a long temporary
// folder says why it cannot run there.
inline ::testing::AssertionResult LeavesRoom(const std::filesystem::path& folder, size_t most) {
    const size_t length = folder.string().size();
    if (length <= most) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the scratch folder " << folder << " has " << length
                                         << " characters; this test builds paths below it that need it to have at "
                                            "most "
                                         << most << ": give the tests a shorter temporary folder (TMPDIR, TEST_TMPDIR)";
}

// A user's and group's ids, for a process to run as.
struct UserIds {
    uid_t uid = 0;
    gid_t gid = 0;
};

// The user that tests run as root take for what permissions must bind:
// "nobody", or the ids 65534 where no user has that name.
inline UserIds UnprivilegedUser() {
    if (const passwd* user = getpwnam("nobody")) return {user->pw_uid, user->pw_gid};
    return {65534, 65534};
}

// Makes the calling process run as user alone: its supplementary groups
// dropped and its group set while it still may, its user last. nullptr when
// done and the ids read back are user's; else what failed (a call's name:
// errno says why). Only calls that are safe between fork and exec.
inline const char* TakeUserIds(const UserIds& user) {
    if (setgroups(0, nullptr) != 0) return "setgroups";
    if (setgid(user.gid) != 0) return "setgid";
    if (setuid(user.uid) != 0) return "setuid";
    if (getuid() != user.uid || geteuid() != user.uid || getgid() != user.gid || getegid() != user.gid)
        return "the ids taken";
    return nullptr;
}

// Whether user reaches folder: may search it and every folder down to it,
// as a run as that user in it needs. Tried by a child process that takes
// user's ids; a failure says why not.
inline ::testing::AssertionResult UserReaches(const UserIds& user, const std::filesystem::path& folder) {
    ::testing::AssertionResult unreached = ::testing::AssertionFailure();
    unreached << "user " << user.uid << " (group " << user.gid << ") cannot reach " << folder << ": ";
    int ends[2];
    if (pipe(ends) != 0) return unreached << "pipe: " << std::strerror(errno);
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        return unreached << "fork: " << std::strerror(error);
    }
    if (child == 0) {
        // errno, then the name of the call that failed.
        close(ends[0]);
        const char* failed = TakeUserIds(user);
        if (failed == nullptr && chdir(folder.c_str()) == 0) _exit(0);
        const int error = errno;
        if (failed == nullptr) failed = "chdir";
        [[maybe_unused]] const ssize_t number = write(ends[1], &error, sizeof error);
        [[maybe_unused]] const ssize_t name = write(ends[1], failed, std::strlen(failed));
        _exit(1);
    }
    close(ends[1]);
    // Waited for first, so that the wait bounds the whole check: the report
    // (an int and a call's name) fits in the pipe.
    const std::optional<int> status = WaitForProgram(child);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        report.append(buffer, static_cast<size_t>(n));
    }
    close(ends[0]);
    const bool ended = status && WIFEXITED(*status);
    if (ended && WEXITSTATUS(*status) == 0 && report.empty()) return ::testing::AssertionSuccess();
    if (report.size() <= sizeof(int)) return unreached << "the check ended without saying why";
    int error = 0;
    std::memcpy(&error, report.data(), sizeof error);
    const std::string failed = report.substr(sizeof error);
    unreached << failed << " failed: " << std::strerror(error);
    if (failed == "chdir") unreached << " (every folder down to it must be searchable by every user)";
    return unreached;
}

// What a program is started with besides its arguments, as a shell may
// start it: signals ignored (`trap '' INT`, a background job), a file size
// limit (`ulimit -f`), and the user it runs as (unset: the test's own),
// taken once its capture files are open and its folder changed to, so a
// test run as root can run it as a user whom permissions bind.
struct ChildStart {
    std::vector<int> ignoredSignals;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::optional<UserIds> user = std::nullopt;
};

// Starts program with args, stdin from /dev/null, stdout into outFile and
// stderr into errFile, in folder (empty: the current one), with the ending
// signals at their defaults but for those start ignores and no signal
// blocked, and returns at once: the child's process id (-1 when it could not
// be made), for WaitForProgram. The program is killed should the test end
// before it.
inline pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& outFile, const std::filesystem::path& errFile,
                          const std::filesystem::path& folder = {}, const ChildStart& start = {}) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // Opened to be closed on exec, so that the program has them as its
        // standard streams alone; a copy made by dup2 is kept (and one
        // opened as its own stream is made to be kept).
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const auto stream = [](int fd, int number) { return fd == number ? fcntl(fd, F_SETFD, 0) : dup2(fd, number); };
        if (in < 0 || out < 0 || err < 0 || stream(in, 0) < 0 || stream(out, 1) < 0 || stream(err, 2) < 0) _exit(126);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        if (!TakeSignalsAsFromAShell()) _exit(126);
        for (const int signal : start.ignoredSignals) std::signal(signal, SIG_IGN);
        if (start.fileSizeLimit != RLIM_INFINITY) {
            rlimit limit{};
            if (getrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
            limit.rlim_cur = start.fileSizeLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        if (start.user) {
            // Said in the captured stderr, so that the test that expected
            // the program's own status and output says why it has neither.
            if (const char* failed = TakeUserIds(*start.user)) {
                for (const char* part : {"cannot take the user's ids: ", failed, " failed\n"})
                    [[maybe_unused]] const ssize_t written = write(2, part, std::strlen(part));
                _exit(126);
            }
        }
        // Ended with the test, should the test end first (killed at its own
        // deadline, say): set once the ids are taken, which clear it.
        if (prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGKILL)) != 0 || getppid() != parent) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return child;
}

// Runs program with args (stdin empty, stdout and stderr captured) in
// folder (empty: the current one).
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::filesystem::path& captureFolder, const std::filesystem::path& folder = {},
                             const ChildStart& start = {}) {
    ProgramRun run;
    const std::filesystem::path outFile = captureFolder / "captured.out";
    const std::filesystem::path errFile = captureFolder / "captured.err";
    const pid_t child = SpawnProgram(program, args, outFile, errFile, folder, start);
    if (child < 0) return run;
    if (const std::optional<int> status = WaitForProgram(child); status && WIFEXITED(*status))
        run.status = WEXITSTATUS(*status);
    run.out = ReadWholeFile(outFile);
    run.err = ReadWholeFile(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return run;
}

// A program's --help text with its lines joined by blanks, so that a
// clause the text wraps is found whole; its capture files go to
// captureFolder.
inline std::string HelpOnOneLine(const std::string& program, const std::filesystem::path& captureFolder) {
    const ProgramRun help = RunProgram(program, {"--help"}, captureFolder);
    EXPECT_EQ(help.status, 0) << help.err;
    std::string text = help.out;
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// Starts program with args, its output dropped and stderr into errFile, for
// the caller to signal and wait for (SpawnProgram, WaitForProgram).
inline pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::filesystem::path& errFile, const ChildStart& start = {}) {
    return SpawnProgram(program, args, "/dev/null", errFile, {}, start);
}

// The sample (its Voriz folder and Wave.pz3) copied into folder.
inline void CopySample(const std::filesystem::path& sample, const std::filesystem::path& folder) {
    std::filesystem::copy(sample / "Voriz", folder / "Voriz", std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(sample / "Wave.pz3", folder / "Wave.pz3");
}

// The sample copied into a folder below root (absolute) so deep that the
// host path of its figure's OBJ file, Voriz/Runtime/Geometries/Sample/
// Boxer.obj, has length characters; the folder.
inline std::filesystem::path CopyDeepSample(const std::filesystem::path& sample, const std::filesystem::path& root,
                                            size_t length) {
    const std::string tail = "/Voriz/Runtime/Geometries/Sample/Boxer.obj";
    std::string folder = root.string();
    // Room below root for a folder of one letter at least.
    const size_t most = length > tail.size() + 2 ? length - tail.size() - 2 : 0;
    if (const ::testing::AssertionResult room = LeavesRoom(root, most); !room) {
        ADD_FAILURE() << room.message();
        return root;
    }
    // Folders of up to 200 letters; a next one needs its separator and a
    // letter.
    while (folder.size() + tail.size() < length) {
        const size_t left = length - tail.size() - folder.size() - 1;
        folder += "/" + std::string(left <= 200 ? left : std::min<size_t>(200, left - 2), 'd');
    }
    EXPECT_EQ(folder.size() + tail.size(), length);
    std::filesystem::create_directories(folder);
    CopySample(sample, folder);
    return folder;
}

// A scene that both programs refuse before the engine is asked, as given
// in the folder they run in, and the refusal's line after the program's
// name.
struct RefusedScene {
    const char* label;
    std::string scene, vorizDir;
    std::string message;
};

// Makes in folder (which holds the sample) a link to nothing, a folder and
// a FIFO named like scenes (nobody writes to the FIFO: a run that opened it
// would wait for ever) and a folder "a\b" with a copy of the sample; the
// scenes the programs refuse, with the sample's Voriz folder unless the case
// names another: a scene that is not there, these, /dev/null and the scene
// and Voriz folder in "a\b".
inline std::vector<RefusedScene> MakeRefusedScenes(const std::filesystem::path& folder) {
    std::filesystem::create_symlink("Gone.pz3", folder / "Dangling.pz3");
    std::filesystem::create_directory(folder / "Folder.pz3");
    EXPECT_EQ(mkfifo((folder / "Fifo.pz3").c_str(), 0600), 0);
    const std::filesystem::path slashed = folder / "a\\b";
    std::filesystem::create_directory(slashed);
    CopySample(folder, slashed);
    const std::string voriz = (folder / "Voriz").string();
    const std::string separator = " holds a '\\', which the engine's Windows paths take for a folder separator: "
                                  "rename or move it\n";
    return {
        {"not there", "Missing.pz3", voriz, "cannot read the scene 'Missing.pz3': no such file\n"},
        {"a link to nothing", "Dangling.pz3", voriz, "cannot read the scene 'Dangling.pz3': no such file\n"},
        {"a directory", "Folder.pz3", voriz, "cannot read the scene 'Folder.pz3': it is a directory\n"},
        {"a FIFO", "Fifo.pz3", voriz, "cannot read the scene 'Fifo.pz3': it is not a regular file (a FIFO)\n"},
        {"a device", "/dev/null", voriz,
         "cannot read the scene '/dev/null': it is not a regular file (a character device)\n"},
        {"a '\\' folder, relative", "a\\b/Wave.pz3", voriz,
         "cannot read the scene 'a\\b/Wave.pz3': its path " + (slashed / "Wave.pz3").string() + separator},
        {"a '\\' folder, absolute", (slashed / "Wave.pz3").string(), voriz,
         "cannot read the scene '" + (slashed / "Wave.pz3").string() + "': its path" + separator},
        {"a Voriz folder in a '\\' folder", "Wave.pz3", "a\\b/Voriz",
         "cannot use the Voriz folder '" + (slashed / "Voriz").string() + "': its path" + separator},
    };
}

struct ObjPoint {
    double x = 0, y = 0, z = 0;
};

// What the tests read back from an OBJ file.
struct ObjContents {
    std::vector<ObjPoint> vertices;
    long textureVertices = 0;
    long normals = 0;
    long faces = 0;
    long faceCorners = 0;
    std::vector<std::string> materialsUsed;  // "usemtl" names in order
    std::string mtllib;
};

inline ObjContents ReadObj(const std::filesystem::path& path) {
    ObjContents obj;
    std::istringstream lines(ReadWholeFile(path));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "v") {
            ObjPoint p;
            words >> p.x >> p.y >> p.z;
            obj.vertices.push_back(p);
        } else if (tag == "vt") {
            ++obj.textureVertices;
        } else if (tag == "vn") {
            ++obj.normals;
        } else if (tag == "f") {
            ++obj.faces;
            std::string corner;
            while (words >> corner) ++obj.faceCorners;
        } else if (tag == "usemtl") {
            std::string name;
            words >> name;
            obj.materialsUsed.push_back(name);
        } else if (tag == "mtllib") {
            words >> obj.mtllib;
        }
    }
    return obj;
}

inline bool Near(const ObjPoint& a, const ObjPoint& b, double tolerance = 1e-5) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace vorizimport::testing
