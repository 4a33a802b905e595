// The light actor: an infinite light (parallel rays along its -z axis) or a
// spot (a point light with a cone and a distance falloff), its colour and
// intensity, on/off and shadow switches, its preview mesh and its shading
// function.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/actors/Actor.h"

class Camera;
class ShadowJitter;

// Light types.
inline constexpr int32_t kLightInfinite = 0;
inline constexpr int32_t kLightSpot = 1;

inline constexpr int32_t kDefaultDepthMapSize = 256;
// Sides of a depth map that get one: the lookup filters 2 x 2 blocks, and
// (side + 1)^2 floats must stay well inside 32 bits.
inline constexpr int32_t kMinDepthMapSize = 2;
inline constexpr int32_t kMaxDepthMapSize = 4096;
// Entry of the engine message list shown when a light gets no depth map.
inline constexpr int16_t kDepthMapFailedMessage = 32;
// Entry shown when a depth pass is refused because the map's size changed
// while the map was drawn ("%s": the size before and after).
inline constexpr int16_t kDepthMapSizeChangedMessage = 33;
// Stored depths that mean nothing was seen there (besides 0).
inline constexpr float kDepthMapNothing = -10000.0f;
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
    // Fraction of light reaching a point in depth-map space (pixel column,
    // pixel row, projected depth): 1 without a map, during the light's own
    // depth pass, or outside the map; otherwise the filtered lit fraction of
    // the map (averaged with the reduced level when there is one), weakened
    // by shadowStrength (at most 1). The map is read at the side it was
    // made with (depthMapSide).
    float ShadowLookup(const Vec3& mapPoint) const;
    // ShadowLookup at a world point carried into depth-map space by the
    // shadow camera's screen matrix (a point behind that camera is outside);
    // 1 when the light casts no shadow.
    float ShadowAt(const Vec3& worldPoint) const;
    // The same, the jitters drawn through jitter (a run of lookups).
    float ShadowLookup(const Vec3& mapPoint, ShadowJitter& jitter) const;
    float ShadowAt(const Vec3& worldPoint, ShadowJitter& jitter) const;
    // A zero-filled map of (depthMapSize + 1)^2 floats: the map there is,
    // cleared, while it was made for depthMapSize, else a fresh one. A size
    // outside kMinDepthMapSize .. kMaxDepthMapSize, a count above the
    // free-memory figure or a failed allocation leave no map and show
    // message kDepthMapFailedMessage; the sticky failure flag stays as it
    // was. depthMapSide records the side the map was made for.
    void AllocDepthMap();
    // Frees the map and the reduced levels.
    void FreeDepthMap();
    // Frees the reduced levels, shelved ones included.
    void FreeDepthLevels();
    // Builds the one reduced level: (depthMapSide / 2)^2 floats, each the
    // largest of the 2 x 2 block below it (none for sizes below 4), written
    // over the level there is while that was made for depthMapSide. 0; -1
    // without a map or when a level cannot be allocated (no level is kept).
    int32_t BuildDepthLevels();
    // The depth pass: with a shadow camera and shadows cast, a cleared map
    // (AllocDepthMap),
    // the shadow camera made current with the depth-pass flag set, the
    // scene's owner asked to redraw (1072), which fills the map; then the
    // cameras and view regions as they were and the reduced level built.
    // The flag, the cameras, the view regions and the drawing world come
    // back however the pass ends; a pass that throws leaves no map. A pass
    // during which depthMapSize moved away from the map's side (a channel
    // reading the shadow camera's channels the pass sets) is refused: no
    // map, message kDepthMapSizeChangedMessage with both sizes. A map the
    // redraw freed shows kDepthMapFailedMessage.
    void RenderDepthMap();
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
    // The side depthMap was made for (0 without a map): filling, the
    // reduced level and the lookup use it, whatever depthMapSize became.
    int32_t depthMapSide = 0;
    uint8_t doShadow = 0;
    uint8_t lightOn = 1;
    int32_t lightType = kLightInfinite;

private:
    // The levels leave the map (depthLevels none) and wait, with the side
    // they were made for, for the next BuildDepthLevels.
    void ShelveDepthLevels();
    // The levels of the map's last contents, kept for the next pass while
    // the map's side holds.
    float** shelvedLevels = nullptr;
    int32_t shelvedLevelCount = 0;
    int32_t shelvedLevelsSide = 0;
    // The preview colour and, for an infinite light, the indicator kept in
    // front of the current camera; the range of a spot. An empty range for a
    // light that is off, without mesh or working copy, or while
    // custom-rendered.
    void RefreshIndicator(const Matrix4* view, float* nearest, float* farthest);
    void SetUpSpot(int32_t oldType);
    void SetUpInfinite();
};

// The lit fraction at (x, y) with projected depth z on one square map of
// side n (rows of n floats): percentage-closer filtering over four 3 x 3
// blocks around the point, blended bilinearly with a small random jitter.
// 1 for a missing map, a side below kMinDepthMapSize or a coordinate that is
// not a number.
float ShadowPcfSample(const float* map, int32_t n, float x, float y, float z);

// Jitters one ShadowPcfSample draws.
inline constexpr int32_t kShadowSampleJitters = 38;

// The jitters of shadow lookups, drawn from the process's random table (as
// TableRandomInRange(0, 0.0025), in turn) as the lookups need them, a
// sample's at a time: the table's cursor moves on as the draws would move
// it, written back when the object ends (nothing else may draw on the table
// while it lives). Made copied for a run of many lookups: the table is then
// read as jitters once, at the first draw; else each draw reads the table in
// place. The table is drawn at the first draw if it has not been.
class ShadowJitter {
public:
    explicit ShadowJitter(bool copied = false);
    ~ShadowJitter();
    ShadowJitter(const ShadowJitter&) = delete;
    ShadowJitter& operator=(const ShadowJitter&) = delete;

    // The next kShadowSampleJitters jitters, valid until the next Take.
    const float* Take();

private:
    static float JitterOf(double tableValue);

    bool copied_;
    bool taken_ = false;
    int32_t cursor_ = 0;
    std::vector<float> copy_;
    float drawn_[kShadowSampleJitters] = {};
};

// ShadowPcfSample with its jitters drawn through jitter.
float ShadowPcfSample(const float* map, int32_t n, float x, float y, float z, ShadowJitter& jitter);
