// Process-wide state of the figures, cameras and lights subsystem, kept in
// one record: what the camera's view updates remember between calls, the
// depth range the depth callback widens and the colour of the camera's
// label. Tests get a fresh record through FiguresStateScope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"
#include "engine/math/Matrix4.h"

struct CameraViewMemory {
    int32_t windowWidth = 0;  // 0 by 0 at load: the first update refreshes the scene
    int32_t windowHeight = 0;
    Matrix4 viewport;  // of the last update
};

struct FiguresState {
    CameraViewMemory view;          // Camera::UpdateView
    CameraViewMemory labelledView;  // Camera::UpdateViewLabelled
    // Widened by AccumulateDepthRange.
    float depthNear = 100000.0f;
    float depthFar = -100000.0f;
    // Foreground colour of the camera's name label (16-bit components).
    uint16_t labelColor[3] = {0, 0, 0};
    // Set while a light renders its shadow depth map through its shadow
    // camera.
    uint8_t inDepthPass = 0;
};

inline FiguresState& GetFiguresState() { return ProcessState<FiguresState>::Current(); }
inline FiguresState* SetFiguresState(FiguresState* state) { return ProcessState<FiguresState>::SetCurrent(state); }

using FiguresStateScope = ScopedState<FiguresState>;
