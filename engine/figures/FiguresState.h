// Process-wide state of the figures, cameras and lights subsystem, kept in
// one record: what the camera's view updates remember between calls, the
// depth range the depth callback widens, the colour of the camera's
// label and the RIB light number. Tests get a fresh record through FiguresStateScope.
#pragma once

#include <cstdint>

#include "base/ProcessState.h"
#include "engine/math/Matrix4.h"
#include "platform/crt/CrtRand.h"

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
    // The number of the last light written to a RIB file (Light::WriteRib):
    // counted from 0 at load, one up before each light, never reset, so the
    // lights of every RIB file of a run have distinct numbers.
    int64_t ribLightNumber = 0;
    // Random colours of materials made without a scene
    // (RandomizeMaterialColours).
    CrtRandState materialColours;

    // --- Universe defaults of the views (host universe start) ---
    int32_t viewWidth = 300;  // the camera's view set-up
    int32_t viewHeight = 300;
    int32_t cameraWord = 0;        // read by Camera::UpdateView
    int32_t viewWord = 0;          // read by the camera's view set-up
    uint8_t guideOption = 0;       // read by the figure guides and the camera drawing
    uint8_t figureGuideOption = 0; // read by the figure guides
    uint8_t inkyChainsOption = 1;  // read when a figure engages or releases its chains
};

inline FiguresState& GetFiguresState() { return ProcessState<FiguresState>::Current(); }
inline FiguresState* SetFiguresState(FiguresState* state) { return ProcessState<FiguresState>::SetCurrent(state); }

using FiguresStateScope = ScopedState<FiguresState>;
