/*
 * Lets a run react to signals that would end it. The constructor fills the file's globals and then
 * installs one handler, which either only notes the signal or removes the registered part file,
 * writes a message and exits. Release puts the previous actions back. Because the globals are
 * shared by the whole process, a second EndingSignals object would overwrite the first one's mode
 * and message.
 */
#include "tools/output/EndingSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace vorizoutput {
namespace {

// Caught in this order; SIGXFSZ, ignored, comes last.
constexpr int kCaught[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2};
constexpr size_t kCaughtCount = sizeof kCaught / sizeof kCaught[0];
// The extra slot, at index kCaughtCount, keeps the previous action of SIGXFSZ.
static_assert(kCaughtCount + 1 == EndingSignals::kSignals);

// What the handler reads: a handler can reach nothing else.
volatile std::sig_atomic_t gCaught = 0;
volatile std::sig_atomic_t gExitMode = 0;
volatile std::sig_atomic_t gPartFolder = -1;
char gPartName[EndingSignals::kPartNameBytes] = {};
const char* gMessage = "";
size_t gMessageBytes = 0;

extern "C" void OnEndingSignal(int signal) {
    // The first signal stays recorded when others follow.
    if (gCaught == 0) gCaught = signal;
    // In note mode the handler makes no system call, so the interrupted code finds its errno
    // unchanged.
    if (gExitMode == 0) return;
    if (gPartFolder >= 0) unlinkat(gPartFolder, gPartName, 0);
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, gMessage, gMessageBytes);
    _exit(ExitStatusOfSignal(signal));
}

bool Ignored(const struct sigaction& action) {
    // With SA_SIGINFO set, the action is held in sa_sigaction and sa_handler must not be read.
    return (static_cast<unsigned>(action.sa_flags) & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

sigset_t CaughtSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kCaught) sigaddset(&set, signal);
    return set;
}

}  // namespace

EndingSignals::EndingSignals(Mode mode, const char* message) {
    gCaught = 0;
    gExitMode = mode == Mode::Exit ? 1 : 0;
    // Only the pointer is kept, so the text must outlive the time in which the handler can run.
    gMessage = message ? message : "";
    gMessageBytes = std::strlen(gMessage);
    caught_ = CaughtSet();
    struct sigaction action = {};
    action.sa_handler = OnEndingSignal;
    // One handler at a time; the run's system calls go on after a note.
    action.sa_mask = caught_;
    for (size_t i = 0; i < kCaughtCount; ++i) {
        struct sigaction current = {};
        // A signal the process was started with as ignored, as nohup does with SIGHUP, stays
        // ignored.
        if (sigaction(kCaught[i], nullptr, &current) != 0 || Ignored(current)) continue;
        unsigned flags = SA_RESTART;
        // A key pressed twice ends the process at once; SIGTERM and the
        // others may come twice (to the process and to its group).
        if (mode == Mode::Note && (kCaught[i] == SIGINT || kCaught[i] == SIGQUIT)) flags |= SA_RESETHAND;
        action.sa_flags = std::bit_cast<int>(flags);  // unsigned bits
        installed_[i] = sigaction(kCaught[i], &action, &previous_[i]) == 0;
    }
    struct sigaction ignore = {};
    // With SIGXFSZ ignored, a write beyond the file size limit fails with EFBIG instead of ending
    // the process.
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    installed_[kCaughtCount] = sigaction(SIGXFSZ, &ignore, &previous_[kCaughtCount]) == 0;
}

int EndingSignals::Caught() { return gCaught; }

void EndingSignals::SetPartFile(int folder, const char* name) {
    const size_t bytes = std::strlen(name);
    if (bytes >= kPartNameBytes) return;
    // The folder is -1 during the copy so that the handler does not unlink a half-written name. It
    // is set again last.
    gPartFolder = -1;
    std::memcpy(gPartName, name, bytes + 1);
    gPartFolder = folder;
}

void EndingSignals::ClearPartFile(int folder, const char* name) {
    // Both must match, so clearing an earlier file leaves a newer registration in place.
    if (gPartFolder == folder && std::strcmp(gPartName, name) == 0) gPartFolder = -1;
}

void EndingSignals::HoldUntilRelease() {
    // A second block would save the already blocked mask in mask_, and LetThrough would then
    // restore that.
    if (held_ || released_) return;
    held_ = pthread_sigmask(SIG_BLOCK, &caught_, &mask_) == 0;
}

void EndingSignals::LetThrough() {
    if (!held_) return;
    held_ = false;
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
}

void EndingSignals::Release() {
    if (released_) return;
    released_ = true;
    const int saved = errno;
    // The previous actions return before LetThrough unblocks, so a signal that arrived while held
    // meets them and not the handler.
    for (size_t i = 0; i < kCaughtCount; ++i)
        if (installed_[i]) sigaction(kCaught[i], &previous_[i], nullptr);
    if (installed_[kCaughtCount]) sigaction(SIGXFSZ, &previous_[kCaughtCount], nullptr);
    gPartFolder = -1;
    gExitMode = 0;
    LetThrough();
    errno = saved;
}

HeldSignals::HeldSignals() {
    const sigset_t set = CaughtSet();
    pthread_sigmask(SIG_BLOCK, &set, &mask_);
}

// Restores the saved mask instead of unblocking, so signals that were already blocked before this
// object stay blocked.
HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &mask_, nullptr); }

}  // namespace vorizoutput
