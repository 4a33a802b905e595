// The renderer's process-wide state: one record (base/ProcessState.h) that
// an engine universe installs as its own and tests reset.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/ProcessState.h"
#include "render/context/PixelFormat16.h"
#include "render/pipeline/ShadingTables.h"
#include "render/raster/CpuFeatures.h"
#include "render/raster/PolygonFiller.h"
#include "render/raster/ShadeModulationTables.h"
#include "render/raster/SpanGroups.h"
#include "render/spans/shade/ShadeSpans.h"

class RenderDevice;

// The ordered-dither base values, row-major 4 x 4; the table holds them
// shifted by the dither shift + 12.
inline constexpr uint32_t kDitherBase[16] = {8, 184, 104, 216, 152, 40, 248, 82, 200, 120, 168, 24, 88, 232, 56, 136};

struct DitherTable {
    int32_t shift = 0;
    uint32_t entries[16] = {8u << 12,   184u << 12, 104u << 12, 216u << 12, 152u << 12, 40u << 12,
                            248u << 12, 82u << 12,  200u << 12, 120u << 12, 168u << 12, 24u << 12,
                            88u << 12,  232u << 12, 56u << 12,  136u << 12};
};

struct RenderState {
    // The device that engine drawing goes to; the offscreen buffer sets it
    // while it draws.
    RenderDevice* renderer = nullptr;
    // Read by the shade-table spans; SetDitherTable (RenderContext.h).
    DitherTable dither;
    PixelFormat16 pixelFormat16;
    // Detected when the record is made, so a fresh record detects again.
    CpuFeatures cpuFeatures = DetectCpuFeatures();
    // Made by the first UpdateShadeModulationTables; its 16-bit tables
    // follow pixelFormat16.
    std::unique_ptr<ShadeModulationTables> shadeModulationTables;
    ShadeModulationSlots shadeModulationSlots;
    // The textured span groups as the span families registered them.
    SpanGroupTables spanGroups;
    // The shade-table rasteriser's named spans as registered.
    ShadeSpanTables shadeSpans;
    // Test control (SpanBodiesTesting.h): every row draws with its portable
    // body, also where it has an SSE2 one.
    bool portableSpanBodiesForTesting = false;
    // One row index per target column for TextureRasterizer::ClearToHorizon
    // (0 at start, never reset).
    std::vector<int32_t> horizon;
    // One-shot: the attributed line drawers set it just before they clip;
    // every line clipper reads and clears it.
    uint8_t ExactClipFlag = 0;
    // The Windows path of the DirectDraw library. Empty: no DirectDraw, the
    // frame buffer is always a DIB. A bare "DDRAW.DLL" would be looked up in
    // the current folder, where any file of that name would be loaded and
    // run, so the library is loaded only from a path someone chose.
    std::string directDrawLibrary;

    // The reciprocal-square-root and sphere-map tables of vertex shading,
    // built on first use.
    ShadingTables shadingTables;

    // The one polygon filler, made by CurrentPolygonFiller.
    std::unique_ptr<PolygonFiller> polygonFiller;
};

inline RenderState& CurrentRenderState() { return ProcessState<RenderState>::Current(); }

// The polygon filler, made at first use; null when it cannot be had.
inline PolygonFiller* CurrentPolygonFiller() {
    std::unique_ptr<PolygonFiller>& filler = CurrentRenderState().polygonFiller;
    if (!filler) filler.reset(new (std::nothrow) PolygonFiller);
    return filler.get();
}
