// The actor classes that the object factory makes besides the figure: body
// parts, props and their kinds (curve, base, magnet and wave deformers,
// sphere zones), cameras, lights and the mirror.
//
// First form: construction with the class identity and the fields the scene
// core reads. Channels, geometry, fitting to the parent and drawing come
// with the figure and prop work.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"
#include "engine/actors/BodyPartActor.h"
#include "engine/port/ObjList.h"

class Prop : public Actor {
public:
    // The Actor base with the same arguments, then the prop's identity.
    Prop(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Actor(code, inScene, inOwner) {}
    virtual void InitDefaults() override {}
    int32_t kindWord = 0;   // 13 for a prop made by the 3D import
    uint8_t imported = 0;
};

class CurveProp : public Prop {
public:
    static constexpr TypeCode kCode = kCurvePropCode;
    CurveProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
};

class DeformerProp;

// The prop that a magnet deformer is attached to.
class BaseProp : public Prop {
public:
    static constexpr TypeCode kCode = kBasePropCode;
    BaseProp(Scene* inScene, EngineOwner* inOwner) : Prop(kCode, inScene, inOwner) {}
    void RemoveDependant(ListOwnerBase* object) override;
    DeformerProp* magnet = nullptr;
};

// Deformer props (family 0x4C0000): a partner base prop and zones.
class DeformerProp : public Prop {
public:
    DeformerProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
    ~DeformerProp() override;
    void RemoveDependant(ListOwnerBase* object) override;
    // Adds a zone when absent; false when the list cannot grow.
    bool AddZone(Actor* zone);
    void EmptyStep() {}
    BaseProp* partner = nullptr;
    ObjList* zones = nullptr;  // not owned; made on demand
};

class MagnetDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kMagnetDeformerPropCode;
    MagnetDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
};

class WaveDeformerProp : public DeformerProp {
public:
    static constexpr TypeCode kCode = kWaveDeformerPropCode;
    WaveDeformerProp(Scene* inScene, EngineOwner* inOwner) : DeformerProp(kCode, inScene, inOwner) {}
};

// Zone props (family 0x8C0000).
class ZoneProp : public Prop {
public:
    ZoneProp(TypeCode code, Scene* inScene, EngineOwner* inOwner) : Prop(code, inScene, inOwner) {}
};

class SphereZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSphereZonePropCode;
    SphereZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
};

class Spheres2ZoneProp : public ZoneProp {
public:
    static constexpr TypeCode kCode = kSpheres2ZonePropCode;
    Spheres2ZoneProp(Scene* inScene, EngineOwner* inOwner) : ZoneProp(kCode, inScene, inOwner) {}
};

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

// The mirror actor: made without the owner argument.
class MirrorActor : public Actor {
public:
    static constexpr TypeCode kCode = kMirrorActorCode;
    explicit MirrorActor(Scene* inScene) : Actor(kCode, inScene, nullptr) {}
};
