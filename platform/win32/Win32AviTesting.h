// Test controls of Win32Avi.h: the library's users and the AVI files open.
#pragma once

#include <cstdint>

#include "platform/win32/Win32Export.h"

// AVIFileInit calls not yet matched by AVIFileExit.
WIN32_EXPORT uint32_t Win32AviUsers();
// AVI files open now (a file stays open while a stream or frame reader made
// from it lives).
WIN32_EXPORT uint32_t Win32AviOpenFiles();
