// The engine's render settings: one record per engine universe, reached
// through FileIoState::renderSettings. The universe's start makes it with
// its first and last words 0; the "renderDefaults" block sets the rest.
#pragma once

#include <cstdint>

// 16.16 fixed-point 1.0.
inline constexpr int32_t kRenderFixedOne = 0x10000;

struct RenderSettings {
    int32_t firstWord = 0;
    float Kd = 0.0f;  // default diffuse value
    float Ks = 0.0f;  // default specular value
    float Ns = 0.0f;  // default specular exponent
    float textureStrength = 0.0f;
    float bumpStrength = 0.0f;
    uint8_t antialiasing = 0;
    uint8_t useTexture = 0;
    uint8_t useBump = 0;
    uint8_t castShadows = 0;
    uint8_t toNewWindow = 0;
    uint8_t renderOverBlack = 0;
    uint8_t renderOverBackground = 0;
    uint8_t renderOverPicture = 0;
    int32_t lastWord = 0;
};
