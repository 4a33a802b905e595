// The export macro of the Windows stand-in, and its place in state resets.
//
// The stand-in is one shared library (libvoriz-win32.so) that the host
// libraries, the modules, the programs and the test programs all link, so a
// process holds one Win32 as on the system it stands in for: a window, a
// global block or a module handle made on one side is valid on every other.
// It is built with hidden symbols: only what WIN32_EXPORT marks is visible.
//
// Each library keeps its own list of state records for ResetAllProcessState
// (base/ProcessState.h). A library or program that includes a header of the
// stand-in adds the stand-in's reset to its list (below), so that its
// ResetAllProcessState still starts the Windows state afresh.
#pragma once

#include "base/ProcessState.h"

#define WIN32_EXPORT __attribute__((visibility("default")))

// Installs fresh default records of the stand-in's state (the records that
// hold live kernel objects are kept; Win32State.h).
WIN32_EXPORT void Win32ResetProcessState();

// A module that is loaded and unloaded and never resets state itself defines
// VORIZ_WIN32_UNLISTED: the list it would start would outlive it.
#if !defined(VORIZ_BUILDING_WIN32) && !defined(VORIZ_WIN32_UNLISTED)
namespace win32_detail {
// Listed while the library is loaded: an unloaded module takes its entry
// off again.
struct ResetListing {
    ResetListing() { process_state_detail::Register(&Win32ResetProcessState); }
    ~ResetListing() { process_state_detail::Unregister(&Win32ResetProcessState); }
    ResetListing(const ResetListing&) = delete;
    ResetListing& operator=(const ResetListing&) = delete;
};
inline const ResetListing kResetListed;
}  // namespace win32_detail
#endif
