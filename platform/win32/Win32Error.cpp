/*
 * Holds the last error in a thread-local variable, one per thread.
 */
#include "platform/win32/Win32Error.h"

namespace {
thread_local uint32_t tLastError = ERROR_SUCCESS;
}  // namespace

uint32_t GetLastError() { return tLastError; }

void SetLastError(uint32_t error) { tLastError = error; }
