// The suites served to plug-ins: the lookup through the BasicSuite, the
// memory blocks, the registration of file formats, progress and number text,
// the tables that only answer 0, and the import option list.
//
// Each table is allocated once, on its first lookup (ToolboxNewPointerBlock),
// and handed to every later caller; a table that cannot be allocated is not
// found ('STE?').
// Every suite function runs at the plug-in edge (AtPlugInEdge): an exception
// raised inside answers '!MEM'.
#pragma once

#include <cstdint>

#include "base/StatusBoundary.h"
#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginInterface.h"

inline constexpr int32_t kImportOptionCount = 11;

template <class Work>
int32_t AtPlugInEdge(Work&& work) noexcept {
    return CatchAsStatus(kPlugInOutOfMemory, static_cast<Work&&>(work));
}

int32_t AcquireSuite(const char* name, int32_t version, const void** suite);
int32_t ReleaseSuite(const char* name, int32_t version);
// The table of the first suite whose name and version match, or null.
const void* FindSuite(const char* name, int32_t version);
// The "AI 3D File Format Suite" table (version 4 and later), built on the
// first call; null when it cannot be allocated.
const ThreeDFileFormatSuite* Get3DFileFormatSuite();

// Fills list (12 entries: the options and the end entry) with the current
// values; answers list.
ImportOptionEntry* BuildImportOptions(ImportOptionEntry* list);
// Each entry before the end entry that names an option sets its value.
void ApplyImportOptions(const ImportOptionEntry* list);
// While non-zero, ReportProgress answers it and does nothing else, and
// CloseProgress does nothing.
void SetProgressHook(int32_t value);
