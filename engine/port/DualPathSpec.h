// DualPathSpec: the record in which the host integration and the scene
// writers pass a file both ways, as a Windows path and as a Mac-style
// specification side by side.
#pragma once

#include <cstdint>

#include "platform/toolbox/ToolboxCatalog.h"

inline constexpr int32_t kDualPathBytes = 512;

struct DualPathSpec {
    char winPath[kDualPathBytes] = {};  // zero-terminated
    int32_t word1 = 0;
    int16_t volume = 0;
    int32_t folderId = 0;
    unsigned char name[kCatalogNameBytes] = {};  // length-prefixed
    int32_t word2 = 0;

    // Copies volume, folder id and the 256-byte name from spec; the Windows
    // path is not touched. Nothing for null.
    void SetMacSpec(const ToolboxFileSpec* spec);
};
