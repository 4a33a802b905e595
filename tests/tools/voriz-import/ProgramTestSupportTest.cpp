// The helpers that run the programs under test start them as a shell would:
// with their standard streams and nothing else of the helpers' making, the
// signals that end a process at their defaults; and they wait for them for
// a bounded time.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/voriz-import/ProgramTestSupport.h"

namespace vorizimport {
namespace {

namespace fs = std::filesystem;

// The descriptors above 2 that this process holds open across exec (from
// whoever started it): every program it starts has them, whatever starts it.
std::set<int> DescriptorsKeptAcrossExec() {
    std::set<int> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd"))
        listed.insert(std::stoi(entry.path().filename().string()));
    // The listing's own descriptor is closed by now.
    std::set<int> kept;
    for (const int fd : listed) {
        const int flags = fcntl(fd, F_GETFD);
        if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) kept.insert(fd);
    }
    return kept;
}

// A program started by the helpers has stdin from /dev/null and stdout and
// stderr in the capture files, and none of the files opened for them under
// other numbers: ls lists its own descriptors, the one it lists them
// through among them.
TEST(ProgramTestSupportTest, AStartedProgramHasOnlyItsStandardStreamsOfTheFilesOpenedForIt) {
    testing::ScratchFolder scratch;
    const std::set<int> kept = DescriptorsKeptAcrossExec();
    const testing::ProgramRun run = testing::RunProgram("/bin/ls", {"-l", "/proc/self/fd"}, scratch.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string streams[] = {"/dev/null", (scratch / "captured.out").string(),
                                   (scratch / "captured.err").string()};
    std::set<int> standard;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) continue;  // "total 0"
        const size_t number = line.rfind(' ', arrow - 1) + 1;
        const int fd = std::stoi(line.substr(number, arrow - number));
        const std::string target = line.substr(arrow + 4);
        SCOPED_TRACE(line);
        if (fd <= 2) {
            EXPECT_EQ(target, streams[fd]);
            standard.insert(fd);
        } else if (kept.count(fd) == 0) {
            EXPECT_TRUE(target.rfind("/proc/", 0) == 0 && target.size() > 3 &&
                        target.compare(target.size() - 3, 3, "/fd") == 0)
                << "descriptor " << fd << " reached the program";
        }
    }
    EXPECT_EQ(standard, (std::set<int>{0, 1, 2})) << run.out;
}

// The ignored and the blocked signals of a process, from the SigIgn and
// SigBlk lines of its /proc status: bit signal - 1 for each.
struct SignalMasks {
    uint64_t ignored = 0;
    uint64_t blocked = 0;
};

SignalMasks SignalMasksIn(const std::string& status) {
    SignalMasks masks;
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("SigIgn:", 0) == 0) masks.ignored = std::stoull(line.substr(7), nullptr, 16);
        if (line.rfind("SigBlk:", 0) == 0) masks.blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    return masks;
}

bool HasSignal(uint64_t mask, int signal) { return (mask >> (signal - 1)) & 1u; }

// Every signal blocked in this process until the end of the object, which
// puts back the mask it found: as in a test started by a parent that blocks
// them (a blocked signal stays blocked through exec).
class EverySignalBlocked {
public:
    EverySignalBlocked() {
        sigset_t every;
        sigfillset(&every);
        sigprocmask(SIG_BLOCK, &every, &earlier_);
    }
    ~EverySignalBlocked() { sigprocmask(SIG_SETMASK, &earlier_, nullptr); }
    EverySignalBlocked(const EverySignalBlocked&) = delete;
    EverySignalBlocked& operator=(const EverySignalBlocked&) = delete;

private:
    sigset_t earlier_ = {};
};

