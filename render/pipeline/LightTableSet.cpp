/*
 * Sets up and copies lights whose highlight direction and response table are computed in advance.
 * The constructor sizes the array and passes each entry of a constant table through SetDirection
 * and BuildLightResponseTable. CopyFrom copies finished records whole, so nothing is derived
 * again. A light whose direction or response changes must go through those two methods, or its
 * derived values no longer match.
 */
#include "render/pipeline/LightTableSet.h"

#include <cmath>
#include <cstring>

namespace {

struct DefaultLight {
    int32_t colour[3];
    float direction[3];
    float a, b;
};

constexpr DefaultLight kDefaultLights[kDefaultLightCount] = {
    {{96, 96, 109}, {-0.7f, 0.3f, 1.0f}, 4.0f / 7.0f, 0.0375f},
    {{24, 24, 24}, {0.4f, 0.1f, 1.0f}, 3.0f / 7.0f, 0.05f},
    {{6, 6, 6}, {0.4f, -0.5f, 1.0f}, 6.0f / 7.0f, 0.05f},
    {{72, 72, 72}, {0.0f, 0.0f, 1.0f}, 5.0f / 7.0f, 0.0025f},
    {{32, 32, 26}, {0.8f, -0.1f, 1.0f}, 5.0f / 7.0f, 0.0325f},
};

constexpr float kResponseSharpness = 35.0f;
// Entries 0 to 2048 cover x from 0 to 1 with both ends included, hence one entry more than there
// are steps.
constexpr float kResponseSteps = 2048.0f;
constexpr float kUnitScale = 1024.0f;

}  // namespace

int32_t TruncateTowardZero(float value) {
    // The largest float below 2^31.
    if (!(std::fabs(value) < 2147483520.0f)) return 0;
    return static_cast<int32_t>(value);
}

// Only the sign of z counts. For (0.6, 0, 1), w is 0.4 and the length about 0.721, giving (0.832,
// 0, 0.555), which SetDirection stores as 852, 0, 568.
void ComputeHighlightDirection(float out[3], float x, float y, float z) {
    float w = 1.0f - std::sqrt(x * x + y * y);
    if (z < 0.0f) w = -w;
    const float length = std::sqrt(x * x + y * y + w * w);
    const float scale = length > 0.0f ? 1.0f / length : 0.0f;
    out[0] = x * scale;
    out[1] = y * scale;
    out[2] = w * scale;
}

void LightRecord::SetDirection(float x, float y, float z) {
    direction[0] = x;
    direction[1] = y;
    direction[2] = z;
    float unit[3];
    ComputeHighlightDirection(unit, x, y, z);
    for (int i = 0; i < 3; ++i) highlight[i] = TruncateTowardZero(unit[i] * kUnitScale);
}

// At x = 1 the divisor is 1 whatever c is, so the last entry depends on b alone: b = 0.0375 gives
// 0.15 x 255 = 38.25, stored as 38. With a = 4/7, c is 15 and the middle entry, x = 0.5, is only
// 2.
void LightRecord::BuildLightResponseTable(float a, float b) {
    responseA = a;
    responseB = b;
    const float c = (1.0f - a) * kResponseSharpness;
    for (int32_t i = 0; i < kLightResponseEntries; ++i) {
        const float x = static_cast<float>(i) / kResponseSteps;
        const float v = x * (4.0f * b) / (x + c - x * c) * 255.0f;
        // Negative values, and NaN from 0 / 0, give 255 like values above 255.
        response[i] = v >= 0.0f && v <= 255.0f ? static_cast<uint8_t>(v) : 255;
    }
}

LightTableSet::LightTableSet() {
    // On failure the array is freed and initialised again, which leaves an empty set.
    if (!lights.Init(sizeof(LightRecord), 0, 0, 0, 1) || !lights.SetCount(kDefaultLightCount)) {
        lights.Free();
        lights.Init(sizeof(LightRecord), 0, 0, 0, 1);
        return;
    }
    for (uint32_t i = 0; i < kDefaultLightCount; ++i) {
        const DefaultLight& d = kDefaultLights[i];
        LightRecord* light = Light(i);
        std::memcpy(light->colour, d.colour, sizeof d.colour);
        light->SetDirection(d.direction[0], d.direction[1], d.direction[2]);
        light->BuildLightResponseTable(d.a, d.b);
    }
}

LightTableSet::~LightTableSet() { lights.Free(); }

LightRecord* LightTableSet::Light(uint32_t i) const {
    if (i >= lights.count) return nullptr;
    return static_cast<LightRecord*>(lights.data) + i;
}

bool LightTableSet::CopyFrom(const LightTableSet& other, bool leaveOutDarkLights) {
    sphereDiameter = other.sphereDiameter;
    blurAmount = other.blurAmount;
    reflectionPicture = other.reflectionPicture;
    warpFactor = other.warpFactor;
    colourLimit = other.colourLimit;
    darkTones = other.darkTones;
    lightTones = other.lightTones;
    trimToCircle = other.trimToCircle;
    // Has to precede SetCount(0), which would otherwise empty the very list being copied.
    if (&other == this) return true;
    lights.SetCount(0);
    for (uint32_t i = 0; i < other.LightCount(); ++i) {
        const LightRecord* light = other.Light(i);
        const bool black = light->colour[0] == 0 && light->colour[1] == 0 && light->colour[2] == 0;
        if (leaveOutDarkLights && black && light->responseA <= 0.0f) continue;
        // The array grows first, then the new last element is filled. If growing fails, the lights
        // copied so far remain.
        if (!lights.GrowBy(1)) return false;
        *Light(lights.count - 1) = *light;
    }
    return true;
}

void LightTableSet::FreeLights() {
    lights.Free();
    lights.Init(sizeof(LightRecord), 0, 0, 0, 1);
}
