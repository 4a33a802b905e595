// Each case runs in a child process of its own: the handlers end it.
#include "tools/output/EndingSignals.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tools/output/ChildProcessTestSupport.h"
#include "tests/tools/output/TestFolder.h"
#include "tools/output/OutputFile.h"

namespace vorizoutput {
namespace {

namespace fs = std::filesystem;

constexpr char kMessage[] = "test: interrupted: nothing written\n";

struct ChildEnd {
    int status = -1;  // exit status; -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    std::string err;  // what it wrote to stderr
};

// Runs body in a child process (stderr into a file), with the ending signals
// at their defaults and no signal blocked whatever the test was started
// with, and says how it ended; the child exits with body's result.
ChildEnd RunInChild(const fs::path& folder, const std::function<int()>& body) {
    const fs::path errFile = folder.parent_path() / (folder.filename().string() + ".err");
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0 || !testing::TakeSignalsAsFromAShell()) _exit(126);
        _exit(body());
    }
    ChildEnd end;
    if (child < 0) return end;
    const std::optional<int> status = testing::WaitForProgram(child);
    if (status && WIFEXITED(*status)) end.status = WEXITSTATUS(*status);
    if (status && WIFSIGNALED(*status)) end.signal = WTERMSIG(*status);
    end.err = testing::ReadWhole(errFile);
    fs::remove(errFile);
    return end;
}

class EndingSignalsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::WriteWhole(Target(), "earlier"); }
    fs::path Target() const { return folder_ / "out.png"; }
    std::string Read() const { return testing::ReadWhole(Target()); }
    // The folder holds the target alone (no temporary file).
    bool TargetAlone() const { return folder_.Names() == std::vector<std::string>{"out.png"}; }

    testing::TestFolder folder_;
};

const int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};

// Exit mode: each signal removes the part file, says that nothing was
// written and ends the process with 128 + the signal; the earlier file
// stays as it was.
TEST_F(EndingSignalsTest, EachSignalRemovesThePartFileAndExitsWithItsStatus) {
    for (const int signal : kEndingSignals) {
        SCOPED_TRACE(signal);
        const ChildEnd end = RunInChild(folder_.path(), [&] {
            EndingSignals signals(EndingSignals::Mode::Exit, kMessage);
            OutputFile file(Target());
            if (!file.Create(true) || !file.Write("later", 5)) return 1;
            std::raise(signal);
            return 2;
        });
        EXPECT_EQ(end.status, 128 + signal);
        EXPECT_EQ(end.err, kMessage);
        EXPECT_EQ(Read(), "earlier");
        EXPECT_TRUE(TargetAlone());
    }
}

// Note mode: the signal is noted and the run goes on; SIGXFSZ is ignored
// while the handlers live, and every disposition is given back after.
TEST_F(EndingSignalsTest, NoteModeNotesTheSignalAndGivesTheHandlersBack) {
    for (const int signal : kEndingSignals) {
        SCOPED_TRACE(signal);
        const ChildEnd end = RunInChild(folder_.path(), [&] {
            // At its default to begin with, whatever the test was started
            // with: that is what is given back.
            std::signal(SIGXFSZ, SIG_DFL);
            {
                EndingSignals signals(EndingSignals::Mode::Note);
                struct sigaction fileSize = {};
                sigaction(SIGXFSZ, nullptr, &fileSize);
                if (fileSize.sa_handler != SIG_IGN) return 1;
                std::raise(signal);
                if (EndingSignals::Caught() != signal) return 2;
            }
            struct sigaction after = {};
            sigaction(signal, nullptr, &after);
            struct sigaction fileSize = {};
            sigaction(SIGXFSZ, nullptr, &fileSize);
            return after.sa_handler == SIG_DFL && fileSize.sa_handler == SIG_DFL ? 0 : 3;
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.err, "");
    }
}

// A signal the process was started with ignored stays ignored, in either
// mode: no handler is put over it.
TEST_F(EndingSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    for (const EndingSignals::Mode mode : {EndingSignals::Mode::Exit, EndingSignals::Mode::Note}) {
        SCOPED_TRACE(mode == EndingSignals::Mode::Exit ? "exit" : "note");
        const ChildEnd end = RunInChild(folder_.path(), [&] {
            std::signal(SIGINT, SIG_IGN);
            EndingSignals signals(mode, kMessage);
            OutputFile file(Target());
            if (!file.Create(true)) return 1;
            std::raise(SIGINT);
            struct sigaction now = {};
            sigaction(SIGINT, nullptr, &now);
            return EndingSignals::Caught() == 0 && now.sa_handler == SIG_IGN ? 0 : 2;
        });
        EXPECT_EQ(end.status, 0);
        EXPECT_EQ(end.err, "");
        EXPECT_TRUE(TargetAlone());
    }
}

// Held from just before the rename: a signal that comes then acts once the
// file is in place and the earlier handlers are back, as it would without
// the run's; it never says that nothing was written.
TEST_F(EndingSignalsTest, ASignalAfterTheRenameActsAsWithoutTheHandlers) {
    const ChildEnd end = RunInChild(folder_.path(), [&] {
        EndingSignals signals(EndingSignals::Mode::Exit, kMessage);
        OutputFile file(Target());
        if (!file.Create(true) || !file.Write("later", 5)) return 1;
        signals.HoldUntilRelease();
        std::raise(SIGTERM);
        if (!file.Commit()) return 2;
        signals.Release();
        return 3;
    });
    EXPECT_EQ(end.signal, SIGTERM) << "ended by the signal itself";
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(Read(), "later");
    EXPECT_TRUE(TargetAlone());
}

// A rename that fails lets the held signal through to the run's handler,
// which removes the part file: nothing was written.
TEST_F(EndingSignalsTest, ASignalHeldOverAFailedRenameRemovesThePartFile) {
    const ChildEnd end = RunInChild(folder_.path(), [&] {
        EndingSignals signals(EndingSignals::Mode::Exit, kMessage);
        OutputFile file(Target());
        if (!file.Create(true)) return 1;
        // The target becomes a folder that is not empty: the rename fails.
        fs::remove(Target());
        fs::create_directory(Target());
        std::ofstream(Target() / "inside") << "x";
        signals.HoldUntilRelease();
        std::raise(SIGHUP);
        if (file.Commit()) return 2;
        signals.LetThrough();
        return 3;
    });
    EXPECT_EQ(end.status, 128 + SIGHUP);
    EXPECT_EQ(end.err, kMessage);
    EXPECT_TRUE(TargetAlone()) << "the part file is gone";
}

}  // namespace
}  // namespace vorizoutput
