// The boundary between the host side and the engine: no C++ exception
// crosses it. An exception raised while the host side works in the engine
// becomes the status kEngineExceptionStatus.
//
// Every entry that the host calls in the module runs inside this boundary:
// the importer's import, the commands, the editor handlers, the pages'
// buttons and the objects' streams through HostEntry and its kin (the
// importer's resource string, which does no engine work, through
// CatchEngineAnswer), the dialogs' handlers through RunDialogEntry
// (DialogEntry.h), the module entry through CatchEngineExceptions (the class
// factories, which the host's registration macro makes, give null for an
// object that cannot be made). Every call of
// the host side into the engine (the scene interface's operations) runs
// through CatchEngineExceptions. The engine puts back what a piece of work
// raises (loading flags, the include chain) with scope guards, so a failure
// half way leaves it as usable as before; what stays raised on purpose, the
// engine's sticky out-of-memory flag, is lowered when a host entry ends
// (RecoverFromOutOfMemory).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/StatusBoundary.h"

inline constexpr int32_t kEngineExceptionStatus = -1024;
// A missing object or a bad argument.
inline constexpr int32_t kHostRefused = -1;

// The boundary's one family. Work answers an int32_t status, or nothing
// (status 0); an exception ends it with kEngineExceptionStatus.
//   CatchEngineExceptions (work) -> status: a call of the host side into
//     the engine, or a piece of work that does no engine work.
//   CatchEngineAnswer (fallback, work) -> work's answer, fallback when an
//     exception ended it.
//   CatchEngineExceptionsPassing<Passed> (work): an exception of type
//     Passed goes on (one the host throws through the module and catches
//     itself: a refused dialog data exchange).
//   HostEntry, HostEntryAnswer: the same two for an entry the host calls;
//     the engine's out-of-memory flag is recovered when the entry ends.
//   HostStreamEntry (stream, work): a host entry that reads or writes a
//     host stream; an exception fails the stream.

namespace engine_boundary_detail {

template <class Work>
int32_t StatusOf(Work& work) {
    if constexpr (std::is_void_v<std::invoke_result_t<Work&>>) {
        work();
        return 0;
    } else {
        return work();
    }
}

}  // namespace engine_boundary_detail

template <class Work>
int32_t CatchEngineExceptions(Work&& work) noexcept {
    return CatchAsStatus(kEngineExceptionStatus, [&] { return engine_boundary_detail::StatusOf(work); });
}

template <class Result, class Work>
Result CatchEngineAnswer(Result fallback, Work&& work) noexcept {
    Result answer = fallback;
    CatchEngineExceptions([&] { answer = work(); });
    return answer;
}

template <class Passed, class Work>
int32_t CatchEngineExceptionsPassing(Work&& work) {
    try {
        return engine_boundary_detail::StatusOf(work);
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

template <class Work>
int32_t HostEntry(Work&& work) noexcept {
    const int32_t status = CatchEngineExceptions(work);
    RecoverFromOutOfMemory();
    return status;
}

template <class Result, class Work>
Result HostEntryAnswer(Result fallback, Work&& work) noexcept {
    Result answer = CatchEngineAnswer(fallback, work);
    RecoverFromOutOfMemory();
    return answer;
}

template <class Stream, class Work>
void HostStreamEntry(Stream& stream, Work&& work) noexcept {
    if (HostEntry(work) != 0) stream.fail();
}
