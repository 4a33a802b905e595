// RenderLight: one light of the render context, a fixed record in a
// zero-filled GrowArray. Type 2 is a point light, 3 a spot, any other value
// directional. The object direction and position are the world-space ones
// brought into the current object's frame by the light transform.
#pragma once

#include <cstdint>

inline constexpr int32_t kLightPoint = 2;
inline constexpr int32_t kLightSpot = 3;
// Attenuation modes; any other value is inverse distance.
inline constexpr int32_t kAttenuationInverseSquare = 1;
inline constexpr int32_t kAttenuationNone = 2;
inline constexpr int32_t kAttenuationLinearRange = 3;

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

    // The light at point p (object frame): L = objectPosition - p (not
    // normalised) and r = 1/|L| through the mantissa table (null:
    // FastInvSqrt). falloff by the attenuation mode: r^2 (inverse square),
    // 1 (none), 1 before start falling linearly to 0 at end (linear range),
    // r for any other mode. Returns r, for a spot r t^3 inside the cone's
    // soft edge, t = (c - cos outer) / (cos inner - cos outer) with c the
    // cosine between the light's direction and L; 0, with falloff 0, at or
    // past the range's end and outside the outer cone.
    float LightAttenuation(float* L, float& falloff, const float* p, const uint32_t* mantissas) const;
    // The same through the render state's table.
    float LightAttenuation(float* L, float& falloff, const float* p) const;
};
