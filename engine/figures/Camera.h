// The camera actor: five lens channels, a camera model, its rectangle of the
// window, the matrices of its view and projection and an optional target it
// orbits. Camera.cpp holds the object, its set-up and transforms;
// CameraView.cpp the view, projection and picking.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

struct CameraViewMemory;

// Camera models.
inline constexpr int32_t kCameraModelVoriz = 1;  // studio camera: the eye 1.1 in front of its centre
inline constexpr int32_t kCameraModelReal = 2;
inline constexpr int32_t kCameraModelDepth = 3;  // a light's shadow camera

// Distance of a studio camera's eye from its rotation centre.
inline constexpr float kStudioEyeOffset = 1.1f;
// States of the channels read from an older file (ConvertLoadedChannels).
inline constexpr int32_t kCameraChannelsPending = 1;
inline constexpr int32_t kCameraChannelsDone = 2;
inline constexpr float kSmallestPixelSize = 0.005f;
// Stock mesh of a camera, relative to the Voriz folder, and its engine form.
inline constexpr char kCameraMeshPath[] = "Runtime\\geometries\\Camera\\Camera.obj";
inline constexpr char kCameraMeshSource[] = ":Runtime:geometries:Camera:Camera.obj";
// Geometry-source kinds recorded by the camera and light set-up.
inline constexpr int32_t kGeometrySourceInstalled = 6;
inline constexpr int32_t kGeometrySourceProjected = 5;

// The stock mesh at relativePath (Windows form) in the Voriz folder (the
// engine current folder); null when the folder is unknown or the file does
// not load.
Geometry* LoadInstalledMesh(const char* relativePath);
// Gives actor the mesh (Actor::SetGeometry); a mesh the actor did not take
// is freed.
void GiveActorMesh(Actor* actor, Geometry* mesh);
// p carried by m (with the homogeneous divide).
Vec3 CarriedBy(const Vec3& p, const Matrix4& m);
// out = inverse of m; false, with out unchanged, when m is singular.
bool InvertInto(const Matrix4& m, Matrix4& out);

class Camera : public Actor {
public:
    static constexpr TypeCode kCode = kCameraCode;
    Camera(Scene* inScene, EngineOwner* inOwner);
    void RemoveDependant(ListOwnerBase* object) override;

    // --- Object, channels and transforms (Camera.cpp) ----------------------

    // The lens defaults, the five lens channels (aspect, focal, aperture,
    // hither, yon), the stock mesh, wireframe display and the states of the
    // channels an older file still has to convert.
    void SetUp(int32_t orderState, int32_t valueState);
    void SetModel(int32_t cameraModel) { model = cameraModel; }
    // The "camera" section (nothing for an untagged camera under the tagged
    // write); its body is the actor body and a "cameraModel" line for the
    // models 1 to 3 (ActorSectionWriter.cpp).
    int32_t Write(FileStream* stream) override;
    int32_t WriteBody(FileStream* stream) override;
    bool IsVorizModel() const { return model == kCameraModelVoriz; }
    bool IsRealModel() const { return model == kCameraModelReal; }
    bool IsDepthModel() const { return model == kCameraModelDepth; }
    // Model 3 with an infinite light (light type 0) as parent.
    bool IsLightDepthCamera() const;
    // Fractions of the window, in this argument order.
    void SetViewRect(float left, float right, float bottom, float top);
    Matrix4* WorldMatrix() { return &vertexWorldMatrix; }
    // viewMatrix recomputed as the inverse of vertexWorldMatrix.
    Matrix4& ViewMatrix();
    // Brings the transform channels of an older file to the current sense and
    // order once: rotations, translations and offsets negated, scales
    // inverted (keys of value 0 kept), then moved behind the other channels.
    // True when a channel was moved.
    bool ConvertLoadedChannels(bool negateInitialValues);

    // The owner's camera notification (camera, message, argument).
    int32_t NotifyOwner(int32_t message, int32_t argument) override;
    void Select() override;
    // With a target: localMatrix moved to the target's world origin.
    void GetLocalMatrix(Matrix4& out) const override;
    // Every actor is marked for update first (a camera move changes every
    // projected actor).
    void UpdateHierarchy() override;
    // 0 while custom-rendered or for a parallel camera (focal 0).
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override;
    // A studio camera's channels turn it about a centre 1.1 behind its eye.
    void UpdateTransform() override;
    // Follows a target, else an infinite light's rotation only, else the
    // parent. Note: a target gives geometryMatrix x worldMatrix; the other
    // cases worldMatrix x geometryMatrix.
    void UpdateWorldTransform() override;
    void GetWorldJointPoints(Vec3* origin, Vec3* endPoint, Vec3* upPoint) override;
    void FinishPointAt(bool refresh) override;

    // --- View, projection and picking (CameraView.cpp) ----------------------

    // The view, projection and screen matrices of the scene for this camera.
    void UpdateView();
    // UpdateView that also labels the camera's picture with its name.
    void UpdateViewLabelled();
    // World to the unit square of the camera's picture (x left to right, y
    // top to bottom).
    void ComputeViewProjection(Matrix4& out);
    // The pixel rectangle of the camera's picture; clips the current port
    // to it.
    void ComputeScreenMapping(int32_t* width, int32_t* height, float* left, float* right, float* bottom,
                              float* top);
    // Clips the current port to the scene's whole view rectangle.
    void ResetClip();
    void EyePosition(Vec3* out) const;
    float DistanceToEye(const Vec3& point) const;
    float DepthOfPoint(const Vec3& point);
    // (x, y, depth along the view axis) to world; depth 0: the eye.
    void ScreenToWorld(const Vec3& screenPoint, Vec3* out);
    // The ground (y = 0) point under (x, y); false (out = the input) for a
    // ray parallel to the ground, behind the eye or farther than 100000.
    bool ScreenToGround(const Vec3& screenPoint, Vec3* out);
    // pixelSize for the view rectangle (top, left, bottom, right).
    void UpdatePixelSize(const int32_t rect[4]);
    void FocalInInches(float* out) const;
    // Horizontal field of view in degrees; 90 for a parallel camera.
    float FieldOfView() const;
    // Turns the camera for a drag between two window points.
    void TrackballRotate(const Vec3& from, const Vec3& to);

    // Fields.
    float aspect = 1.0f;
    float focalInches = 1.0f;  // 0: parallel projection
    float aperture = 1.0f;
    float hither = 0.0156f;
    float yon = 10.0f;
    float screenLeft = 0.0f;
    float screenRight = 1.0f;
    float screenTop = 0.0f;
    float screenBottom = 1.0f;
    Matrix4 projectionMatrix;
    Matrix4 screenToWorldMatrix;    // identity
    Matrix4 parentRotationInverse;  // identity
    Matrix4 viewMatrix;             // identity
    int32_t model = kCameraModelVoriz;
    float pixelSize = kSmallestPixelSize;
    Actor* target = nullptr;  // orbited; linked, so the camera hears when it goes
    int32_t channelOrderState = kCameraChannelsDone;
    int32_t channelValueState = kCameraChannelsDone;

private:
    // The target's world origin.
    Vec3 TargetPoint() const;
    // The shared steps of the two view updates.
    void UpdateViewWith(CameraViewMemory& memory, bool labelled);
};

// For-each callbacks of the scene walks: widens the module-wide depth range
// by the actor's, and sets the actor's update mark.
void AccumulateDepthRange(Actor* actor, const Matrix4* view);
void MarkActorUpdatePending(Actor* actor);
