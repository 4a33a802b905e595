// Test controls of PortStartup.h.
#pragma once

#include "base/ProcessState.h"
#include "engine/port/PortStartup.h"

// Scoped fresh start-up record: installs a new one, restores the previous one.
using PortStartupScope = ScopedState<PortStartupState>;

// Installs a help-document table (the caller keeps it alive).
inline void PortSetHelpDocuments(const PortHelpDocumentEntry* entries, int32_t count) {
    GetPortStartupState().helpDocuments = entries;
    GetPortStartupState().helpDocumentCount = entries ? count : 0;
}
