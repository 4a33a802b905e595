// Threads of the Windows stand-in, in the C runtime's form.
//
// Provides: BeginThread and EndThread, the runtime's _beginthread and
// _endthread (the names differ because names starting with an underscore
// belong to the C++ implementation).
//
// A thread runs routine(argument) and ends when the routine returns or calls
// EndThread. EndThread unwinds the thread's stack (destructors run) back to
// the start of the thread, so a routine must not swallow every exception
// around it. Called on a thread that BeginThread did not start, EndThread
// does nothing.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

using Win32ThreadRoutine = void (*)(void* argument);

inline constexpr uintptr_t kBeginThreadFailed = ~uintptr_t{0};  // the runtime's -1

// Starts a thread; stackSize is a hint the stand-in ignores. Answers the
// thread's handle, or kBeginThreadFailed.
WIN32_EXPORT uintptr_t BeginThread(Win32ThreadRoutine routine, uint32_t stackSize, void* argument);
// Ends the calling thread (see above).
WIN32_EXPORT void EndThread();
