// The light actor: an infinite light (parallel rays along its -z axis) or a
// spot (a point light with a cone and a distance falloff), its colour and
// intensity, on/off and shadow switches, its preview mesh and its shading
// function.
#pragma once

#include <cstdint>

#include "engine/actors/Actor.h"

class Camera;

// Light types.
inline constexpr int32_t kLightInfinite = 0;
inline constexpr int32_t kLightSpot = 1;

inline constexpr int32_t kDefaultDepthMapSize = 256;
// Grey of the preview indicator of a black light.
inline constexpr uint16_t kBlackLightGrey = 30000;
// Stock mesh of a spot light, relative to the Voriz folder, and its engine
// form; the infinite light's indicator is 'ACTR' resource 7.
inline constexpr char kSpotMeshPath[] = "Runtime\\geometries\\lights\\spotLite.obj";
inline constexpr char kSpotMeshSource[] = ":Runtime:geometries:lights:spotLite.obj";
inline constexpr int16_t kIndicatorResource = 7;

// Colour channels of FindColorChannel.
enum LightColorChannel : int32_t { kLightIntensityChannel, kLightRedChannel, kLightGreenChannel, kLightBlueChannel };

class Light : public Actor {
public:
    static constexpr TypeCode kCode = kLightCode;
    Light(Scene* inScene, EngineOwner* inOwner);
    // Also frees the depth map and its reduced levels.
    ~Light() override;
    void RemoveDependant(ListOwnerBase* object) override;

    // An infinite light, on, without shadows, white at intensity 1, depth
    // map 256, display mode 2 (edges only).
    void InitDefaults() override;
    // Stores the type and gives the light the channels and mesh of that
    // type: a spot is placed in front of the scene and shows its cone and
    // distance channels, an infinite light hides them and keeps its
    // indicator in front of the camera.
    using Actor::CreateDefaultChannels;
    void CreateDefaultChannels(int32_t type);
    // direction, position and scaledColor through worldMatrix x m.
    void UpdateDirection(const Matrix4& m);
    // By localised display name, then internal name, then kind; null when
    // the light has none.
    Channel* FindColorChannel(LightColorChannel which) const;
    // The colour as 16-bit components, times the intensity unless raw; 1 for
    // a component without channel (its 65535).
    void GetColor16(uint16_t out[3], bool raw);
    // Colour channels and fields from 16-bit components; unless
    // keepIntensity the intensity becomes 1.
    void SetColor16(const uint16_t rgb[3], bool keepIntensity);
    // Scales the colour channels so that the largest is 1 and sets the
    // intensity channel.
    void NormalizeColor(float newIntensity);
    float GetBrightness() const;
    // Colours the spot lamp's "lampBase" and "lampFlaps" materials.
    void UpdateLampMaterials();
    // Unit +z axis of the light, in world or camera space.
    void LightDirection(float* x, float* y, float* z, bool inCameraSpace) const;
    // Turns the light's +z axis along (x, y, z) through its rotation channels.
    void AimAt(float x, float y, float z, bool inCameraSpace);
    // The light's diffuse and specular contribution at point with normal.
    // A specular table holds tableSize + 1 entries (index tableSize is read
    // at t = 1); a negative tableSize counts as no table. Returns 1 when the
    // light contributes, else 0.
    float Illuminate(const Vec3& normal, const Vec3& point, float* diffuseR, float* diffuseG, float* diffuseB,
                     float* specularR, float* specularG, float* specularB, bool skip, const float* specularTable,
                     int32_t tableSize, bool withSpecular);

    int32_t NotifyOwner(int32_t message, int32_t argument) override;
    // The tracking box becomes a copy of the mesh.
    void BuildBoxGeometry(float, float, float, float, float, float) override;
    int32_t PrepareDraw(const Matrix4* view, bool depthOnly, bool collect, float* nearest, float* farthest) override;
    int32_t EmitPosedMesh() override;
    // Also refreshes the preview indicator (see RefreshIndicator).
    void GetDepthRange(const Matrix4* view, float* nearest, float* farthest) override;
    // Lights add nothing to the scene bounds.
    void GetWorldBounds(BoundingBox*) const override {}

    void SetDepthMapSize(int32_t size) { depthMapSize = size; }
    // The "light" section: the geometry lines, the type, the actor body,
    // then the depth-map size, the shadow camera, doShadow (CastsShadows,
    // so 0 for a light that is off) and lightOn (ActorSectionWriter.cpp).
    int32_t Write(FileStream* stream) override;
    // RIB statements of the light: the shadows attribute, a "distantlight"
    // (infinite: from 100 times the direction towards the origin) or a
    // "spotlight" (cone and delta angles in radians, from the world position
    // along the direction), then "Illuminate". Each light written takes the
    // next number of the run-wide counter (FiguresState); a light that is
    // off writes nothing and takes none. 0; -1 without a stream or after a
    // failed write.
    int32_t WriteRib(FileStream* file) override;
    void SetShadowsOn(uint8_t flag) { doShadow = flag; }
    // On, a shadow strength above 0 and shadows switched on.
    bool CastsShadows() const { return lightOn && shadowStrength > 0.0f && doShadow; }
    void SetShadowCamera(Camera* camera) { shadowCamera = camera; }
    // Fraction of light reaching a point in depth-map space; fully lit (1)
    // until the light renders depth maps.
    float ShadowLookup(const Vec3& mapPoint) const;
    void SetLightOn(uint8_t on) { lightOn = on; }
    bool IsLightOn() const { return lightOn != 0; }

    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float intensity = 1.0f;
    float cosInnerAngle = 1.0f;        // cos 0
    float cosOuterAngle = 0.8660254f;  // cos 30 degrees
    float distStart = 0.0f;
    float distEnd = 0.0f;
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 position;
    Vec3 scaledColor;
    float* depthMap = nullptr;      // DynArray, owned
    float** depthLevels = nullptr;  // DynArray of DynArrays, owned
    int32_t depthLevelCount = 0;
    float shadowStrength = 1.0f;
    Camera* shadowCamera = nullptr;
    Matrix4 depthMatrix;
    int32_t depthMapSize = kDefaultDepthMapSize;
    uint8_t doShadow = 0;
    uint8_t lightOn = 1;
    int32_t lightType = kLightInfinite;

private:
    // The preview colour and, for an infinite light, the indicator kept in
    // front of the current camera; the range of a spot. An empty range for a
    // light that is off, without mesh or working copy, or while
    // custom-rendered.
    void RefreshIndicator(const Matrix4* view, float* nearest, float* farthest);
    void SetUpSpot(int32_t oldType);
    void SetUpInfinite();
    void ReleaseDepthMaps();
};
