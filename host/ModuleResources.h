// The module's string table and dialog templates, exported as the resource
// table the host reads when it loads the module.
#pragma once

#include <cstdint>

#include "platform/host/HostResources.h"

inline constexpr uint32_t kStringImporterTexts = 1;  // menu text|filter|pattern
inline constexpr uint32_t kStringKeyFrameFailed = 8;
inline constexpr uint32_t kStringUniverseFailed = 9;
inline constexpr uint32_t kStringOpenFailed = 10;
inline constexpr uint32_t kStringEngineException = 11;
inline constexpr uint32_t kStringGeometriesFailed = 12;
inline constexpr uint32_t kStringVertexCountChanged = 13;
inline constexpr uint32_t kStringNormalCountChanged = 14;
inline constexpr uint32_t kStringMeshName = 15;
inline constexpr uint32_t kStringEnumerateFailed = 16;
inline constexpr uint32_t kStringClassCaptions = 64500;

inline constexpr uint32_t kDialogImportOptions = 14378;
inline constexpr uint32_t kDialogSelection = 10010;
// Property pages (child dialogs without a caption).
inline constexpr uint32_t kDialogVorizFile = 14377;
inline constexpr uint32_t kDialogObjectList = 14379;
inline constexpr uint32_t kDialogMaterialTable = 14097;
inline constexpr uint32_t kDialogMaterial = 14016;

extern "C" const HostResourceTable HostModuleResources;
