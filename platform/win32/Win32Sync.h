// Synchronisation calls of the Windows stand-in.
//
// Provides: CreateEventA, SetEvent, ResetEvent, WaitForSingleObject (events
// close through CloseHandle), InterlockedIncrement, InterlockedDecrement,
// InterlockedCompareExchange.
//
// Events are real: a wait blocks until another thread sets the event (or the
// time-out passes). Named events are not provided.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"
#include "platform/win32/Win32Handle.h"

inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 0x102;
inline constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;

// New event object. manualReset false: a successful wait clears the signal
// (auto-reset). security is ignored; a non-null name is refused (null result).
WIN32_EXPORT HANDLE CreateEventA(void* security, bool manualReset, bool initialState, const char* name);
// Signals the event; false for a handle that is not an open event.
WIN32_EXPORT bool SetEvent(HANDLE event);
// Clears the signal; false for a handle that is not an open event.
WIN32_EXPORT bool ResetEvent(HANDLE event);
// Waits until the event is signalled or the time-out (milliseconds, INFINITE
// for none) passes: WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle
// that is not an open event.
WIN32_EXPORT uint32_t WaitForSingleObject(HANDLE handle, uint32_t milliseconds);

// Atomic operations on a 32-bit value; the result is the new value
// (increment, decrement) or the value found (compare-exchange, which stores
// exchange only when the value found equals comparand).
WIN32_EXPORT int32_t InterlockedIncrement(int32_t* target);
WIN32_EXPORT int32_t InterlockedDecrement(int32_t* target);
WIN32_EXPORT int32_t InterlockedCompareExchange(int32_t* target, int32_t exchange, int32_t comparand);