// A program started by a test that ignores every ending signal and blocks
// every signal gets the ending ones at their defaults (or it would run on
// through what should end it) and none blocked, as from a shell (or it
// would never see a file size limit's SIGXFSZ, its own alarm, a SIGCHLD it
// waits for), and then ignores those its start names: cat reads its own
// status.
TEST(ProgramTestSupportTest, AStartedProgramGetsTheEndingSignalsAtTheirDefaultsButThoseItsStartIgnoresAndNoneBlocked) {
    testing::ScratchFolder scratch;
    // As nohup, a background job or a CI runner may start a test.
    const testing::ScopedEndingSignals asStarted(SIG_IGN, SIG_BLOCK);
    const EverySignalBlocked blocked;
    const SignalMasks own = SignalMasksIn(testing::ReadWholeFile("/proc/self/status"));
    for (const int signal : testing::kEndingSignals)
        ASSERT_TRUE(HasSignal(own.ignored, signal)) << signal << " is not ignored in the test";
    for (const int signal : {SIGHUP, SIGPIPE, SIGALRM, SIGCHLD, SIGXFSZ, SIGRTMIN})
        ASSERT_TRUE(HasSignal(own.blocked, signal)) << signal << " is not blocked in the test";
    struct Case {
        const char* label;
        std::vector<int> ignored;
    };
    const Case cases[] = {
        {"none ignored", {}},
        {"SIGINT ignored, as a script's background job", {SIGINT}},
        {"SIGHUP ignored, as under nohup", {SIGHUP}},
        {"SIGTERM and SIGPIPE ignored", {SIGTERM, SIGPIPE}},
        {"SIGXFSZ ignored, no ending signal", {SIGXFSZ}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const testing::ProgramRun run = testing::RunProgram("/bin/cat", {"/proc/self/status"}, scratch.path(), {},
                                                            {.ignoredSignals = c.ignored});
        ASSERT_EQ(run.status, 0) << run.err;
        const SignalMasks child = SignalMasksIn(run.out);
        std::set<int> looked(std::begin(testing::kEndingSignals), std::end(testing::kEndingSignals));
        looked.insert(c.ignored.begin(), c.ignored.end());
        for (const int signal : looked) {
            SCOPED_TRACE(signal);
            const bool asked = std::find(c.ignored.begin(), c.ignored.end(), signal) != c.ignored.end();
            EXPECT_EQ(HasSignal(child.ignored, signal), asked);
        }
        EXPECT_EQ(child.blocked, 0u) << "blocked in the program: " << std::hex << child.blocked;
    }
}

// SIGALRM every millisecond, caught without SA_RESTART and unblocked (the
// test may have been started with it blocked), so that a call that blocks
// meanwhile is cut short with EINTR, until the end of the object, which
// puts back the handler and the mask it found; how many came.
class Interruptions {
public:
    Interruptions() {
        count_ = 0;
        struct sigaction count = {};
        count.sa_handler = [](int) { ++count_; };
        sigemptyset(&count.sa_mask);
        sigaction(SIGALRM, &count, &earlier_);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        sigprocmask(SIG_UNBLOCK, &alarm, &earlierMask_);
        const itimerval everyMillisecond{{0, 1000}, {0, 1000}};
        setitimer(ITIMER_REAL, &everyMillisecond, nullptr);
    }
    // The timer stopped while SIGALRM is caught and unblocked, so that none
    // is left to come; then the mask, then the handler.
    ~Interruptions() {
        const itimerval stopped{};
        setitimer(ITIMER_REAL, &stopped, nullptr);
        sigprocmask(SIG_SETMASK, &earlierMask_, nullptr);
        sigaction(SIGALRM, &earlier_, nullptr);
    }
    Interruptions(const Interruptions&) = delete;
    Interruptions& operator=(const Interruptions&) = delete;

    static int Count() { return count_; }

private:
    static inline std::atomic<int> count_{0};
    struct sigaction earlier_ = {};
    sigset_t earlierMask_ = {};
};

// What signals do while a test waits: nothing, or SIGALRM cuts the wait
// short, also in a test started with every signal blocked.
enum class Meanwhile { Nothing, Interrupted, InterruptedAllBlocked };

// A wait for a started program gives its status when it ends in time,
// whether signals cut the wait short or not; one still running at the
// deadline is ended (SIGKILL) and reaped, and the test fails naming it, soon
// after the deadline rather than when the program would have ended.
TEST(ProgramTestSupportTest, AWaitPastItsDeadlineEndsTheProgramAndFails) {
    testing::ScratchFolder scratch;
    using std::chrono::seconds;
    using enum Meanwhile;
    struct Case {
        const char* label;
        std::string program;
        std::vector<std::string> args;
        seconds deadline;
        Meanwhile meanwhile;
        std::optional<int> exitStatus;  // nothing: past the deadline
    };
    const Case cases[] = {
        {"ends in time", "/bin/sh", {"-c", "exit 7"}, seconds(60), Nothing, 7},
        {"ends in time, the wait interrupted", "/bin/sleep", {"0.5"}, seconds(60), Interrupted, 0},
        {"ends in time, interrupted, all blocked", "/bin/sleep", {"0.5"}, seconds(60), InterruptedAllBlocked, 0},
        {"past its deadline", "/bin/sleep", {"60"}, seconds(1), Nothing, std::nullopt},
        {"past its deadline, the wait interrupted", "/bin/sleep", {"60"}, seconds(1), Interrupted, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<EverySignalBlocked> blocked;
        if (c.meanwhile == InterruptedAllBlocked) blocked.emplace();
        const bool interrupted = c.meanwhile != Nothing;
        const pid_t child = testing::SpawnProgram(c.program, c.args, scratch / "captured.out", scratch / "captured.err");
        ASSERT_GT(child, 0);
        ::testing::TestPartResultArray failures;
        std::optional<int> status;
        int interruptions = 0;
        const auto start = std::chrono::steady_clock::now();
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            std::optional<Interruptions> interrupting;
            if (interrupted) interrupting.emplace();
            status = testing::WaitForProgram(child, c.deadline);
            if (interrupting) interruptions = Interruptions::Count();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (interrupted) {
            EXPECT_GT(interruptions, 0) << "the wait was not interrupted";
        }
        EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1) << "the program is reaped";
        std::string reported;
        for (int i = 0; i < failures.size(); ++i) reported += failures.GetTestPartResult(i).message() + std::string("\n");
        if (c.exitStatus) {
            ASSERT_TRUE(status) << reported;
            EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == *c.exitStatus) << *status;
            EXPECT_EQ(reported, "");
        } else {
            EXPECT_FALSE(status);
            EXPECT_GE(waited, c.deadline);
            EXPECT_LT(waited, seconds(30)) << "waited until the program would have ended";
            ASSERT_EQ(failures.size(), 1) << reported;
            EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
            EXPECT_NE(reported.find(" (/bin/sleep 60) was still running after 1 s: ended with SIGKILL"),
                      std::string::npos)
                << reported;
        }
    }
}

