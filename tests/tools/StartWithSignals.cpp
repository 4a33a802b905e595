// Starts a program as a parent that ignores SIGCHLD, or that blocks every
// signal, starts it: both pass through exec. CTest starts each test with the
// signals at their defaults and none blocked, so a test program that relies
// on that passes there and fails when a daemon, a job runner or a shell
// script with a `trap '' CHLD` starts it.
//
//   start_with_signals sigchld-ignored|every-signal-blocked <program> [argument...]
//
// Status 2 for a wrong command line, 126 when the signals could not be set,
// 127 when the program could not be started; else the program's.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view how = argc >= 3 ? argv[1] : "";
    bool set = false;
    if (how == "sigchld-ignored") {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        set = sigaction(SIGCHLD, &ignore, nullptr) == 0;
    } else if (how == "every-signal-blocked") {
        sigset_t every;
        sigfillset(&every);
        set = sigprocmask(SIG_BLOCK, &every, nullptr) == 0;
    } else {
        std::fprintf(stderr, "usage: %s sigchld-ignored|every-signal-blocked <program> [argument...]\n", argv[0]);
        return 2;
    }
    if (!set) {
        std::fprintf(stderr, "%s: cannot set the signals (%s): %s\n", argv[0], argv[1], std::strerror(errno));
        return 126;
    }
    execv(argv[2], argv + 2);
    std::fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[2], std::strerror(errno));
    return 127;
}
