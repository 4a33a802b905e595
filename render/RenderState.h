// The renderer's process-wide state: one record (base/ProcessState.h) that
// an engine universe installs as its own and tests reset.
#pragma once

#include <memory>
#include <vector>

#include "base/ProcessState.h"
#include "render/PixelFormat16.h"
#include "render/raster/CpuFeatures.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanGroups.h"

struct RenderState {
    PixelFormat16 pixelFormat16;
    // Detected when the record is made, so a fresh record detects again.
    CpuFeatures cpuFeatures = DetectCpuFeatures();
    // Made by the first UpdateShadeModulationTables; its 16-bit tables
    // follow pixelFormat16.
    std::unique_ptr<ShadeModulationTables> shadeModulationTables;
    ShadeModulationSlots shadeModulationSlots;
    // The textured span groups as the span families registered them.
    SpanGroupTables spanGroups;
    // One row index per target column for TextureRasterizer::ClearToHorizon
    // (0 at start, never reset).
    std::vector<int32_t> horizon;
    // One-shot: the attributed line drawers set it just before they clip;
    // every line clipper reads and clears it.
    uint8_t ExactClipFlag = 0;
};

inline RenderState& CurrentRenderState() { return ProcessState<RenderState>::Current(); }