// A started program is killed should the test end before it (killed at its
// own deadline, say), rather than write on for ever: a child that stands
// for the test starts one and ends.
TEST(ProgramTestSupportTest, AStartedProgramEndsWithTheTest) {
    testing::ScratchFolder scratch;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        close(ends[0]);
        const pid_t program =
            testing::SpawnProgram("/bin/sleep", {"60"}, scratch / "captured.out", scratch / "captured.err");
        [[maybe_unused]] const ssize_t written = write(ends[1], &program, sizeof program);
        _exit(program > 0 ? 0 : 1);
    }
    close(ends[1]);
    const std::optional<int> status = testing::WaitForProgram(test);
    pid_t program = -1;
    const ssize_t got = read(ends[0], &program, sizeof program);
    close(ends[0]);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof program));
    ASSERT_GT(program, 0);
    // Gone, or a zombie left to whoever took it over.
    const std::string stat = "/proc/" + std::to_string(program) + "/stat";
    const auto ended = [&] {
        const std::string fields = testing::ReadWholeFile(stat);
        const size_t name = fields.rfind(')');
        return fields.empty() || (name != std::string::npos && fields.compare(name, 4, ") Z ") == 0);
    };
    bool gone = ended();
    for (int wait = 0; wait < 300 && !gone; ++wait) {
        usleep(100000);
        gone = ended();
    }
    EXPECT_TRUE(gone) << "the program outlived the test that started it";
    if (!gone) kill(program, SIGKILL);
}

}  // namespace
}  // namespace vorizimport
