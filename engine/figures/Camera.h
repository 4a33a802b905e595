// The camera actor.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

// Camera models.
inline constexpr int32_t kCameraModelVoriz = 1;
inline constexpr int32_t kCameraModelReal = 2;
inline constexpr int32_t kCameraModelDepth = 3;

class Camera : public Actor {
public:
    static constexpr TypeCode kCode = kCameraCode;
    Camera(Scene* inScene, EngineOwner* inOwner) : Actor(kCode, inScene, inOwner) { MatIdentity(parentRotationInverse); }
    void RemoveDependant(ListOwnerBase* object) override;
    void SetModel(int32_t cameraModel) { model = cameraModel; }
    bool IsVorizModel() const { return model == kCameraModelVoriz; }
    // Model 3 with an infinite light (light type 0) as parent.
    bool IsLightDepthCamera() const;
    // Defaults, channels and geometry of a new camera. First form: nothing
    // yet (the camera work fills it in).
    void SetUp(int32_t orderState, int32_t valueState) {
        static_cast<void>(orderState);
        static_cast<void>(valueState);
    }
    void SetViewRect(float left, float right, float bottom, float top);
    Matrix4* WorldMatrix() { return &worldMatrix; }
    Actor* attachActor = nullptr;
    int32_t model = 0;
    float viewRect[4] = {};  // left, right, bottom, top (normalised)
    // Lens fields, written by the camera's channels.
    float aspect = 1.0f;
    float focalInches = 1.0f;  // 0: parallel projection
    float aperture = 1.0f;
    float hither = 0.0156f;
    float yon = 10.0f;
    Matrix4 parentRotationInverse;  // identity
};
