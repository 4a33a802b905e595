// The renderer's process-wide state: one record (base/ProcessState.h) that
// an engine universe installs as its own and tests reset.
#pragma once

#include "base/ProcessState.h"
#include "render/PixelFormat16.h"

struct RenderState {
    PixelFormat16 pixelFormat16;
};

inline RenderState& CurrentRenderState() { return ProcessState<RenderState>::Current(); }
