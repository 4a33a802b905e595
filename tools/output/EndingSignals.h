// The signals that end a run of the command-line tools, caught so that the
// run leaves no temporary file behind.
//
// While an EndingSignals lives, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1
// and SIGUSR2 are caught, each but one the process ignored when it was made
// (a job started with `trap '' INT`, or in the background of a script,
// keeps ignoring it). What a caught signal does depends on the mode:
//  - Note: the signal is noted (Caught()) and the run stops at its next safe
//    point, cleans up and exits with ExitStatus(Caught()). A second SIGINT
//    or SIGQUIT (a key the user presses again) ends the process at once.
//  - Exit: the handler removes the part file (SetPartFile), writes the
//    message to stderr and ends the process with 128 + the signal.
// SIGXFSZ is ignored meanwhile, so that a write past the file size limit
// fails with EFBIG and is reported as any failed write is.
//
// HoldUntilRelease() holds the caught signals back from just before the
// rename that puts a file in place; Release() then gives the earlier
// handlers back before it lets a held signal through, so that a signal
// arriving after the rename acts as it would without the run's handlers
// and never reports that nothing was written. LetThrough() lets held
// signals through to the run's handlers (the rename failed).
//
// One EndingSignals at a time: the handlers keep their state in the
// process. Signals are held in the calling thread; the tools run in one.
#pragma once

#include <signal.h>

#include <cstddef>

namespace vorizoutput {

// The exit status of a run that a signal ended: 128 + its number, as a
// shell reports it (130 for SIGINT, 143 for SIGTERM).
constexpr int ExitStatusOfSignal(int signal) { return 128 + signal; }

class EndingSignals {
public:
    enum class Mode { Note, Exit };

    // message: what Exit mode writes (with its line break); it must outlive
    // the object.
    explicit EndingSignals(Mode mode, const char* message = "");
    ~EndingSignals() { Release(); }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

    // The first signal caught since the object was made; 0 for none.
    static int Caught();

    // The file the handler of Exit mode removes: its name in the folder of
    // the descriptor (the name at most kPartNameBytes - 1 bytes). One at a
    // time; ClearPartFile forgets it (before the folder is closed).
    static constexpr size_t kPartNameBytes = 64;
    static void SetPartFile(int folder, const char* name);
    static void ClearPartFile(int folder, const char* name);

    void HoldUntilRelease();
    void LetThrough();
    // Puts the earlier handlers back, then the signal mask of before
    // HoldUntilRelease. Called by the destructor; once is enough.
    void Release();

    // The caught signals and SIGXFSZ.
    static constexpr size_t kSignals = 7;

private:
    struct sigaction previous_[kSignals] = {};
    bool installed_[kSignals] = {};
    sigset_t caught_ = {};
    sigset_t mask_ = {};
    bool held_ = false;
    bool released_ = false;
};

// Holds the ending signals back for its scope (the mask restored after).
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t mask_ = {};
};

}  // namespace vorizoutput
