// The light actor.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

class Camera;

inline constexpr int32_t kDefaultDepthMapSize = 256;

class Light : public Actor {
public:
    static constexpr TypeCode kCode = kLightCode;
    Light(Scene* inScene, EngineOwner* inOwner) : Actor(kCode, inScene, inOwner) {}
    void RemoveDependant(ListOwnerBase* object) override;
    // Colour 1.0 and depth-map size 256 (channels come with the light work).
    void InitDefaults() override;
    void SetDoShadow(uint8_t flag) { doShadow = flag; }
    void SetDepthCamera(Camera* camera) { depthCamera = camera; }
    // Adds the light channels of that type that are still missing and the
    // light's geometry. First form: stores the type (the light work adds
    // the channels).
    using Actor::CreateDefaultChannels;
    void CreateDefaultChannels(int32_t type) { lightType = type; }
    int32_t lightType = 0;  // 0 infinite, 1 spot (placed at the light's position)
    uint8_t doShadow = 0;
    Camera* depthCamera = nullptr;
    float color[3] = {};  // red, green, blue (diffuse)
    int32_t depthMapSize = 0;
    float intensity = 1.0f;
    float shadowStrength = 1.0f;
    // Spot cone (cosines of the half angles) and distance falloff, written
    // by the light-cone channels.
    float cosInnerAngle = 1.0f;          // cos 0
    float cosOuterAngle = 0.8660254f;    // cos 30 degrees
    float distStart = 0.0f;
    float distEnd = 0.0f;
};
