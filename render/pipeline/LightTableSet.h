// LightTableSet: the lights and settings from which the shade image (the
// lit sphere that the shade-table rasteriser reads, render/pipeline/ShadeImage.h) is
// painted, separate from the scene's lights. Each light has a colour, a
// direction, the derived highlight direction in units of 1/1024 and a
// 2049-entry response table that shapes its highlight.
#pragma once

#include <cstdint>

#include "engine/port/GrowArray.h"
#include "engine/port/ImageDescriptor.h"

inline constexpr int32_t kLightResponseEntries = 2049;
inline constexpr int32_t kDefaultLightCount = 5;

struct LightRecord {
    float responseA = 0.0f;
    float responseB = 0.0f;
    float direction[3] = {};
    int32_t colour[3] = {};     // red, green, blue on a 0-255 scale
    int32_t highlight[3] = {};  // unit highlight direction x 1024, truncated
    uint8_t response[kLightResponseEntries] = {};

    // Stores the direction and derives the highlight direction.
    void SetDirection(float x, float y, float z);
    // Stores a and b and fills the table: with c = (1 - a) x 35 and
    // x = i / 2048, entry i = trunc(x x 4b / (x + c - x c) x 255) when that
    // lies in 0..255, else 255.
    void BuildLightResponseTable(float a, float b);
};
static_assert(sizeof(LightRecord) == 2096, "light records are copied whole");

// value truncated toward zero; 0 for what no int32 holds (NaN included).
int32_t TruncateTowardZero(float value);

// The unit vector (x, y, w) / |(x, y, w)| with w = 1 - sqrt(x^2 + y^2),
// negated when z < 0.
void ComputeHighlightDirection(float out[3], float x, float y, float z);

class LightTableSet {
public:
    // The defaults below, then the five default lights; a set whose light
    // array cannot be had stays empty.
    LightTableSet();
    LightTableSet(const LightTableSet&) = delete;
    LightTableSet& operator=(const LightTableSet&) = delete;
    ~LightTableSet();

    uint32_t LightCount() const { return lights.count; }
    LightRecord* Light(uint32_t i) const;
    // Copies the settings and the lights of other, leaving out (when asked)
    // black lights whose first response parameter is 0 or less. False when
    // the light array cannot hold them (the settings are copied).
    bool CopyFrom(const LightTableSet& other, bool leaveOutDarkLights);
    // Frees the light array; the set has no lights after.
    void FreeLights();

    GrowArray lights;            // LightRecord elements
    int32_t sphereDiameter = 0;  // pixels
    float blurAmount = 0.0f;     // blur radius / 16; 0 or less: none
    const ImageDescriptor* reflectionPicture = nullptr;
    float warpFactor = 0.0f;    // bulge strength of the picture; 0 or less: none
    int32_t colourLimit = 127;  // cap of each diffuse channel sum
    int32_t darkTones = 128;    // colours of the dark half; 128 or more: not quantised
    int32_t lightTones = 128;   // colours of the light half; likewise
    uint8_t trimToCircle = 0;
};
