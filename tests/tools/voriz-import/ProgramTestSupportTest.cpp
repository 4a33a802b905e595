// The helpers that run the programs under test start them as a shell would:
// with their standard streams and nothing else of the helpers' making.
#include <fcntl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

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

}  // namespace
}  // namespace vorizimport
