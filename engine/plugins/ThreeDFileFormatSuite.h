// "AI 3D File Format Suite": the table handed to 3D file-format plug-ins.
// The entries with fixed answers are served here, the scene export's in
// SceneExport; the geometry import entries answer '!IMP' until they are built.
#pragma once

#include <cstdint>

#include "engine/plugins/PluginHost.h"
#include "engine/plugins/PluginInterface.h"

inline constexpr int32_t kPlugInNotImplemented = MakeFourCharCode("!IMP");

// Writes value to out: 0, or 'PARM' for a null out.
template <class T>
int32_t PutPlugInValue(T* out, T value) {
    if (!out) return kPlugInBadParameter;
    *out = value;
    return 0;
}

// All 89 entries of the table.
void FillThreeDFileFormatSuite(ThreeDFileFormatSuite& table);
