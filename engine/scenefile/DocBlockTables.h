// Tables the "doc" block's reader and writer share: the camera roles, the
// layout-region keywords and the document colours, each in the order the
// block writes them.
#pragma once

#include <cstdint>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneState.h"

struct CameraRole {
    const char* keyword;
    SceneCameraSlot slot;
    const char* attachedName;  // the actor that stands in when the posing camera is named, or null
};
inline constexpr CameraRole kCameraRoles[] = {
    {"rightCamera", kRightCamera, nullptr},
    {"leftCamera", kLeftCamera, nullptr},
    {"posingCamera", kPosingCamera, nullptr},
    {"faceCamera", kFaceCamera, "FACE_CAMERA"},
    {"rHandCamera", kRightHandCamera, "RHAND_CAMERA"},
    {"lHandCamera", kLeftHandCamera, "LHAND_CAMERA"},
    {"dollyCamera", kDollyCamera, nullptr},
    {"topCamera", kTopCamera, nullptr},
    {"frontCamera", kFrontCamera, nullptr},
    {"mainCamera", kMainCamera, nullptr},
    {"auxCamera", kAuxCamera, nullptr},
};

// The layout regions in region order.
inline constexpr const char* kViewRegionKeywords[kLayoutRegionCount] = {
    "FourPorts_p1",          "FourPorts_p2",          "FourPorts_p3",          "FourPorts_p4",
    "ThreePortsBigLeft_p1",  "ThreePortsBigLeft_p2",  "ThreePortsBigLeft_p3",  "ThreePortsBigRight_p1",
    "ThreePortsBigRight_p2", "ThreePortsBigRight_p3", "ThreePortsBigTop_p1",   "ThreePortsBigTop_p2",
    "ThreePortsBigTop_p3",   "ThreePortsBigBottom_p1", "ThreePortsBigBottom_p2", "ThreePortsBigBottom_p3",
    "TwoPortsLeftRight_p1",  "TwoPortsLeftRight_p2",  "TwoPortsTopBottom_p1",  "TwoPortsTopBottom_p2",
};

struct DocColor {
    const char* keyword;
    uint16_t (EngineDocumentOptions::*color)[3];
};
inline constexpr DocColor kDocColors[] = {
    {"fgColor", &EngineDocumentOptions::defaultColor},
    {"bgColor", &EngineDocumentOptions::bgColor},
    {"shadowColor", &EngineDocumentOptions::shadowColor},
};

