// The processes a test starts, to run a program or a case in: the signals
// that end a process at their defaults and none blocked in them whatever
// the test was started with, and a wait for them that ends at a deadline.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace vorizoutput::testing {

// The signals that end a process that does not handle them: a closed
// terminal, Ctrl-C, Ctrl-\\, kill, the user signals and a closed pipe. A test
// may have been started with some of them ignored or blocked (nohup, a
// background job, a CI runner); a process it starts to run a program or a
// case in takes them at their defaults, as from an interactive shell
// (TakeSignalsAsFromAShell).
inline constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGPIPE};

// Puts the ending signals at their defaults and unblocks every signal in the
// calling process, as a shell starts a program: a blocked signal stays
// blocked through exec, where the program would never see it (a file size
// limit's SIGXFSZ, the alarm of a wait with a timeout). Other signals keep
// their dispositions: one ignored stays ignored through a shell too. False
// when a call failed. Only calls that are safe between fork and exec.
inline bool TakeSignalsAsFromAShell() {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    for (const int signal : kEndingSignals)
        if (sigaction(signal, &byDefault, nullptr) != 0) return false;
    sigset_t none;
    sigemptyset(&none);
    return sigprocmask(SIG_SETMASK, &none, nullptr) == 0;
}

// The ending signals given disposition (SIG_DFL, SIG_IGN) and blocked or
// unblocked (how: SIG_BLOCK, SIG_UNBLOCK) in this process until the end of
// the object, which puts back what it found: for a test whose own process
// takes one of them, as an in-process run that raises SIGINT does, or that
// shows what a test started under nohup does.
class ScopedEndingSignals {
public:
    ScopedEndingSignals(void (*disposition)(int), int how) {
        struct sigaction taken = {};
        taken.sa_handler = disposition;
        sigemptyset(&taken.sa_mask);
        sigset_t ending;
        sigemptyset(&ending);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            sigaction(kEndingSignals[i], &taken, &earlier_[i]);
            sigaddset(&ending, kEndingSignals[i]);
        }
        sigprocmask(how, &ending, &earlierMask_);
    }
    // The mask first: a signal that came while blocked meets the disposition
    // it came under.
    ~ScopedEndingSignals() {
        sigprocmask(SIG_SETMASK, &earlierMask_, nullptr);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &earlier_[i], nullptr);
    }
    ScopedEndingSignals(const ScopedEndingSignals&) = delete;
    ScopedEndingSignals& operator=(const ScopedEndingSignals&) = delete;

private:
    struct sigaction earlier_[std::size(kEndingSignals)] = {};
    sigset_t earlierMask_ = {};
};

// How long a test waits for a process it started (a program's run, a case
// run in a child) to end before it ends it.
// The slowest honest run, the sanitizer build's on two cores shared with
// other work, takes about a second (well under a tenth of one optimised); a
// run still going after three minutes has hung, or would write on until
// the disk is full.
inline constexpr std::chrono::minutes kProgramDeadline{3};

// The command line of a running process, its arguments joined by blanks, for
// a failure to name it.
inline std::string CommandLineOf(pid_t process) {
    std::ifstream in("/proc/" + std::to_string(process) + "/cmdline", std::ios::binary);
    std::string line{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    while (!line.empty() && line.back() == '\0') line.pop_back();
    std::replace(line.begin(), line.end(), '\0', ' ');
    constexpr size_t kShown = 300;
    if (line.size() > kShown) line = line.substr(0, kShown) + "...";
    return line;
}

// Waits for child, a process this one started, to end, through signals that
// interrupt the wait, and returns its wait status (as waitpid gives it). One
// still running at the deadline is ended (SIGKILL) and waited for, and the
// test fails saying so: then, and when child cannot be waited for, nothing.
inline std::optional<int> WaitForProgram(pid_t child, std::chrono::milliseconds deadline = kProgramDeadline) {
    if (child <= 0) {
        ADD_FAILURE() << "no process to wait for (process id " << child << ")";
        return std::nullopt;
    }
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Looked at again after a pause that doubles from 0.1 ms up to 10 ms:
    // a short run is seen soon, a long one costs little.
    long pause = 100'000;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(child, &status, WNOHANG);
        if (waited == child) return status;
        if (waited < 0 && errno != EINTR) {
            ADD_FAILURE() << "cannot wait for process " << child << ": " << std::strerror(errno);
            return std::nullopt;
        }
        if (waited < 0) continue;
        if (std::chrono::steady_clock::now() >= end) break;
        const timespec interval{0, pause};
        nanosleep(&interval, nullptr);  // cut short by a signal: looked at sooner
        pause = std::min(2 * pause, 10'000'000L);
    }
    const std::string command = CommandLineOf(child);
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ADD_FAILURE() << "process " << child << " (" << command << ") was still running after "
                  << std::chrono::duration<double>(deadline).count() << " s: ended with SIGKILL";
    return std::nullopt;
}

}  // namespace vorizoutput::testing
