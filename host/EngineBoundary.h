// The boundary between the host side and the engine: no C++ exception
// crosses it. An exception raised while the host side works in the engine
// becomes the status kEngineExceptionStatus.
//
// Every entry that the host calls in the module runs inside this boundary:
// the importer's import through HostEntry (its resource string, which does
// no engine work, through CatchEngineExceptions), the dialogs' handlers through
// RunDialogEntry (DialogEntry.h), the module entry through
// CatchEngineExceptions (the class factories, which the host's registration
// macro makes, give null for an object that cannot be made). Every call of
// the host side into the engine (the scene interface's operations) runs
// through CatchEngineExceptions. The engine puts back what a piece of work
// raises (loading flags, the include chain) with scope guards, so a failure
// half way leaves it as usable as before; what stays raised on purpose, the
// engine's sticky out-of-memory flag, is lowered when a host entry ends
// (RecoverFromOutOfMemory).
#pragma once

#include <cstdint>

#include "base/StatusBoundary.h"

inline constexpr int32_t kEngineExceptionStatus = -1024;
// A missing object or a bad argument.
inline constexpr int32_t kHostRefused = -1;

// Runs work (returning an int32_t status); an exception gives
// kEngineExceptionStatus.
template <class Work>
int32_t CatchEngineExceptions(Work&& work) noexcept {
    return CatchAsStatus(kEngineExceptionStatus, static_cast<Work&&>(work));
}

// As CatchEngineExceptions, but an exception of type Passed goes on: one that
// the host throws through the module and catches itself (a refused dialog
// data exchange).
template <class Passed, class Work>
int32_t CatchEngineExceptionsPassing(Work&& work) {
    try {
        return work();
    } catch (const Passed&) {
        throw;
    } catch (...) {
        return kEngineExceptionStatus;
    }
}

// Clears the engine's out-of-memory flag when the memory is there again
// (more than 1,024,000 free bytes, or failing that more than 307,200 at a
// second look), as the engine does after deleting a figure whose load ran
// out: once an entry has ended and the work that failed has been freed, the
// next one starts as in a fresh process. Nothing when the flag is clear.
void RecoverFromOutOfMemory() noexcept;

// An entry the host calls: CatchEngineExceptions, then the out-of-memory
// flag is recovered.
template <class Work>
int32_t HostEntry(Work&& work) noexcept {
    const int32_t status = CatchEngineExceptions(static_cast<Work&&>(work));
    RecoverFromOutOfMemory();
    return status;
}

// An entry that answers a value: HostEntry, with fallback as the answer when
// an exception ended the work.
template <class Result, class Work>
Result HostEntryAnswer(Result fallback, Work&& work) noexcept {
    Result answer = fallback;
    HostEntry([&] {
        answer = work();
        return 0;
    });
    return answer;
}
