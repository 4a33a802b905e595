// Loading modules, and the string tables and dialog templates they carry.
//
// LoadModule opens a shared library (a host path), copies its resource
// table (HostResources.h), makes the module instance that stands for its
// HINSTANCE and calls its entry with DLL_PROCESS_ATTACH. Loading a library
// that is loaded already counts one more load and returns the same
// instance; its entry is not called again. UnloadModule undoes one load;
// the last one calls the entry with DLL_PROCESS_DETACH and closes the
// library. An instance that is not (or no longer) loaded is refused.
//
// The null instance stands for the host itself: its own texts (14352
// "%s#%d", the class library's messages) are read with it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/HostExport.h"
#include "platform/host/HostTypes.h"

// Null when the library cannot be opened, has a malformed resource table or
// its entry refuses to attach; HostModuleError then tells why.
HOST_EXPORT HINSTANCE LoadModule(const char* path);
HOST_EXPORT bool UnloadModule(HINSTANCE instance);
// Why the last LoadModule failed (empty after a success).
HOST_EXPORT std::string HostModuleError();

// String id of a module (null: the host); false (text emptied) when absent.
HOST_EXPORT bool HostLoadString(HINSTANCE instance, uint32_t id, std::string* text);

// The host's own string ids.
inline constexpr uint32_t kHostTextProgress = 14352;      // "%s#%d"
inline constexpr uint32_t kHostTextNotInteger = 61440;    // class library: not a number
inline constexpr uint32_t kHostTextIntegerRange = 61441;  // class library: outside a range
inline constexpr uint32_t kHostTextNotNumber = 61442;     // class library: not a decimal number
inline constexpr uint32_t kHostTextNumberRange = 61443;   // class library: a number outside a range
