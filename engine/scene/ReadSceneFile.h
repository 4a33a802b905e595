// ReadSceneFile: reads a scene or library file into a scene through the
// reader that the scene-file library installs in SceneState. Until one is
// installed every read fails with -1.
#pragma once

#include <cstdint>

struct DualPathSpec;
class Scene;

inline constexpr int32_t kNoSceneFileReader = -1;

int32_t ReadSceneFile(Scene* scene, const char* path, uint8_t flag, DualPathSpec* file, int32_t extra);
