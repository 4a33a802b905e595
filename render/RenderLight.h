// RenderLight: one light of the render context, a fixed record in a
// zero-filled GrowArray. Type 2 is a point light, 3 a spot, any other value
// directional. The object direction and position are the world-space ones
// brought into the current object's frame by the light transform.
#pragma once

#include <cstdint>

inline constexpr int32_t kLightPoint = 2;
inline constexpr int32_t kLightSpot = 3;

struct RenderLight {
    uint8_t off = 0;  // 0: on
    int32_t type = 0;
    float direction[3] = {};  // world space, unit length
    float objectDirection[3] = {};
    float colour[3] = {};
    float specular[3] = {};
    float position[3] = {};  // world space
    float objectPosition[3] = {};
    int32_t attenuation = 0;
    // 1/start, 1/end, start, end, 1/(end - start)
    float range[5] = {};
    // cosine of the outer angle, of the inner angle, 1/(inner - outer)
    float spotCone[3] = {};

    // start, end and their reciprocals, each reciprocal 0 for a divisor 0.
    void SetRange(float start, float end);
    // outer, inner and 1/(inner - outer), 0 when they are equal.
    void SetSpotCone(float outer, float inner);
    // The default light: directional, direction (1, 1, -1) as it stands,
    // colour 0.9, specular 0.7, attenuation 0, range 1 to 2, spot cosines
    // 0.5 and 0.8. The off flag and the positions stay.
    void Reset();
};
