#include "platform/win32/Win32Error.h"

namespace {
uint32_t gLastError = ERROR_SUCCESS;
}  // namespace

uint32_t GetLastError() { return gLastError; }

void SetLastError(uint32_t error) { gLastError = error; }
