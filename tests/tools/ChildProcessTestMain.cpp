// The main of the test programs that start processes (a program under test,
// a case run in a child): GoogleTest's, with SIGCHLD taken at its default
// first. A parent that ignores SIGCHLD (a daemon, a job runner) passes that
// on through exec, and then the kernel reaps every child itself as it ends:
// no wait for one, ours or popen's, could see how it ended ("No child
// processes").
#include <signal.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    if (sigaction(SIGCHLD, &byDefault, nullptr) != 0) {
        std::fprintf(stderr, "%s: cannot take SIGCHLD at its default: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
